#include "editor/PresetBrowsing.h"

namespace presetBrowsing
{
namespace
{
void showPresetName (const tavrine::PluginState& state, juce::Button* nameButton)
{
    if (nameButton != nullptr)
        nameButton->setButtonText (state.presetName);
}

juce::String presetFilePattern (const tavrine::PluginState& state)
{
    return "*." + state.presetExtension;
}

/** Applies a compiled-in preset; its name replaces whatever its XML carries. */
void loadEmbeddedPreset (tavrine::PluginState& state, juce::Button* nameButton, int index)
{
    const auto* entry = state.embeddedPresets[index];

    if (entry == nullptr || entry->xml == nullptr)
        return;

    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (entry->xml));
    state.updateStateFromXML (xml.get());
    state.presetName = entry->name;
    showPresetName (state, nameButton);
}

/** Loads one position of the combined index: an embedded preset, or a preset file. */
void loadPosition (tavrine::PluginState& state, juce::Button& nameButton, int position)
{
    const auto numEmbedded = state.embeddedPresets.size();

    if (position < numEmbedded)
        loadEmbeddedPreset (state, &nameButton, position);
    else if (state.loadPreset (state.presetFiles[position - numEmbedded]))
        showPresetName (state, &nameButton);
}

/** The preset file that the name button shows, in the listing just taken: the file last loaded or
    saved, while it is there and still carries the preset and bank names; else the listed file that
    these names name (a state restored by the host carries only the names); else the file last
    loaded or saved, while it is there. An empty file when there is none of these. */
juce::File findShownPresetFile (const tavrine::PluginState& state)
{
    const auto isNamed = [&state] (const juce::File& file)
    {
        return file.getFileNameWithoutExtension() == state.presetName && file.getParentDirectory().getFileName() == state.bankName;
    };

    const auto& last = state.currentPresetFile;
    const auto lastIsThere = last.existsAsFile();

    if (lastIsThere && isNamed (last))
        return last;

    for (auto& listed : state.presetFiles)
        if (isNamed (listed))
            return listed;

    return lastIsThere ? last : juce::File();
}
} // namespace

//==============================================================================
void resetParameters (tavrine::PluginState& state)
{
    for (auto* parameter : state.parameters)
    {
        const auto defaultValue = parameter->getDefaultValue();
        parameter->setValue (defaultValue);
        parameter->sendValueChangedMessageToListeners (defaultValue);
    }
}

void stepPreset (tavrine::PluginState& state, juce::Button& nameButton, Step step)
{
    // The folder as it is now, as the menu shows it: other instances or the user may have added
    // or removed presets since the last listing.
    state.updatePresetList();

    const auto numEmbedded = state.embeddedPresets.size();
    const auto lastPosition = numEmbedded + state.presetFiles.size() - 1;
    auto index = state.currentPresetIndex;

    if (numEmbedded == 0)
    {
        const auto shown = findShownPresetFile (state);

        // No preset file to step from: start at the first.
        if (shown == juce::File())
        {
            state.currentPresetFile = state.presetFiles[0];

            if (state.loadPreset (state.currentPresetFile))
                showPresetName (state, &nameButton);

            return;
        }

        index = state.getPresetPosition (shown);
    }
    else if (index >= numEmbedded)
    {
        // With embedded presets the index says where we are; a preset file is found where it is listed now.
        if (const auto position = state.getPresetPosition (state.currentPresetFile); position >= 0)
            index = position;
    }

    if (step == Step::next ? index >= lastPosition : index <= 0)
        return;

    // Stored before the load, which may set it again from the loaded file.
    state.currentPresetIndex = step == Step::next ? index + 1 : index - 1;
    loadPosition (state, nameButton, state.currentPresetIndex);
}

//==============================================================================
PresetMenu createPresetMenu (const tavrine::PluginState& state)
{
    PresetMenu result;
    const auto pattern = presetFilePattern (state);
    int nextId = 1;

    const auto addItem = [&] (juce::PopupMenu& menu, const juce::String& name)
    {
        const auto isCurrent = name == state.presetName;
        menu.addItem (nextId, name, true, isCurrent);

        if (isCurrent)
            result.itemThatMustBeVisible = nextId;

        ++nextId;
    };

    // Each folder is listed once, into the menu and into the listing a choice is taken from, so an
    // id always names the file its item shows.
    const auto addPresetsOf = [&] (juce::PopupMenu& menu, const juce::File& folder)
    {
        juce::Array<juce::File> files;
        tavrine::listFilesAsFileArray (folder, files, pattern, true);

        for (auto& file : files)
            addItem (menu, file.getFileNameWithoutExtension());

        result.presetFiles.addArray (files);
    };

    if (! state.embeddedPresets.isEmpty())
    {
        for (auto* entry : state.embeddedPresets)
            addItem (result.menu, entry->name);

        tavrine::listFilesAsFileArray (state.presetsFolder, result.presetFiles, pattern, false);

        for (auto& file : result.presetFiles)
            addItem (result.menu, file.getFileNameWithoutExtension());

        return result;
    }

    // Banks first, then the loose presets: the order in which updatePresetList () lists them.
    juce::StringArray banks;
    tavrine::listChildDirectories (state.presetsFolder, banks);

    for (auto& bank : banks)
    {
        juce::PopupMenu bankMenu;
        addPresetsOf (bankMenu, state.presetsFolder.getChildFile (bank));
        result.menu.addSubMenu (bank, bankMenu, true);
    }

    addPresetsOf (result.menu, state.presetsFolder);
    return result;
}

