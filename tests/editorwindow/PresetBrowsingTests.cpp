// Preset browsing from the panel: stepping through the preset files, the bank menu and what a
// choice in it loads, saving under a new name, and resetting every parameter.

#include "EditorWindowTestSupport.h"
#include "FailingWrites.h"
#include "editor/PresetBrowsing.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace juce
{
// Failures name the file, not its bytes.
inline void PrintTo (const File& file, std::ostream* out)
{
    *out << file.getFullPathName();
}
} // namespace juce

namespace
{
using namespace orv::test;
using presetBrowsing::Step;

// Each helper and test below reaches the presets through this one child of productFolder(), so
// paths built here compare equal with the files the state lists.
juce::File presetsFolder()
{
    return productFolder().getChildFile ("Presets");
}

/** A preset file holding the processor's state with the given mix, which tells presets apart. */
juce::File writePreset (Processor& processor, const juce::File& file, float mix)
{
    auto& mixParameter = parameter (processor, MIX);
    // The previous mix is kept and put back afterwards, so writing a preset leaves the processor's
    // own state unchanged; the tests later read the mix to tell which preset got loaded.
    const auto previous = mixParameter.getValue();
    mixParameter.setValue (mix);

    // createDirectory also makes nested bank folders such as Halls or Rooms/Deeper, so the write
    // does not fail on a missing parent.
    file.getParentDirectory().createDirectory();
    // EXPECT is used, not ASSERT, because gtest allows ASSERT only in functions returning void; a
    // failed write is reported and the caller carries on.
    EXPECT_TRUE (processor.pluginState.convertStateToXml()->writeTo (file, {}));

    mixParameter.setValue (previous);
    return file;
}

// Reads the value on the same scale writePreset sets, so a loaded mix can be compared straight
// with the one written.
float mixOf (Processor& processor)
{
    return parameter (processor, MIX).getValue();
}

// Turns the whole file into a String so that EXPECT_EQ can show a failed or refused save left an
// existing file unchanged.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

/** One menu item as the user sees it: the bank it is in ("" at the top) and its entries. */
struct MenuItem
{
    // bank is empty for an item at the top level; for an entry inside a sub-menu it is that
    // sub-menu's text.
    juce::String bank, text;
    // Sub-menu headers carry id 0, as the expected items in the banks test show; preset entries
    // carry their menu id.
    int id;
    bool ticked, enabled;
    // Set for a sub-menu header, which is a bank and not a preset that can be loaded.
    bool isBank;
};

// Flattens the menu depth first: a sub-menu's header comes first, then all of its entries, then
// the next top-level item. The vector is therefore in the order a user reads the menu.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu, const juce::String& bank = {})
{
    std::vector<MenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            items.push_back ({ bank, item.text, item.itemID, item.isTicked, item.isEnabled, true });

            // The sub-menu's text is passed down as the bank, so entries of a nested sub-menu
            // would carry only their own sub-menu's name.
            for (auto& inner : itemsOf (*item.subMenu, item.text))
                items.push_back (inner);
        }
        else
        {
            items.push_back ({ bank, item.text, item.itemID, item.isTicked, item.isEnabled, false });
        }
    }

    return items;
}

// Each test gets the base fixture's product folder and a new Processor; TearDown destroys the
// processor before the base class tears down.
class PresetBrowsing : public FreshProductFolderTest
{
protected:
    void SetUp() override
    {
        FreshProductFolderTest::SetUp();
        // Created after the base SetUp, so the processor starts with the fresh folder already in
        // place.
        processor = std::make_unique<Processor>();
    }

    void TearDown() override
    {
        processor.reset();
        FreshProductFolderTest::TearDown();
    }

    // Valid only while processor is non-null; the closing test resets it mid-loop and makes a new
    // one.
    tavrine::PluginState& state() { return processor->pluginState; }

    /** Three presets directly in the presets folder, listed; their mixes are 0.1, 0.2 and 0.3 by position. */
    void writeThreeRootPresets()
    {
        // The folder is emptied first so the listing holds exactly A, B and C, even when a case
        // loop calls this again after earlier cases deleted or added files.
        presetsFolder().deleteRecursively();

        // Written with mix 0 only so that updatePresetList finds them; the mixes that tell them
        // apart are written once the list's order is known.
        for (auto name : { "A", "B", "C" })
            writePreset (*processor, presetsFolder().getChildFile (juce::String (name) + ".orv"), 0.0f);

        state().updatePresetList();
        ASSERT_EQ (state().presetFiles.size(), 3);
        // Each file gets the mix of its listed position, so the order the state lists files in
        // decides which mix stands for which position, not the order they were written.
        rewriteListedPresets();
    }

    void rewriteListedPresets()
    {
        // Position i gets 0.1 × (i + 1); with three files that is 0.1, 0.2 and 0.3, so a loaded
        // mix names the listed position it came from.
        for (int i = 0; i < state().presetFiles.size(); ++i)
            writePreset (*processor, state().presetFiles[i], mixForPosition (i));
    }

    // Position 0 gives 0.1 and position 4 gives 0.5; the + 1 keeps every preset's mix away from 0,
    // the value tests set before loading to show that nothing was loaded.
    static float mixForPosition (int position) { return 0.1f * (float) (position + 1); }

    /** What the user saw during one save. */
    struct SaveSeen
    {
        // startFile is the file the dialog was opened at, asked holds the names the replace
        // question was put for, and told holds each failure message.
        juce::File startFile;
        juce::StringArray asked, told;
    };

    // Saves through the fixture's own processor state.
    SaveSeen saveFrom (juce::Button& bar, const juce::File& chosen) { return saveFrom (state(), bar, chosen); }

    /** Presses save on the bar; the dialog is answered with `chosen` (an empty file cancels) and
        the replace question with Replace. */
    static SaveSeen saveFrom (tavrine::PluginState& plugInState, juce::Button& bar, const juce::File& chosen)
    {
        SaveSeen seen;
        presetBrowsing::SaveQuestions questions;
        // The lambdas capture seen and chosen by reference; seen is read right after savePreset
        // returns, so the test relies on the questions being asked during that call.
        questions.chooseFile = [&] (const juce::File& start)
        {
            seen.startFile = start;
            return chosen;
        };
        questions.mayReplace = [&] (const juce::File& existing)
        {
            seen.asked.add (existing.getFileName());
            // Every replace question is answered yes, so a failed save can only come from writing,
            // never from the user declining.
            return true;
        };
        questions.tellFailure = [&] (const juce::String& message) { seen.told.add (message); };

        // An empty chosen file cancels the save; the cancel cases expect no message and no change.
        presetBrowsing::savePreset (plugInState, bar, questions);
        return seen;
    }

