#pragma once

#include "framework/PluginState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    What the main panel's preset buttons do: step through the preset files, pick one from a menu
    grouped by bank folder, save the state as a new preset, and reset every parameter.

    Presets are counted over one index: the embedded presets first, then the state's presetFiles.
    Every action lists the presets folder afresh, so that what it does fits the folder as it is
    now (another instance or the user may have changed it): presetFiles holds the listing last
    taken, and positions count in it.
    The menu and the save dialog are modal; each comes as a thin wrapper around halves that run
    without a modal loop: building what is shown, and acting on the answer (for the save, the
    questions are handed in, so that they can be answered without a modal loop).

    The name button shows the state's presetName after every preset action. The functions that
    run after a modal loop take it as a pointer, null when the panel was closed meanwhile.
*/
namespace presetBrowsing
{
enum class Step
{
    previous,
    next
};

/** Every parameter back to its default, in registration order, each change told to the host
    (without gestures). The preset name, file and index stay. */
void resetParameters (tavrine::PluginState&);

/** Loads the preset after or before the current one in the folder as it is listed now; nothing at
    either end (no wrap). The current one is the file last loaded or saved, or, after the host
    restored a state, the listed file that the state's preset and bank names name. Without such a
    file, loads the first preset file instead. */
void stepPreset (tavrine::PluginState&, juce::Button& nameButton, Step);

//==============================================================================
/** The preset menu: item ids run from 1 in the order of the combined index. */
struct PresetMenu
{
    juce::PopupMenu menu;

    /** The id of the last item ticked as the current preset, 0 when none is. */
    int itemThatMustBeVisible = 0;

    /** The listing the items show: id - 1 - (number of embedded presets) is a position in it. */
    juce::Array<juce::File> presetFiles;
};

/** Lists the presets folder afresh: one sub-menu per bank folder, then the folder's own presets
    (a flat list when there are embedded presets). Items named like the current preset are ticked. */
PresetMenu createPresetMenu (const tavrine::PluginState&);

/** Loads the preset a menu id stands for (0: dismissed, an id beyond the menu loads nothing): the
    file the item showed, and nothing when that file is gone; a file chosen makes the menu's
    listing the state's presetFiles. Then shows the preset name on the button, in its normal state. */
void applyPresetMenuChoice (tavrine::PluginState&, juce::Button* nameButton, const PresetMenu&, int chosenId);

/** Shows the menu at the name button, modally, and acts on the choice. */
void showPresetMenu (tavrine::PluginState&, juce::Button& nameButton);

//==============================================================================
/** Where the save dialog starts: the presets folder, and there the current preset's name with the
    preset extension. A name holding folders (it may come from a host's state) gives only its last part. */
juce::File getSaveStartFile (const tavrine::PluginState&);

/** The file a save to the chosen one writes: its extension forced to the preset extension. An
    empty choice names no file. */
juce::File getSaveTarget (const tavrine::PluginState&, const juce::File& chosen);

/** Writes the state (still under its previous names) to the chosen file with the preset extension
    forced, replacing what is there without asking, then makes that file the current preset.
    When it cannot be written, or the name is empty or only blanks, it fails with a message for
    the user that says why, and changes nothing; a failed or shortened write keeps the previous file. */
juce::Result savePresetAs (tavrine::PluginState&, juce::Button* nameButton, const juce::File& chosen);

/** What a save asks and tells the user. Each may run a modal loop, during which the host may
    close the editor or delete the plug-in. */
struct SaveQuestions
{
    /** The file to save to, offered the start file; an empty file when the user cancels. */
    std::function<juce::File (const juce::File& startFile)> chooseFile;

    /** Whether the existing file may be replaced. */
    std::function<bool (const juce::File& existingFile)> mayReplace;

    /** Tells the user why nothing was saved. */
    std::function<void (const juce::String& message)> tellFailure;
};

/** Asks for a file; when the file the save writes (its extension forced) exists, asks whether to
    replace it. A cancel or a no writes nothing and shows the preset name; an empty or blank name,
    or a file that cannot be written, writes nothing, shows the preset name and tells the user why.
    After each question, nothing is touched when the plug-in was deleted meanwhile, and the name
    button only while it still exists. */
void savePreset (tavrine::PluginState&, juce::Button& nameButton, const SaveQuestions&);

/** The same with the operating system's save dialog and message boxes. */
void savePreset (tavrine::PluginState&, juce::Button& nameButton);
} // namespace presetBrowsing