void applyPresetMenuChoice (tavrine::PluginState& state, juce::Button* nameButton, const PresetMenu& presetMenu, int chosenId)
{
    const auto numEmbedded = state.embeddedPresets.size();
    const auto position = chosenId - 1;

    if (juce::isPositiveAndBelow (position, numEmbedded))
    {
        state.currentPresetIndex = position;
        loadEmbeddedPreset (state, nameButton, position);
    }
    else if (juce::isPositiveAndBelow (position - numEmbedded, presetMenu.presetFiles.size()))
    {
        // The listing the menu showed becomes the one that positions count in. A file gone since
        // then does not load; whether it loads or not, the button below shows the name the state
        // now holds.
        state.presetFiles = presetMenu.presetFiles;
        state.loadPreset (presetMenu.presetFiles[position - numEmbedded]);
    }

    if (nameButton != nullptr)
    {
        showPresetName (state, nameButton);
        nameButton->setState (juce::Button::buttonNormal);
        nameButton->repaint();
    }
}

void showPresetMenu (tavrine::PluginState& state, juce::Button& nameButton)
{
    auto presetMenu = createPresetMenu (state);
    presetMenu.menu.setLookAndFeel (&nameButton.getLookAndFeel());

    // The host may close the editor while the menu's modal loop runs.
    juce::Component::SafePointer<juce::Button> button (&nameButton);

    const auto chosenId = presetMenu.menu.showMenu (juce::PopupMenu::Options()
                                                        .withTargetComponent (&nameButton)
                                                        .withItemThatMustBeVisible (presetMenu.itemThatMustBeVisible));

    if (button != nullptr)
        applyPresetMenuChoice (state, button.getComponent(), presetMenu, chosenId);
}

//==============================================================================
namespace
{
/** Refuses a name that is empty or only blanks: it would show as no name at all. */
juce::Result checkPresetName (const juce::File& target)
{
    if (target == juce::File())
        return juce::Result::fail ("No file was chosen.");

    if (target.getFileNameWithoutExtension().trim().isEmpty())
        return juce::Result::fail ("A preset needs a name. Please type one that is not only spaces.");

    return juce::Result::ok();
}
} // namespace

juce::File getSaveStartFile (const tavrine::PluginState& state)
{
    // The name may come from a host's state: folders in it must not lead the dialog elsewhere.
    const auto name = state.presetName.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    return state.presetsFolder.getChildFile (name + "." + state.presetExtension);
}

juce::File getSaveTarget (const tavrine::PluginState& state, const juce::File& chosen)
{
    // Forcing an extension onto an empty choice would name a file at the file system's root.
    return chosen == juce::File() ? juce::File() : chosen.withFileExtension (state.presetExtension);
}

juce::Result savePresetAs (tavrine::PluginState& state, juce::Button* nameButton, const juce::File& chosen)
{
    const auto target = getSaveTarget (state, chosen);
    auto result = checkPresetName (target);

    if (result.wasOk())
    {
        // Built before the names change, so the file carries the previous preset and bank names.
        const auto xml = state.convertStateToXml();
        const auto written = tavrine::writeXmlFile (*xml, target);

        if (written.failed())
            result = juce::Result::fail ("\"" + target.getFileName() + "\" could not be saved in the folder "
                                         + target.getParentDirectory().getFullPathName() + ".\n\nReason: "
                                         + written.getErrorMessage());
    }

    if (result.wasOk())
    {
        state.updatePresetList();
        state.currentPresetIndex = state.getPresetPosition (target);
        state.currentPresetFile = target;
        state.presetName = target.getFileNameWithoutExtension();
        state.bankName = target.getParentDirectory().getFileName();
    }

    showPresetName (state, nameButton);
    return result;
}

void savePreset (tavrine::PluginState& state, juce::Button& nameButton, const SaveQuestions& questions)
{
    // Taken before the questions: the host may close the editor, or delete the plug-in, meanwhile.
    const juce::WeakReference<tavrine::PluginState> plugIn (&state);
    const juce::Component::SafePointer<juce::Button> button (&nameButton);

    const auto chosen = questions.chooseFile (getSaveStartFile (state));

    if (plugIn == nullptr)
        return;

    // The file as it will be written: a name typed without the extension, or with another one,
    // may still name an existing preset.
    const auto target = getSaveTarget (state, chosen);
    auto mayWrite = target != juce::File();

    // A blank name is refused by the save below, without a question about a file of that name.
    if (mayWrite && checkPresetName (target).wasOk() && target.existsAsFile())
    {
        mayWrite = questions.mayReplace (target);

        if (plugIn == nullptr)
            return;
    }

    if (! mayWrite)
    {
        showPresetName (state, button.getComponent());
        return;
    }

    const auto result = savePresetAs (state, button.getComponent(), target);

    // Last: the message may run a modal loop, after which nothing here is touched.
    if (result.failed())
        questions.tellFailure (result.getErrorMessage());
}

void savePreset (tavrine::PluginState& state, juce::Button& nameButton)
{
    const auto pattern = presetFilePattern (state);

    SaveQuestions questions;

    questions.chooseFile = [pattern] (const juce::File& startFile)
    {
        // The dialog's own warning would look at the name as typed; the question comes afterwards,
        // about the file that will be written.
        juce::FileChooser chooser ("Save...", startFile, pattern, true, false, nullptr);
        return chooser.browseForFileToSave (false) ? chooser.getResult() : juce::File();
    };

    questions.mayReplace = [] (const juce::File& existingFile)
    {
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Save...",
                                                   "\"" + existingFile.getFileName() + "\" already exists. Do you want to replace it?",
                                                   "Replace", "Cancel", nullptr, nullptr);
    };

    questions.tellFailure = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Save...", message, "OK", nullptr);
    };

    savePreset (state, nameButton, questions);
}
} // namespace presetBrowsing