    /** Every name in the presets folder, temporary files included. */
    static juce::StringArray presetsFolderContent()
    {
        // Searches recursively and lists paths relative to the presets folder, so a stray file in
        // a bank or a leftover temporary file shows up as a difference.
        juce::StringArray names;

        for (auto& f : presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (f.getRelativePathFrom (presetsFolder()));

        // Both sides of every comparison are sorted the same way, so only the names present
        // matter.
        names.sort (false);
        return names;
    }

    // Held through unique_ptr so tests can swap in a new instance or destroy it in the middle of a
    // case.
    std::unique_ptr<Processor> processor;
    // A bare button outside any editor, passed where stepping and saving show the new name; its
    // text tells whether the name was refreshed.
    juce::TextButton nameButton;
};

//==============================================================================
TEST_F (PresetBrowsing, NextAndPreviousStepThroughThePresetFilesAsListedNowWithoutWrapping)
{
    // It lies outside the presets folder, so presetFiles.indexOf gives -1 for it.
    const auto outside = writePreset (*processor, productFolder().getChildFile ("Elsewhere/Mine.orv"), 0.9f);

    struct Case
    {
        const char* what;
        const char* current; // a root preset, or nullptr: the file saved outside the preset folders
        Step step;
        const char* deleted; // deleted after the last listing; nullptr: none
        const char* loaded;  // nullptr: nothing loaded, the name stays
        int index;           // afterwards
    };

    // A, B and C lie in the presets folder; the index starts at the current file's position, -1 outside.
    const Case cases[] = {
        { "next from the middle", "B", Step::next, nullptr, "C", 2 },
        { "previous from the middle", "B", Step::previous, nullptr, "A", 0 },
        { "next at the end", "C", Step::next, nullptr, nullptr, 2 },
        { "previous at the start", "A", Step::previous, nullptr, nullptr, 0 },
        { "next from outside the folders", nullptr, Step::next, nullptr, "A", 0 },
        { "previous from outside the folders", nullptr, Step::previous, nullptr, nullptr, -1 },
        { "next with the current file deleted", "C", Step::next, "C", "A", 0 },
        { "previous with the current file deleted", "C", Step::previous, "C", "A", 0 },
        { "next over a file deleted since the last listing", "A", Step::next, "B", "C", 1 },
        { "previous over a file deleted since the last listing", "C", Step::previous, "B", "A", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Rewritten each case because earlier cases deleted files; the three presets come back
        // with mixes 0.1, 0.2 and 0.3.
        writeThreeRootPresets();
        // No preset has mix 0, so a 0 afterwards shows that nothing was loaded.
        parameter (*processor, MIX).setValue (0.0f);

        // The state is set by hand as if current had been loaded, with index, file, name and bank
        // agreeing; for the outside file the index is -1.
        const auto current = c.current == nullptr ? outside : presetsFolder().getChildFile (juce::String (c.current) + ".orv");
        state().currentPresetIndex = state().presetFiles.indexOf (current);
        state().currentPresetFile = current;
        state().presetName = current.getFileNameWithoutExtension();
        state().bankName = current.getParentDirectory().getFileName();
        // A marker text: if it is still there afterwards, the button was not refreshed.
        nameButton.setButtonText ("Before");

        // Deleting after the listing leaves presetFiles stale. Stepping must go by the files on
        // disk now: next from A over a deleted B loads C, at index 1 of the listing A, C.
        if (c.deleted != nullptr)
            presetsFolder().getChildFile (juce::String (c.deleted) + ".orv").deleteFile();

        // Afterwards currentPresetIndex must index the list as it is now, not the listing from
        // before the deletion.
        presetBrowsing::stepPreset (state(), nameButton, c.step);

        EXPECT_EQ (state().currentPresetIndex, c.index);

        // Nothing loaded: at either end there is no wrap, and previous from outside the folders
        // has nowhere to go, so mix, file and button stay as they were set.
        if (c.loaded == nullptr)
        {
            EXPECT_EQ (mixOf (*processor), 0.0f);
            EXPECT_EQ (state().currentPresetFile, current);
            EXPECT_EQ (nameButton.getButtonText(), "Before");
        }
        else
        {
            const auto loaded = presetsFolder().getChildFile (juce::String (c.loaded) + ".orv");
            // A loaded preset's letter position in "ABC" is its position when written; for C that
            // is 2, so mix 0.3. This still holds after a deletion because the mixes were written
            // before it.
            EXPECT_NEAR (mixOf (*processor), mixForPosition (juce::String ("ABC").indexOf (c.loaded)), 1.0e-6);
            EXPECT_EQ (state().currentPresetFile, loaded);
            // With B deleted, C must sit at index 1 of the fresh listing, not at its old index 2.
            EXPECT_EQ (state().presetFiles[state().currentPresetIndex], loaded);
            EXPECT_EQ (state().presetName, c.loaded);
            EXPECT_EQ (nameButton.getButtonText(), c.loaded);
        }
    }
}

TEST_F (PresetBrowsing, WithoutPresetFilesStepsLoadNothing)
{
    // An empty current file in a product folder where no preset files were written.
    state().currentPresetFile = juce::File();
    nameButton.setButtonText ("Init");

    for (auto step : { Step::next, Step::previous })
    {
        presetBrowsing::stepPreset (state(), nameButton, step);
        // Neither step loads anything: the index stays at the fresh state's 0, and the name stays
        // at the "Init" it starts with.
        EXPECT_EQ (state().currentPresetIndex, 0);
        EXPECT_EQ (state().presetName, "Init");
        EXPECT_EQ (nameButton.getButtonText(), "Init");
    }
}

//==============================================================================
TEST_F (PresetBrowsing, TheMenuGroupsPresetsByBankWithIdsInPresetListOrder)
{
    const auto folder = presetsFolder();
    // Two banks each hold a preset named Big, Empty holds none, notes.txt is not an .orv file, and
    // Hidden.orv lies two levels down.
    writePreset (*processor, folder.getChildFile ("Halls/Warm.orv"), 0.1f);
    writePreset (*processor, folder.getChildFile ("Halls/Big.orv"), 0.2f);
    writePreset (*processor, folder.getChildFile ("Rooms/Big.orv"), 0.3f);
    writePreset (*processor, folder.getChildFile ("Rooms/Small.orv"), 0.4f);
    writePreset (*processor, folder.getChildFile ("A.orv"), 0.5f);
    folder.getChildFile ("Empty").createDirectory();
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    // Expected items below are built only from direct children of each bank, so
    // Rooms/Deeper/Hidden must show up in neither the menu nor the list.
    writePreset (*processor, folder.getChildFile ("Rooms/Deeper/Hidden.orv"), 0.6f);
    state().updatePresetList();
    // Both Halls/Big and Rooms/Big match this name, so both are expected ticked.
    state().presetName = "Big";

    // What the menu must show, from the folder listing.
    juce::StringArray banks;
    // The expected bank order comes from the same listing helper, not from a fixed list. The three
    // banks are Halls, Rooms and Empty; Deeper lies inside Rooms and is not one of them.
    tavrine::listChildDirectories (folder, banks);
    ASSERT_EQ (banks.size(), 3);

    std::vector<MenuItem> expected;
    // id counts presets only, starting at 1, while banks carry 0; lastTicked ends at the id of the
    // last Big in menu order.
    int id = 1, lastTicked = 0;

    const auto expectPresets = [&] (const juce::String& bank, const juce::File& bankFolder)
    {
        juce::StringArray names;
        tavrine::listFileNamesInDirectory (bankFolder, names, "*.orv");

        for (auto& name : names)
        {
            if (name == "Big")
                lastTicked = id;

            expected.push_back ({ bank, name, id++, name == "Big", true, false });
        }
    };

    for (auto& bank : banks)
    {
        // JUCE shows a bank without presets as a disabled sub-menu.
        const auto bankFolder = folder.getChildFile (bank);
        // A bank's header comes first, then its presets, matching the depth-first order of
        // itemsOf; banks come before the root presets.
        expected.push_back ({ {}, bank, 0, false, bank != "Empty", true });
        expectPresets (bank, bankFolder);
    }

    // Root presets come last, under the empty bank name.
    expectPresets ({}, folder);

    const auto menu = presetBrowsing::createPresetMenu (state());
    const auto items = itemsOf (menu.menu);

    ASSERT_EQ (items.size(), expected.size());

    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (expected[i].bank + "/" + expected[i].text);
        EXPECT_EQ (items[i].bank, expected[i].bank);
        EXPECT_EQ (items[i].text, expected[i].text);
        EXPECT_EQ (items[i].id, expected[i].id);
        EXPECT_EQ (items[i].ticked, expected[i].ticked);
        EXPECT_EQ (items[i].enabled, expected[i].enabled);
        EXPECT_EQ (items[i].isBank, expected[i].isBank);

        // The id minus one is the preset's position in the menu's listing.
        if (! items[i].isBank)
        {
            // This is how an item maps back to the file a choice would load.
            const auto file = menu.presetFiles[items[i].id - 1];
            EXPECT_EQ (file.getFileNameWithoutExtension(), items[i].text);
            EXPECT_EQ (file.getParentDirectory(), items[i].bank.isEmpty() ? folder : folder.getChildFile (items[i].bank));
        }
    }

    // The item scrolled into view is the last ticked item, not the first.
    EXPECT_EQ (menu.itemThatMustBeVisible, lastTicked);
    // Five presets: two in Halls, two in Rooms and A at the root; Hidden.orv and notes.txt are
    // left out.
    EXPECT_EQ (id - 1, menu.presetFiles.size());
    EXPECT_EQ (menu.presetFiles, state().presetFiles) << "the preset list is listed in the same order";
}

TEST_F (PresetBrowsing, WithoutBanksTheMenuIsFlatAndShowsTheLastTickedItem)
{
    writeThreeRootPresets();
    // The middle file's name is set, so only item 2 is ticked.
    state().presetName = state().presetFiles[1].getFileNameWithoutExtension();

    const auto menu = presetBrowsing::createPresetMenu (state());
    const auto items = itemsOf (menu.menu);

    // Without bank folders there are no sub-menu headers, so the three presets are the only items.
    ASSERT_EQ (items.size(), 3u);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (items[(size_t) i].text, state().presetFiles[i].getFileNameWithoutExtension());
        EXPECT_EQ (items[(size_t) i].id, i + 1);
        EXPECT_EQ (items[(size_t) i].ticked, i == 1);
    }

    // itemThatMustBeVisible is an id, not a position: position 1 gives id 2.
    EXPECT_EQ (menu.itemThatMustBeVisible, 2);

    state().presetName = "None of them";
    // With no item matching the name it is 0.
    EXPECT_EQ (presetBrowsing::createPresetMenu (state()).itemThatMustBeVisible, 0);
}

TEST_F (PresetBrowsing, AMenuChoiceLoadsTheFileItsItemShowsAndRefreshesTheNameButton)
{
    writeThreeRootPresets();

    // Added after the last listing: the menu shows it, and a choice loads it.
    const auto late = writePreset (*processor, presetsFolder().getChildFile ("Late.orv"), 0.8f);
    // Built once and reused for every case, so each choice is resolved against this menu's listing
    // of four files, Late included.
    const auto menu = presetBrowsing::createPresetMenu (state());
    ASSERT_EQ (itemsOf (menu.menu).size(), 4u);

    struct Case
    {
        const char* what;
        int chosenId;
        const char* loaded; // nullptr: nothing
        float mix;
        int index;
    };

    const Case cases[] = {
        { "dismissed", 0, nullptr, 0.0f, 0 },
        { "the second preset", 2, "B", 0.2f, 1 },
        { "a preset added since the last listing", 4, "Late", 0.8f, 3 },
        { "an id beyond the menu", 5, nullptr, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        parameter (*processor, MIX).setValue (0.0f);
        state().presetName = "Before";
        // Reset each case so that an index of 0 afterwards shows nothing was loaded.
        state().currentPresetIndex = 0;
        nameButton.setButtonText ("Stale");
        // Held down as while its menu is open; every case, a dismissal included, expects it back
        // to normal.
        nameButton.setState (juce::Button::buttonDown);

        presetBrowsing::applyPresetMenuChoice (state(), &nameButton, menu, c.chosenId);

        // A dismissal (id 0) and an id past the four items both keep the name, index and mix as
        // they were.
        const auto expectedName = juce::String (c.loaded == nullptr ? "Before" : c.loaded);
        EXPECT_EQ (state().presetName, expectedName);
        EXPECT_EQ (state().currentPresetIndex, c.index);
        EXPECT_NEAR (mixOf (*processor), c.mix, 1.0e-6);
        EXPECT_EQ (nameButton.getButtonText(), expectedName);
        EXPECT_EQ (nameButton.getState(), juce::Button::buttonNormal);
    }

    // Applying a choice adopts the menu's listing as the state's list, which puts Late, written
    // after the last updatePresetList, at position 3.
    EXPECT_EQ (state().presetFiles, menu.presetFiles);
    EXPECT_EQ (state().presetFiles[3], late);
}

TEST_F (PresetBrowsing, TheMenuAndNextAndPreviousFollowOneOrderByNameAcrossBanks)
{
    // Created in no particular order; two banks hold a preset of the same name.
    for (auto path : { "Plates/Small Plate.orv", "Halls/Small Hall.orv", "Loose.orv", "Plates/Big Hall.orv",
                       "Halls/big hall 10.orv", "Halls/Big Hall.orv", "Halls/Big Hall 2.orv" })
        writePreset (*processor, presetsFolder().getChildFile (path), 0.0f);

    // Listed first and then rewritten, so each file's mix is 0.1 times its listed position plus
    // one.
    state().updatePresetList();
    rewriteListedPresets();

    // Case ignored, numbers by value; the ids are the positions in the preset list plus one.
    const std::vector<std::pair<juce::String, int>> expected {
        { "Halls", 0 }, { "Halls/Big Hall", 1 }, { "Halls/Big Hall 2", 2 }, { "Halls/big hall 10", 3 }, { "Halls/Small Hall", 4 },
        { "Plates", 0 }, { "Plates/Big Hall", 5 }, { "Plates/Small Plate", 6 }, { "Loose", 7 },
    };

    std::vector<std::pair<juce::String, int>> shown;

    for (auto& item : itemsOf (presetBrowsing::createPresetMenu (state()).menu))
        shown.emplace_back ((item.bank.isEmpty() ? "" : item.bank + "/") + item.text, item.id);

    EXPECT_EQ (shown, expected);

    juce::StringArray listed;

    // Root presets show their parent folder's name, Presets, since the name is taken from the
    // directory.
    for (auto& file : state().presetFiles)
        listed.add (file.getParentDirectory().getFileName() + "/" + file.getFileNameWithoutExtension());

    EXPECT_EQ (listed, juce::StringArray ({ "Halls/Big Hall", "Halls/Big Hall 2", "Halls/big hall 10", "Halls/Small Hall",
                                            "Plates/Big Hall", "Plates/Small Plate", "Presets/Loose" }));

    struct Case
    {
        int pickedId;
        Step step;
        int loadedPosition;
    };

    const Case cases[] = {
        { 5, Step::next, 5 },     // Plates/Big Hall, then Plates/Small Plate
        { 5, Step::previous, 3 }, // Plates/Big Hall, then Halls/Small Hall
        { 1, Step::next, 1 },     // Halls/Big Hall, then Halls/Big Hall 2
        { 3, Step::next, 3 },     // Halls/big hall 10, then Halls/Small Hall
    };

    // One menu, built after the rewrite, serves every pick.
    const auto menu = presetBrowsing::createPresetMenu (state());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pickedId);
        // Picking id n lands at index n - 1 with mix 0.1 × n; the step then moves one place in the
        // same order. Id 5 then previous gives position 3, Halls/Small Hall, with mix 0.4.
        presetBrowsing::applyPresetMenuChoice (state(), &nameButton, menu, c.pickedId);
        EXPECT_EQ (state().currentPresetIndex, c.pickedId - 1);
        EXPECT_NEAR (mixOf (*processor), mixForPosition (c.pickedId - 1), 1.0e-6);

        presetBrowsing::stepPreset (state(), nameButton, c.step);
        EXPECT_EQ (state().currentPresetIndex, c.loadedPosition);
        EXPECT_EQ (state().currentPresetFile.getFullPathName(), state().presetFiles[c.loadedPosition].getFullPathName());
        EXPECT_NEAR (mixOf (*processor), mixForPosition (c.loadedPosition), 1.0e-6);
    }
}

/** The id of the menu item that shows the preset ("Bank/Name", or "Name" at the top); 0 when none does. */
int idOf (const presetBrowsing::PresetMenu& menu, const juce::String& preset)
{
    // Matches bank/text against the flattened menu, and root presets on the bare name; sub-menu
    // headers are skipped so a bank and a preset of the same name cannot clash.
    for (auto& item : itemsOf (menu.menu))
        if (! item.isBank && (item.bank.isEmpty() ? item.text : item.bank + "/" + item.text) == preset)
            return item.id;

    // ADD_FAILURE instead of ASSERT because this returns a value; the id 0 returned then goes to
    // applyPresetMenuChoice, which the dismissal case shows loads nothing.
    ADD_FAILURE() << "the menu does not show " << preset;
    return 0;
}

TEST_F (PresetBrowsing, WhileAnotherInstanceAndTheUserChangeTheFolderTheMenuAndStepsLoadWhatTheyShow)
{
    // Mixes tell the presets apart.
    const auto writeNamed = [this] (const juce::String& preset, float mix)
    {
        // Captures this to reach whichever processor is current, since the processor is replaced
        // below.
        return writePreset (*processor, presetsFolder().getChildFile (preset + ".orv"), mix);
    };

    writeNamed ("Halls/Hall 2", 0.12f);
    writeNamed ("Halls/Small Hall", 0.14f);
    writeNamed ("My Verb", 0.3f);
    writeNamed ("Root Preset", 0.4f);

    // Two instances of one session, both started with the folder as it was then; this one's editor is open.
    processor = std::make_unique<Processor>();
    // A second instance sharing the folder; its saves are changes that this instance has not
    // listed.
    Processor other;
    OpenEditor editor (*processor);
    auto& panel = *editor->mainUI;
    auto& button = *panel.presetNameButton;

    // Checks the button, the mix, the file and that the index points at that file in the current
    // list, so a stale index after a folder change shows up.
    const auto expectLoaded = [&] (const juce::String& preset, float mix)
    {
        EXPECT_EQ (button.getButtonText(), preset.fromLastOccurrenceOf ("/", false, false));
        EXPECT_NEAR (mixOf (*processor), mix, 1.0e-6);
        EXPECT_EQ (state().currentPresetFile, presetsFolder().getChildFile (preset + ".orv"));
        EXPECT_EQ (state().presetFiles[state().currentPresetIndex], state().currentPresetFile)
            << "the position counts in the listing the preset was loaded from";
    };

    // A fresh menu each time, as a user opening it would get, so it reflects the folder at that
    // moment.
    const auto pick = [&] (const juce::String& preset)
    {
        const auto menu = presetBrowsing::createPresetMenu (state());
        presetBrowsing::applyPresetMenuChoice (state(), &button, menu, idOf (menu, preset));
    };

    // In JUCE, triggerClick delivers the click later through the message loop; the test goes on
    // only once clickHandled reports that the click reached the parameters.
    const auto click = [&] (juce::Button& b)
    {
        b.triggerClick();
        ASSERT_TRUE (clickHandled (state().parameters));
    };

    {
        SCOPED_TRACE ("a preset copied into a bank");
        // Written after both instances started, so only a menu built now shows it.
        writeNamed ("Halls/Hall 10", 0.13f);
        pick ("Halls/Hall 10");
        expectLoaded ("Halls/Hall 10", 0.13f);
    }
    {
        SCOPED_TRACE ("the other instance saved a preset");
        other.pluginState.getParameterForID (MIX).setValue (0.2f);
        // The other instance passes no name button; the name has no extension, and Echo Room.orv
        // is the file deleted further down.
        ASSERT_TRUE (presetBrowsing::savePresetAs (other.pluginState, nullptr, presetsFolder().getChildFile ("Echo Room")));
        pick ("My Verb");
        expectLoaded ("My Verb", 0.3f);

        // In the order by name, Echo Room comes before My Verb among the root presets, though this
        // instance never listed it; two steps on go from Echo Room to My Verb and then to Root
        // Preset.
        click (*panel.previousPresetButton);
        expectLoaded ("Echo Room", 0.2f);
        click (*panel.nextPresetButton);
        click (*panel.nextPresetButton);
        expectLoaded ("Root Preset", 0.4f);
    }
    {
        SCOPED_TRACE ("the other instance saved into the current bank");
        // Numbers sort by value, so Hall 11 follows Hall 10; two steps back from Hall 11 pass Hall
        // 10 and reach Hall 2.
        pick ("Halls/Hall 10");
        ASSERT_TRUE (presetBrowsing::savePresetAs (other.pluginState, nullptr, presetsFolder().getChildFile ("Halls/Hall 11")));
        click (*panel.nextPresetButton);
        expectLoaded ("Halls/Hall 11", 0.2f);
        click (*panel.previousPresetButton);
        click (*panel.previousPresetButton);
        expectLoaded ("Halls/Hall 2", 0.12f);
    }
    {
        SCOPED_TRACE ("two presets deleted, a broken one copied in");
        presetsFolder().getChildFile ("Halls/Hall 10.orv").deleteFile();
        presetsFolder().getChildFile ("Echo Room.orv").deleteFile();
        // Cut off in the middle of an attribute, so it cannot be read as a preset.
        presetsFolder().getChildFile ("Halls/Broken.orv").replaceWithText ("<PluginState mix=");
        pick ("My Verb");
        expectLoaded ("My Verb", 0.3f);

        // The broken file is listed and can be picked, but picking it leaves My Verb loaded with
        // its mix.
        pick ("Halls/Broken");
        expectLoaded ("My Verb", 0.3f);
    }
    {
        SCOPED_TRACE ("a preset deleted while the menu was open");
        // The menu is built before the deletion, as it would be while open; the pick then finds
        // Root Preset gone and keeps My Verb.
        const auto menu = presetBrowsing::createPresetMenu (state());
        presetsFolder().getChildFile ("Root Preset.orv").deleteFile();
        presetBrowsing::applyPresetMenuChoice (state(), &button, menu, idOf (menu, "Root Preset"));
        expectLoaded ("My Verb", 0.3f);

        // Nothing follows My Verb now, so next keeps it. Previous skips the deleted Echo Room and
        // reaches Halls/Small Hall, the last preset in the Halls bank.
        click (*panel.nextPresetButton);
        expectLoaded ("My Verb", 0.3f);
        click (*panel.previousPresetButton);
        expectLoaded ("Halls/Small Hall", 0.14f);
    }
}

TEST_F (PresetBrowsing, AfterARestoreNextAndPreviousContinueFromThePresetTheStateNames)
{
    // Cellar exists both in Rooms, with mix 0.3, and at the root, with mix 0.5; the list is
    // Halls/Hall 2, Rooms/Booth, Rooms/Cellar, Rooms/Studio, then the root Cellar.
    for (auto [preset, mix] : { std::pair ("Halls/Hall 2", 0.1f), { "Rooms/Booth", 0.2f }, { "Rooms/Cellar", 0.3f },
                                { "Rooms/Studio", 0.4f }, { "Cellar", 0.5f } })
        writePreset (*processor, presetsFolder().getChildFile (juce::String (preset) + ".orv"), mix);

    struct Case
    {
        const char* what;
        const char* preset; // the names the restored state carries
        const char* bank;
        bool intoAFreshInstance; // else into one that has loaded Halls/Hall 2
        Step step;
        const char* loaded;
        float mix;
    };

    const Case cases[] = {
        { "next in a fresh instance", "Cellar", "Rooms", true, Step::next, "Studio", 0.4f },
        { "previous in a fresh instance", "Cellar", "Rooms", true, Step::previous, "Booth", 0.2f },
        { "next in an instance that had loaded another preset", "Cellar", "Rooms", false, Step::next, "Studio", 0.4f },
        { "a root preset of the same name", "Cellar", "Presets", true, Step::previous, "Studio", 0.4f },
        { "a preset that is not there: the first", "Gone", "Rooms", true, Step::next, "Hall 2", 0.1f },
        { "a bank that is not there: the first", "Cellar", "Plates", true, Step::next, "Hall 2", 0.1f },
        { "names that are a path: the first", "../Rooms/Cellar", "Halls", true, Step::next, "Hall 2", 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The state a host saved with the project: the preset's values under the names it carries.
        juce::MemoryBlock chunk;
        {
            // Loads Rooms/Cellar's values, then overwrites the names, so the chunk holds Cellar's
            // values under the names of the case.
            Processor saving;
            ASSERT_TRUE (saving.pluginState.loadPreset (presetsFolder().getChildFile ("Rooms/Cellar.orv")));
            saving.pluginState.presetName = c.preset;
            saving.pluginState.bankName = c.bank;
            saving.getStateInformation (chunk);
        }

        // A fresh processor each case, so no earlier case's current preset carries over.
        processor = std::make_unique<Processor>();

        if (! c.intoAFreshInstance)
        {
            // In this variant the instance has first loaded Halls/Hall 2; the restore must win
            // over that file and index.
            ASSERT_TRUE (state().loadPreset (presetsFolder().getChildFile ("Halls/Hall 2.orv")));
        }

        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

        OpenEditor editor (*processor);
        auto& panel = *editor->mainUI;
        // The button shows the restored name even when no file of that name exists.
        ASSERT_EQ (panel.presetNameButton->getButtonText(), c.preset);

        (c.step == Step::next ? panel.nextPresetButton : panel.previousPresetButton)->triggerClick();
        ASSERT_TRUE (clickHandled (state().parameters));

        // Steps go from the restored bank and name. Rooms/Cellar gives Studio next and Booth
        // previous, and the root Cellar at position 4 gives Studio previous. A name or bank that
        // is not found, or a path used as a name, starts at the first preset, Hall 2.
        EXPECT_EQ (panel.presetNameButton->getButtonText(), c.loaded);
        EXPECT_NEAR (mixOf (*processor), c.mix, 1.0e-6);
    }
}

//==============================================================================
TEST_F (PresetBrowsing, SavingWritesTheStateUnderTheChosenNameWithThePresetExtension)
{
    writeThreeRootPresets();
    state().presetName = "Hall";
    state().bankName = "Presets";
    // The current name with the .orv extension, placed in the presets folder; bank Presets stands
    // for the root.
    EXPECT_EQ (presetBrowsing::getSaveStartFile (state()), presetsFolder().getChildFile ("Hall.orv"));

    const auto bank = presetsFolder().getChildFile ("Mine");
    bank.createDirectory();
    parameter (*processor, MIX).setValue (0.65f);

    // Chosen with .txt: the file must be written as Big.orv, and no .txt file made.
    ASSERT_TRUE (presetBrowsing::savePresetAs (state(), &nameButton, bank.getChildFile ("Big.txt")));

    const auto saved = bank.getChildFile ("Big.orv");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (bank.getChildFile ("Big.txt").exists());

    // Written before the names changed: the file carries the previous preset name.
    const auto xml = juce::XmlDocument::parse (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("preset"), "Hall");

    EXPECT_EQ (state().presetName, "Big");
    EXPECT_EQ (state().bankName, "Mine");
    EXPECT_EQ (state().currentPresetFile, saved);
    EXPECT_EQ (nameButton.getButtonText(), "Big");
    // The list is refreshed to hold the new file: the three root presets plus Mine/Big.
    ASSERT_EQ (state().presetFiles.size(), 4);
    EXPECT_EQ (state().presetFiles[state().currentPresetIndex], saved);

    // And it loads back.
    parameter (*processor, MIX).setValue (0.0f);
    // The 0.65 set before saving comes back from the file.
    EXPECT_TRUE (state().loadPreset (saved));
    EXPECT_NEAR (mixOf (*processor), 0.65f, 1.0e-6);
}

TEST_F (PresetBrowsing, SavingOutsideThePresetFoldersLeavesNoPositionAndNextStartsAtTheFirst)
{
    writeThreeRootPresets();
    const auto elsewhere = productFolder().getChildFile ("Elsewhere");
    elsewhere.createDirectory();

    // A name with no extension outside the presets folder: it is written as Mine.orv, and the bank
    // becomes that folder's name.
    ASSERT_TRUE (presetBrowsing::savePresetAs (state(), &nameButton, elsewhere.getChildFile ("Mine")));
    EXPECT_TRUE (elsewhere.getChildFile ("Mine.orv").existsAsFile());
    EXPECT_EQ (state().currentPresetIndex, -1);
    EXPECT_EQ (state().bankName, "Elsewhere");

    // From index -1, next loads position 0.
    presetBrowsing::stepPreset (state(), nameButton, Step::next);
    EXPECT_EQ (state().currentPresetIndex, 0);
    EXPECT_EQ (state().presetName, state().presetFiles[0].getFileNameWithoutExtension());
}

TEST_F (PresetBrowsing, ASaveThatCannotBeWrittenSaysWhyAndChangesNothing)
{
    writeThreeRootPresets();
    // The third listed file, C.orv, is the one whose replacement must fail.
    const auto existing = state().presetFiles[2];
    const auto existingBytes = bytesOf (existing);
    // Taken once; every case must leave the folder exactly like this.
    const auto contentBefore = presetsFolderContent();

    OpenEditor editor (*processor);
    auto& bar = *editor->mainUI->presetNameButton;

    enum class Obstacle
    {
        none,
        readOnlyFolder, // as the machine-wide data folder is to an ordinary user
        fullDisk,
    };

    struct Case
    {
        const char* what;
        juce::File chosen;
        Obstacle obstacle;
        int reason; // errno whose text the message must hold; 0: nothing is said
    };

    const Case cases[] = {
        { "over an existing preset in a folder the user may not write to", existing, Obstacle::readOnlyFolder, EACCES },
        { "a new preset in a folder the user may not write to", presetsFolder().getChildFile ("Big"), Obstacle::readOnlyFolder, EACCES },
        { "over an existing preset on a disk that fills up", existing, Obstacle::fullDisk, EFBIG },
        { "into a folder that is not there", presetsFolder().getChildFile ("Missing/Big.orv"), Obstacle::none, ENOENT },
        { "cancelled", juce::File(), Obstacle::none, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        state().presetName = "Hall";
        state().currentPresetIndex = 1;
        bar.setButtonText ("Stale");

        SaveSeen seen;

        if (c.obstacle == Obstacle::readOnlyFolder)
        {
            // Scoped to this block, so the checks below run after readOnly is destroyed; the
            // ASSERT makes sure the folder really refuses writes before the save is tried.
            orvtest::ReadOnlyFolder readOnly (presetsFolder());
            ASSERT_FALSE (readOnly.canWrite());
            seen = saveFrom (bar, c.chosen);
        }
        else
        {
            // Created only for the full-disk case and kept until the end of this block; for the
            // other cases the null pointer leaves writes as they are.
            std::unique_ptr<orvtest::ShortWrites> shortWrites (c.obstacle == Obstacle::fullDisk ? new orvtest::ShortWrites() : nullptr);
            seen = saveFrom (bar, c.chosen);
        }

        if (c.reason == 0)
        {
            EXPECT_TRUE (seen.told.isEmpty());
        }
        else
        {
            // The user is told which file could not be saved, and why, in the system's words.
            EXPECT_EQ (seen.told.size(), 1);
            const auto told = seen.told.joinIntoString ("\n");
            // The message names the file with the .orv extension it would have had: choosing Big
            // gives "Big.orv", in quotes, plus its folder.
            const auto target = c.chosen.withFileExtension ("orv");
            EXPECT_TRUE (told.contains ("\"" + target.getFileName() + "\"")) << told;
            EXPECT_TRUE (told.contains (target.getParentDirectory().getFullPathName())) << told;
            // strerror gives the system's own text for the errno, so the check follows the
            // platform's wording.
            EXPECT_TRUE (told.contains (std::strerror (c.reason))) << told;
        }

        EXPECT_EQ (state().presetName, "Hall");
        EXPECT_EQ (state().currentPresetIndex, 1);
        EXPECT_EQ (state().presetFiles.size(), 3);
        // The bar was set to "Stale", so "Hall" shows it is refreshed to the unchanged name even
        // after a failure or a cancel.
        EXPECT_EQ (bar.getButtonText(), "Hall");
        EXPECT_EQ (bytesOf (existing), existingBytes);
        // A failed write must leave neither the target nor a partial file beside it.
        EXPECT_EQ (presetsFolderContent(), contentBefore) << "nothing is written, no temporary file is left behind";
    }
}

TEST_F (PresetBrowsing, NamesUpToTheFileSystemsLimitSaveAndListLongerOnesSayWhy)
{
    writeThreeRootPresets();
    OpenEditor editor (*processor);
    auto& bar = *editor->mainUI->presetNameButton;

    // 83 CJK characters are 249 bytes in UTF-8; with ".orv" the file name has 253 of the 255 bytes
    // a Linux file system allows.
    juce::String cjk;

    // 83 distinct characters counting down from one code point; each takes three bytes in UTF-8,
    // which the ASSERT below checks.
    for (int i = 0; i < 83; ++i)
        cjk += juce::String::charToString ((juce::juce_wchar) (0x97ff - i));

    ASSERT_EQ (cjk.getNumBytesAsUTF8(), 249u);

    struct Case
    {
        juce::String name;
        bool fits;
    };

    const Case cases[] = {
        { cjk, true },         // 253 bytes
        { cjk + "ab", true },  // 255 bytes
        { cjk + "abc", false } // 256 bytes
    };

    for (const auto& c : cases)
    {
        // The trace is the file name's byte length with .orv: 253, 255 or 256.
        SCOPED_TRACE ((int) c.name.getNumBytesAsUTF8() + 4);
        state().presetName = "Hall";
        bar.setButtonText ("Stale");
        const auto contentBefore = presetsFolderContent();
        const auto target = presetsFolder().getChildFile (c.name + ".orv");

        // Typed without an extension; the save adds .orv to make the target.
        const auto seen = saveFrom (bar, presetsFolder().getChildFile (c.name));

        if (c.fits)
        {
            EXPECT_TRUE (seen.told.isEmpty()) << seen.told.joinIntoString ("\n");
            ASSERT_TRUE (target.existsAsFile());
            EXPECT_EQ (state().presetName, c.name);
            EXPECT_EQ (bar.getButtonText(), c.name);
            ASSERT_GE (state().currentPresetIndex, 0);
            EXPECT_EQ (state().presetFiles[state().currentPresetIndex], target);

            auto listed = contentBefore;
            listed.add (target.getFileName());
            listed.sort (false);
            EXPECT_EQ (presetsFolderContent(), listed) << "the new preset and no temporary file";

            bool inMenu = false;

            // The new preset must appear ticked, showing that the menu's listing and the state's
            // name agree.
            for (auto& item : itemsOf (presetBrowsing::createPresetMenu (state()).menu))
                inMenu = inMenu || (item.text == c.name && item.ticked);

            EXPECT_TRUE (inMenu);

            // Saved again over itself, after the replace question.
            const auto again = saveFrom (bar, target);
            // The question names the full 255-byte file name, and the folder gains nothing new, no
            // temporary file included.
            EXPECT_EQ (again.asked, juce::StringArray (target.getFileName()));
            EXPECT_TRUE (again.told.isEmpty()) << again.told.joinIntoString ("\n");
            EXPECT_EQ (presetsFolderContent(), listed);
        }
        else
        {
            EXPECT_EQ (seen.told.size(), 1);
            // One message carrying the system's text for a name that is too long; name, button and
            // folder stay as they were.
            EXPECT_TRUE (seen.told.joinIntoString ("\n").contains (std::strerror (ENAMETOOLONG))) << seen.told.joinIntoString ("\n");
            EXPECT_EQ (state().presetName, "Hall");
            EXPECT_EQ (bar.getButtonText(), "Hall");
            EXPECT_EQ (presetsFolderContent(), contentBefore);
        }
    }
}

TEST_F (PresetBrowsing, AnEmptyOrBlankNameIsRefusedWithAMessage)
{
    writeThreeRootPresets();
    OpenEditor editor (*processor);
    auto& bar = *editor->mainUI->presetNameButton;

    // Left over from a build that wrote blank names: it is not offered for replacing either.
    presetsFolder().getChildFile ("   .orv").replaceWithText ("old");
    // Holds the blank-named file, which every case must leave with its "old" content.
    const auto contentBefore = presetsFolderContent();

    // Each is blank once any extension is taken off, for example " \t .txt" leaves " \t ". Each is
    // refused with exactly one message and no replace question, even "  .orv", which differs from
    // the existing file name only by one space.
    for (auto typed : { "   ", " ", " \t .txt", "  .orv" })
    {
        SCOPED_TRACE (juce::String ("\"") + typed + "\"");
        state().presetName = "Hall";
        bar.setButtonText ("Stale");

        const auto seen = saveFrom (bar, presetsFolder().getChildFile (typed));

        EXPECT_EQ (seen.told.size(), 1);
        EXPECT_TRUE (seen.asked.isEmpty());
        EXPECT_EQ (state().presetName, "Hall");
        EXPECT_EQ (bar.getButtonText(), "Hall");
        EXPECT_EQ (presetsFolderContent(), contentBefore);
        EXPECT_EQ (bytesOf (presetsFolder().getChildFile ("   .orv")), "old");
    }
}

TEST_F (PresetBrowsing, APresetNameFromAHostStateCannotMoveTheSaveDialogOutOfThePresetsFolder)
{
    struct Case
    {
        const char* presetName;
        const char* startName;
    };

    const Case cases[] = {
        { "../../../home/user/.config/autostart/x", "x.orv" },
        { "/etc/cron.d/x", "x.orv" },
        { "Halls/../../x", "x.orv" },
        { "Hall", "Hall.orv" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.presetName);

        // The state as a host keeps it, restored into a fresh instance.
        state().presetName = c.presetName;
        juce::MemoryBlock chunk;
        // The name travels through the host chunk unchanged, as the ASSERT below confirms; what is
        // checked is the file the save dialog starts at.
        processor->getStateInformation (chunk);

        Processor restored;
        restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_EQ (restored.pluginState.presetName, c.presetName);

        OpenEditor editor (restored);
        // An empty chosen file cancels, so only the start file matters here.
        const auto seen = saveFrom (restored.pluginState, *editor->mainUI->presetNameButton, juce::File());

        // Only the last part of the name is kept, placed in the presets folder, so every name
        // shaped like a path starts at x.orv there.
        EXPECT_EQ (seen.startFile.getFullPathName(), presetsFolder().getChildFile (c.startName).getFullPathName());
    }
}

TEST_F (PresetBrowsing, SavingAsksBeforeReplacingTheFileThatWouldBeWritten)
{
    writeThreeRootPresets();
    const auto myVerb = writePreset (*processor, presetsFolder().getChildFile ("My Verb.orv"), 0.4f);
    const auto rootPreset = writePreset (*processor, presetsFolder().getChildFile ("Root Preset.orv"), 0.5f);
    // Listed again so the two new files are known before any case runs.
    state().updatePresetList();

    struct Case
    {
        const char* what;
        const char* typed;   // in the presets folder; nullptr: the dialog is cancelled
        const char* asked;   // the file the question is about; nullptr: no question
        bool answer;
        const char* written; // nullptr: nothing written
    };

    const Case cases[] = {
        { "the name of an existing preset, typed without the extension, answered no", "My Verb", "My Verb.orv", false, nullptr },
        { "another extension that becomes an existing preset's, answered no", "Root Preset.txt", "Root Preset.orv", false, nullptr },
        { "the full name of an existing preset, answered no", "My Verb.orv", "My Verb.orv", false, nullptr },
        { "an existing preset, answered yes", "My Verb", "My Verb.orv", true, "My Verb.orv" },
        { "a new name", "Fresh", nullptr, false, "Fresh.orv" },
        { "cancelled", nullptr, nullptr, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = bytesOf (myVerb) + bytesOf (rootPreset);
        state().presetName = "Hall";
        state().currentPresetIndex = 1;
        nameButton.setButtonText ("Stale");
        parameter (*processor, MIX).setValue (0.75f);

        juce::StringArray asked;
        presetBrowsing::SaveQuestions questions;
        questions.chooseFile = [&] (const juce::File& start)
        {
            // Checked on every case: the current name Hall with .orv, in the presets folder.
            EXPECT_EQ (start, presetsFolder().getChildFile ("Hall.orv"));
            return c.typed == nullptr ? juce::File() : presetsFolder().getChildFile (c.typed);
        };
        questions.mayReplace = [&] (const juce::File& existing)
        {
            asked.add (existing.getFileName());
            return c.answer;
        };

        presetBrowsing::savePreset (state(), nameButton, questions);

        // The question is about the file as it would be written, with .orv, so typing "Root
        // Preset.txt" asks about Root Preset.orv.
        EXPECT_EQ (asked, c.asked == nullptr ? juce::StringArray() : juce::StringArray (c.asked));
        EXPECT_FALSE (presetsFolder().getChildFile ("Root Preset.txt").exists());

        if (c.written == nullptr)
        {
            // Answered no or cancelled: both files keep their bytes, and the name and index stay.
            EXPECT_EQ (bytesOf (myVerb) + bytesOf (rootPreset), before);
            EXPECT_EQ (state().presetName, "Hall");
            EXPECT_EQ (state().currentPresetIndex, 1);
        }
        else
        {
            const auto written = presetsFolder().getChildFile (c.written);
            EXPECT_EQ (state().currentPresetFile, written);
            EXPECT_EQ (state().presetName, written.getFileNameWithoutExtension());
            parameter (*processor, MIX).setValue (0.0f);
            EXPECT_TRUE (state().loadPreset (written));
            // 0.75 was the mix when saving, so loading the written file gives it back.
            EXPECT_NEAR (mixOf (*processor), 0.75f, 1.0e-6);
            // Removed so later cases start with the same files; My Verb is written again below
            // when it was the one replaced.
            written.deleteFile();
        }

        // Written or not, the button ends up showing the state's name, never "Stale".
        EXPECT_EQ (nameButton.getButtonText(), state().presetName);

        // The answered-yes case replaced My Verb and the line above deleted it, so it is written
        // again with mix 0.4 for the cases after.
        if (c.written != nullptr && c.asked != nullptr)
            writePreset (*processor, myVerb, 0.4f);
    }
}

TEST_F (PresetBrowsing, ClosingTheEditorOrThePlugInWhileASaveQuestionIsOpenIsSafe)
{
    const auto existing = presetsFolder().getChildFile ("Mine.orv");

    struct Case
    {
        const char* what;
        const char* typed;
        bool closeInReplaceQuestion; // else in the file dialog
        bool deletePlugIn;           // else only the editor closes
        bool expectWritten;
    };

    const Case cases[] = {
        { "editor closed in the file dialog", "New", false, false, true },
        { "plug-in deleted in the file dialog", "New", false, true, false },
        { "editor closed in the replace question", "Mine", true, false, true },
        { "plug-in deleted in the replace question", "Mine", true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A case that deleted the plug-in leaves processor null; the next case gets a new one.
        if (processor == nullptr)
            processor = std::make_unique<Processor>();

        // Written again each case so the replace cases find Mine.orv and its bytes are known.
        writePreset (*processor, existing, 0.4f);
        const auto existingBytes = bytesOf (existing);
        auto editor = std::make_unique<OpenEditor> (*processor);
        // Taken before any question runs and passed to savePreset as is in every case.
        auto& state = processor->pluginState;
        auto& button = *(*editor)->mainUI->presetNameButton;

        const auto close = [&]
        {
            editor->close();

            if (c.deletePlugIn)
                processor.reset();
        };

        presetBrowsing::SaveQuestions questions;
        // Closing happens before the name comes back; New does not exist, so no replace question
        // follows.
        questions.chooseFile = [&] (const juce::File&)
        {
            if (! c.closeInReplaceQuestion)
                close();

            return presetsFolder().getChildFile (c.typed);
        };
        // Reached only for Mine, which exists.
        questions.mayReplace = [&] (const juce::File&)
        {
            close();
            return true;
        };

        presetBrowsing::savePreset (state, button, questions);

        const auto target = presetsFolder().getChildFile (juce::String (c.typed) + ".orv");

        if (c.expectWritten)
        {
            // The plug-in is still there: the save goes ahead, without a name button to show it on.
            ASSERT_NE (processor.get(), nullptr);
            EXPECT_EQ (processor->pluginState.currentPresetFile, target);
            EXPECT_EQ (processor->pluginState.presetName, c.typed);
            EXPECT_TRUE (target.existsAsFile());
            // The new bytes differ from those of the 0.4 file, showing that the processor's
            // current state was written.
            EXPECT_NE (bytesOf (target), existingBytes);
        }
        else
        {
            ASSERT_EQ (processor.get(), nullptr);
            // With the plug-in gone, Mine.orv keeps its old bytes and New.orv is never created.
            EXPECT_TRUE (target == existing ? bytesOf (target) == existingBytes : ! target.exists());
        }

        // The editor is destroyed before the next case builds another.
        editor.reset();

        // Mine.orv stays for the next case to rewrite; New.orv is removed.
        if (target != existing)
            target.deleteFile();
    }
}

//==============================================================================
TEST_F (PresetBrowsing, EmbeddedPresetsComeBeforeTheFilesInOneIndex)
{
    writePreset (*processor, presetsFolder().getChildFile ("File.orv"), 0.3f);
    // The file preset is listed before any embedded presets are added.
    state().updatePresetList();

    // Compiled-in presets: their XML text lives as long as the state lists them.
    juce::StringArray texts;

    // Two states, with mixes 0.1 and 0.2, turned into XML text.
    for (auto mix : { 0.1f, 0.2f })
    {
        parameter (*processor, MIX).setValue (mix);
        texts.add (state().convertStateToXml()->toString());
    }

    // Each EmbeddedPreset keeps a raw pointer into texts, which lives until the end of the test;
    // embeddedPresets is cleared at the end, so nothing in the state still points into texts
    // afterwards.
    for (int i = 0; i < 2; ++i)
        state().embeddedPresets.add (new tavrine::PluginState::EmbeddedPreset { "Built-in " + juce::String (i + 1),
                                                                                 texts[i].toRawUTF8() });

    parameter (*processor, MIX).setValue (0.0f);
    state().currentPresetIndex = 0;
    // Index 0 and the first embedded name, as if Built-in 1 were loaded.
    state().presetName = "Built-in 1";

    const auto menu = presetBrowsing::createPresetMenu (state());
    const auto items = itemsOf (menu.menu);
    // The embedded presets come first with ids 1 and 2; the file follows with id 3.
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "Built-in 1");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_EQ (items[2].text, "File");
    EXPECT_EQ (items[2].id, 3);

    struct Expected
    {
        int index;
        const char* name;
        float mix;
    };

    // Next goes from the embedded presets into the file; the third step, at the end, stays on
    // File.
    const Expected nextSteps[] = { { 1, "Built-in 2", 0.2f }, { 2, "File", 0.3f }, { 2, "File", 0.3f } };

    for (const auto& e : nextSteps)
    {
        presetBrowsing::stepPreset (state(), nameButton, Step::next);
        EXPECT_EQ (state().currentPresetIndex, e.index);
        EXPECT_EQ (state().presetName, e.name);
        EXPECT_EQ (nameButton.getButtonText(), e.name);
        EXPECT_NEAR (mixOf (*processor), e.mix, 1.0e-6);
    }

    // Id 1 loads the first embedded preset back, with its mix 0.1.
    presetBrowsing::applyPresetMenuChoice (state(), &nameButton, menu, 1);
    EXPECT_EQ (state().currentPresetIndex, 0);
    EXPECT_EQ (state().presetName, "Built-in 1");
    EXPECT_NEAR (mixOf (*processor), 0.1f, 1.0e-6);

    state().embeddedPresets.clear();
}

//==============================================================================
TEST_F (PresetBrowsing, ResetFromThePanelRestoresEveryDefaultAndKeepsThePresetName)
{
    // Every parameter away from its default, bypass on, in one preset file.
    for (auto* p : state().parameters)
        p->setValue (p->getDefaultValue() > 0.5f ? 0.0f : 1.0f);

    // Written with every parameter at the opposite end from its default.
    state().convertStateToXml()->writeTo (presetsFolder().getChildFile ("Loud.orv"), {});
    state().updatePresetList();

    // Back to defaults, so the current state differs from the file.
    for (auto* p : state().parameters)
        p->setValue (p->getDefaultValue());

    ASSERT_TRUE (refreshesHaveRun (state().parameters));

    OpenEditor editor (*processor);
    auto& panel = *editor->mainUI;

    // Clicked through the panel: the hidden button does nothing, next loads the only preset.
    panel.hiddenButton->triggerClick();
    // Only the next button changes anything: it loads the only preset, Loud.
    panel.nextPresetButton->triggerClick();
    // One wait covers both clicks before the name is read.
    ASSERT_TRUE (clickHandled (state().parameters));
    ASSERT_EQ (panel.presetNameButton->getButtonText(), "Loud");
    // Bypass on confirms that Loud's values were loaded.
    EXPECT_TRUE (panel.bypassButton->getToggleState());

    // Counts what the host is told from here on, so only the reset is counted.
    HostSide host (*processor);
    panel.resetButton->triggerClick();
    ASSERT_TRUE (clickHandled (state().parameters));

    // Each parameter is reported exactly once as a change, with no gesture begun around it.
    EXPECT_EQ (host.changes, state().parameters.size());
    EXPECT_EQ (host.gestures, 0);

    for (auto* p : state().parameters)
    {
        SCOPED_TRACE (p->paramID);
        EXPECT_EQ (p->getValue(), p->getDefaultValue());

        // Only parameters with a slider attached are checked on screen; the slider shows the
        // default mapped through the parameter's range.
        if (p->slider != nullptr)
        {
            EXPECT_NEAR (p->slider->getValue(), p->range.convertFrom0to1 (p->getDefaultValue()), 1.0e-4);
        }
    }

    EXPECT_FALSE (panel.bypassButton->getToggleState());
    EXPECT_FALSE ((bool) processor->bypassed);
    // Reset changes only values: the name on the button and in the state stays Loud.
    EXPECT_EQ (panel.presetNameButton->getButtonText(), "Loud");
    EXPECT_EQ (state().presetName, "Loud");
}
} // namespace
