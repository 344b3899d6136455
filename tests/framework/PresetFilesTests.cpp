/*
 * Tests cover how the plugin state lists presets under its presets folder, loads a preset file
 * into parameters, name, bank and list position, turns away damaged, oversized, missing or
 * non-regular files, and writes the settings file and other XML files. Each test makes its own
 * StateTestProcessor and works in its state's presetsFolder and productFolder. The helpers
 * writeFile and readBytes put exact bytes on disk and read them back, so expectations compare raw
 * file contents, line endings included. After a failed load, the reason is read from "Preset
 * Debug.txt" in the product folder.
 */
#include "FailingWrites.h"
#include "StateTestProcessor.h"
#include "framework/UntrustedXml.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

using namespace tavrine;
using orv::test::StateTestProcessor;

namespace
{
// The parent directory is made first so callers can name files in bank folders that do not exist
// yet.
juce::File writeFile (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();

    // replaceWithData () deletes the file when given no bytes.
    if (bytes.empty())
        file.deleteFile() && file.create();
    else
        file.replaceWithData (bytes.data(), bytes.size());

    // Returning the file lets a test write and name it in one statement.
    return file;
}

// A missing or unreadable file leaves the block empty, so the result is an empty string.
std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

juce::StringArray fileNames (const juce::Array<juce::File>& files)
{
    // Each entry is "parent folder/file name", so bank presets and loose presets show up as
    // different labels.
    juce::StringArray names;

    for (auto& f : files)
        names.add (f.getParentDirectory().getFileName() + "/" + f.getFileName());

    return names;
}

/** A preset whose "size" differs from the test processor's default. */
std::string presetText (const char* sizeValue = "0.875", const char* rootTag = "PluginState")
{
    // The text starts with the declaration, CRLF, an empty line, then the element, the same shape
    // the settings writer produces.
    return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<") + rootTag + " preset=\"FromXml\" bank=\"XmlBank\" size=\""
           + sizeValue + "\"/>\r\n";
}
} // namespace

//==============================================================================
TEST (PresetFiles, TheListHoldsTheBanksPresetsFirstThenTheLooseOnesOneLevelDeepSortedByName)
{
    // Passing a name to the processor keeps each test's folders apart.
    StateTestProcessor processor ("Preset list");
    auto& state = processor.pluginState;
    const auto presets = state.presetsFolder;

    // Created in no particular order: the file system's own listing order must not show through.
    for (auto path : { "Halls/Hall 10.orv", "rooms/Booth.orv", "Z.orv", "Halls/booth.orv", "Plates 10/Big Hall.orv",
                       "Halls/hall 2.orv", "a.orv", "Halls/Cellar.orv", "Plates 2/Big Hall.orv", "Halls/Hall 1.orv",
                       "Halls/Ambience.orv", "Halls/Deeper/Hidden.orv" })
        writeFile (presets.getChildFile (path), presetText());

    // The .txt file, the empty bank and the preset two levels deep (Halls/Deeper/Hidden) must all
    // stay out of the list.
    writeFile (presets.getChildFile ("notes.txt"), "not a preset");
    presets.getChildFile ("Empty").createDirectory();

    // Expected order example: "Hall 1", "hall 2", "Hall 10" compare 2 before 10 by value and
    // ignore case, and "Plates 2" comes before "Plates 10" the same way. Loose presets show as
    // "Presets/..." because the presets folder itself is their parent.
    state.updatePresetList();

    // Case ignored, numbers by value; banks in that order too, then the loose presets.
    EXPECT_EQ (fileNames (state.presetFiles),
               juce::StringArray ({ "Halls/Ambience.orv", "Halls/booth.orv", "Halls/Cellar.orv", "Halls/Hall 1.orv",
                                    "Halls/hall 2.orv", "Halls/Hall 10.orv", "Plates 2/Big Hall.orv",
                                    "Plates 10/Big Hall.orv", "rooms/Booth.orv", "Presets/a.orv", "Presets/Z.orv" }));

    // Both lists start with a stale entry to show the listing functions clear their output rather
    // than append to it.
    juce::StringArray banks { "stale" }, names { "stale" };
    listChildDirectories (presets, banks);
    listFileNamesInDirectory (presets.getChildFile ("Halls"), names, "*.orv");
    // A bank folder with no presets is still listed as a bank.
    EXPECT_EQ (banks, juce::StringArray ({ "Empty", "Halls", "Plates 2", "Plates 10", "rooms" }));
    EXPECT_EQ (names, juce::StringArray ({ "Ambience", "booth", "Cellar", "Hall 1", "hall 2", "Hall 10" }));

    juce::Array<juce::File> flat;
    listFilesAsFileArray (presets, flat, "*.orv", true);
    // Listing the presets folder itself gives only the loose files, not those in bank folders.
    EXPECT_EQ (fileNames (flat), juce::StringArray ({ "Presets/a.orv", "Presets/Z.orv" }));
}

TEST (PresetFiles, TheListingSortsExactlyAsJucesNaturalComparisonOfTheNamesWithTiesByExactSpelling)
{
    StateTestProcessor processor ("Natural order");
    const auto folder = processor.pluginState.presetsFolder;

    // Names built from the pieces where natural comparison has rules of its own: white space runs
    // and leading white space, numbers with and without leading zeros, case, non-ASCII letters and
    // digits, punctuation below and above the letters, dots before the extension.
    const char* const pieces[] = { " ", "  ", "\t", "0", "00", "007", "1", "2", "9", "10", "12", "a", "A", "b", "B", "z",
                                   "\xc3\xa9", "\xc3\x89", "\xc3\x9f", "\xc4\xb0", "\xc4\xb1", "\xc2\xb2", "\xd9\xa3", "-", "_",
                                   "~", "(", ".", "Hall", "hall" };
    // A fixed seed makes the same names each run, so a failure can be reproduced.
    juce::Random random (15);
    int made = 0;

    while (made < 400)
    {
        juce::String name;

        // Each name joins one to six random pieces.
        for (int n = 1 + random.nextInt (6); --n >= 0;)
            name << juce::String::fromUTF8 (pieces[random.nextInt (juce::numElementsInArray (pieces))]);

        const auto file = folder.getChildFile (name + ".orv");

        // A name counts only if the file system stores it exactly as given and it was not already
        // made, so the loop stops at exactly 400 distinct files.
        if (file.getFileName() == name + ".orv" && ! file.exists() && file.create().wasOk())
            ++made;
    }

    juce::Array<juce::File> listed;
    listFilesAsFileArray (folder, listed, "*.orv", true);
    // Every created file must be listed: none may be dropped or doubled.
    ASSERT_EQ (listed.size(), made);

    // The reference order compares natural order without the extension, then with it, and breaks
    // remaining ties by exact, case-sensitive spelling.
    const auto comesBefore = [] (const juce::File& a, const juce::File& b)
    {
        auto result = a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension());
        result = result != 0 ? result : a.getFileName().compareNatural (b.getFileName());
        return (result != 0 ? result : a.getFileName().compare (b.getFileName())) < 0;
    };

    int misplaced = 0;

    // Every pair is checked, not only neighbours. All misplaced pairs are counted, but only the
    // first five are reported.
    for (int i = 0; i < listed.size(); ++i)
        for (int j = i + 1; j < listed.size(); ++j)
            if (! comesBefore (listed[i], listed[j]) && misplaced++ < 5)
                ADD_FAILURE() << "\"" << listed[i].getFileName() << "\" is listed before \"" << listed[j].getFileName() << "\"";

    EXPECT_EQ (misplaced, 0);
}

TEST (PresetFiles, AFolderThatIsNotThereLeavesEveryListAsItWas)
{
    StateTestProcessor processor ("Missing folders");
    auto& state = processor.pluginState;
    const auto kept = state.productFolder.getChildFile ("kept.orv");
    // A sentinel entry shows that a failed update leaves the existing list untouched rather than
    // clearing it.
    state.presetFiles.add (kept);

    const auto aFile = writeFile (state.productFolder.getChildFile ("plain.txt"), "x");

    // Three kinds of folder that cannot be listed: an empty path, a missing folder and a regular
    // file.
    for (const auto& folder : { juce::File(), state.productFolder.getChildFile ("nowhere"), aFile })
    {
        SCOPED_TRACE (folder.getFullPathName());
        state.presetsFolder = folder;
        state.updatePresetList();
        EXPECT_EQ (state.presetFiles, juce::Array<juce::File> { kept });

        // The listing helpers keep their output unchanged for such folders, as opposed to clearing
        // it as they do for a real folder.
        juce::StringArray names { "kept" };
        listChildDirectories (folder, names);
        listFileNamesInDirectory (folder, names, "*");
        EXPECT_EQ (names, juce::StringArray ("kept"));
    }
}

//==============================================================================
TEST (PresetFiles, LoadingAPresetSetsItsNameBankFileAndPositionInTheList)
{
    StateTestProcessor processor ("Loading presets");
    auto& state = processor.pluginState;
    const auto presets = state.presetsFolder;
    const auto first = writeFile (presets.getChildFile ("Halls/Warm.orv"), presetText ("0.875"));
    const auto second = writeFile (presets.getChildFile ("Halls/Big.orv"), presetText ("0.625"));
    state.updatePresetList();

    for (const auto& file : { first, second })
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (state.loadPreset (file));

        EXPECT_EQ (state.presetName, file.getFileNameWithoutExtension());
        EXPECT_EQ (state.bankName, "Halls");
        EXPECT_EQ (state.currentPresetFile, file);
        // The index is the file's position in the sorted list, so each Halls file gets its own
        // index.
        EXPECT_EQ (state.currentPresetIndex, state.presetFiles.indexOf (file));
        EXPECT_EQ (processor.parameter ("size").getValue(), file == first ? 0.875f : 0.625f);
    }

    // Two banks holding one file name: each file has its own position.
    const auto rooms = writeFile (presets.getChildFile ("Rooms/Warm.orv"), presetText ("0.125"));
    state.updatePresetList();

    for (const auto& file : { rooms, first })
    {
        SCOPED_TRACE (file.getFullPathName());
        ASSERT_TRUE (state.loadPreset (file));
        EXPECT_EQ (state.bankName, file.getParentDirectory().getFileName());
        EXPECT_EQ (state.currentPresetIndex, state.presetFiles.indexOf (file));
    }

    // A file saved elsewhere keeps the position but still names the preset.
    const auto elsewhere = writeFile (state.productFolder.getChildFile ("Exports/Solo.orv"), presetText ("0.25"));
    // For a file outside the presets list the index is left as it was, while the bank name comes
    // from the parent folder.
    state.currentPresetIndex = 1;
    ASSERT_TRUE (state.loadPreset (elsewhere));
    EXPECT_EQ (state.currentPresetIndex, 1);
    EXPECT_EQ (state.presetName, "Solo");
    EXPECT_EQ (state.bankName, "Exports");
    EXPECT_EQ (state.currentPresetFile, elsewhere);
}

TEST (PresetFiles, AWellFormedFileOfAnotherRootTagNamesThePresetButAppliesNothing)
{
    StateTestProcessor processor ("Other root");
    const auto file = writeFile (processor.pluginState.presetsFolder.getChildFile ("Odd.orv"), presetText ("0.875", "Settings"));

    // The load reports success and takes the preset name from the file, yet size stays at 0.5 and
    // no events are recorded.
    EXPECT_TRUE (processor.pluginState.loadPreset (file));
    EXPECT_EQ (processor.pluginState.presetName, "Odd");
    EXPECT_EQ (processor.parameter ("size").getValue(), 0.5f);
    EXPECT_TRUE (processor.events.empty());
}

TEST (PresetFiles, AFileThatDoesNotParseChangesNothingAndLeavesTheReasonInTheDebugFile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // When message is null, the test checks only that some new reason was written.
        const char* message = nullptr;
    };

    const auto withName = [] (const std::string& name) { return "<PluginState preset=\"" + name + "\" size=\"0.875\"/>"; };

    const Case cases[] = {
        { "empty", "" },
        { "binary", std::string ("\x00\x01\x02\xff\xfe\x00", 6) },
        { "not well-formed", "<PluginState size=\"0.875\"><SeqPreset></PluginState" },
        { "not UTF-8", "<PluginState preset=\"Caf\xe9\" size=\"0.875\"/>" },
        { "deep nesting", "<PluginState size=\"0.875\">" + std::string (300000, '<') },
        { "entity expansion", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><PluginState size=\"&b;\"/>" },
        { "external entity", "<!DOCTYPE x SYSTEM \"Settings.txt\"><PluginState size=\"0.875\"/>" },
        { "processing instruction inside", "<PluginState size=\"0.875\"><?pi?>x</PluginState>" },
        // JUCE's reader takes a time that grows with the square of the references in one value.
        { "8 MB name of &amp;", withName (juce::String::repeatedString ("&amp;", (8 << 20) / 5).toStdString()), "the file is too large" },
        { "8 MB name of letters", withName (std::string (8 << 20, 'x')), "the file is too large" },
        { "name of too many references", withName (juce::String::repeatedString ("&#233;", maxUntrustedXmlEscapesPerValue + 1).toStdString()),
          "too many escaped characters in one value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateTestProcessor processor ("Damaged presets");
        auto& state = processor.pluginState;
        const auto debugFile = state.productFolder.getChildFile ("Preset Debug.txt");
        writeFile (debugFile, "an earlier message that is longer than the new one will be\r\n");

        const auto file = writeFile (state.presetsFolder.getChildFile ("Broken.orv"), c.bytes);
        // A non-default index makes it visible if a failed load moves the position.
        state.currentPresetIndex = 3;

        EXPECT_FALSE (state.loadPreset (file));
        EXPECT_EQ (processor.parameter ("size").getValue(), 0.5f);
        EXPECT_EQ (state.presetName, "Init");
        EXPECT_EQ (state.bankName, "Arps");
        EXPECT_EQ (state.currentPresetIndex, 3);
        // A failed load must not record the broken file as the current preset.
        EXPECT_EQ (state.currentPresetFile, juce::File());
        EXPECT_TRUE (processor.events.empty());

        const auto message = readBytes (debugFile);
        EXPECT_FALSE (message.empty());
        EXPECT_EQ (message.find ("earlier"), std::string::npos);

        if (c.message != nullptr)
        {
            // These reasons are the whole file content, with no trailing line ending.
            EXPECT_EQ (message, c.message);
        }
    }
}

TEST (PresetFiles, TheDebugFileHoldsTheParsersMessage)
{
    StateTestProcessor processor ("Parser message");
    auto& state = processor.pluginState;
    const auto file = writeFile (state.presetsFolder.getChildFile ("Broken.orv"), "<PluginState size=\"1\"><a></PluginState>");

    EXPECT_FALSE (state.loadPreset (file));
    // The parser's own message is stored as is, with no prefix or line ending.
    EXPECT_EQ (readBytes (state.productFolder.getChildFile ("Preset Debug.txt")), "unmatched tags");
}

TEST (PresetFiles, AMissingFileOrAFolderIsNoPresetAndWritesNothing)
{
    StateTestProcessor processor ("Missing presets");
    auto& state = processor.pluginState;

    // An empty path, a file that is not there and a folder: each fails without writing a debug
    // file, unlike a file that exists but does not parse.
    for (const auto& file : { juce::File(), state.presetsFolder.getChildFile ("Gone.orv"), state.presetsFolder })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_FALSE (state.loadPreset (file));
        EXPECT_EQ (state.presetName, "Init");
        EXPECT_FALSE (state.productFolder.getChildFile ("Preset Debug.txt").exists());
    }
}

TEST (PresetFiles, ANamedPipeIsNoPresetAndDoesNotBlock)
{
    StateTestProcessor processor ("Named pipe");
    auto& state = processor.pluginState;
    const auto pipe = state.presetsFolder.getChildFile ("Pipe.orv");
    // mkfifo returns 0 on success; mode 0600 gives the owner read and write access only.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a pipe for reading waits for a writer: before the check, this call never returned.
    EXPECT_FALSE (state.loadPreset (pipe));
    EXPECT_EQ (state.presetName, "Init");
    EXPECT_EQ (readBytes (state.productFolder.getChildFile ("Preset Debug.txt")), "the file is not a regular file");
}

TEST (PresetFiles, PresetsWithAByteOrderMarkLoadAsJuceWouldLoadThem)
{
    StateTestProcessor processor ("Byte-order marks");
    auto& state = processor.pluginState;
    // A UTF-8 byte-order mark is put in front of otherwise normal preset text.
    const auto utf8 = writeFile (state.presetsFolder.getChildFile ("Utf8.orv"), "\xef\xbb\xbf" + presetText ("0.875"));
    ASSERT_TRUE (state.loadPreset (utf8));
    EXPECT_EQ (processor.parameter ("size").getValue(), 0.875f);

    const auto utf16 = state.presetsFolder.getChildFile ("Utf16.orv");
    {
        juce::FileOutputStream out (utf16);
        // The two true flags ask JUCE to write UTF-16 with a byte-order mark. The stream is closed
        // at the end of the block so the bytes are on disk before loading.
        out.writeText (juce::String (presetText ("0.25")), true, true, nullptr);
    }
    ASSERT_TRUE (state.loadPreset (utf16));
    EXPECT_EQ (processor.parameter ("size").getValue(), 0.25f);
}

//==============================================================================
TEST (SettingsFile, AFreshSettingsFileHoldsTheDeclarationAnEmptyLineAndTheElement)
{
    StateTestProcessor processor ("Settings bytes");
    // The exact bytes expected: declaration, CRLF, empty line, element, CRLF.
    processor.pluginState.saveSettingsFile (juce::XmlElement ("Settings"));

    EXPECT_EQ (readBytes (processor.pluginState.productFolder.getChildFile ("Settings.txt")),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Settings/>\r\n");
}

TEST (SettingsFile, LongElementsWrapAtSixtyCharactersAndReplaceTheOldFile)
{
    StateTestProcessor processor ("Settings wrap");
    const auto target = processor.pluginState.productFolder.getChildFile ("Settings.txt");
    // An existing 5000-byte file shows that the new, shorter content fully replaces it with
    // nothing left over.
    writeFile (target, std::string (5000, 'x'));

    // A new line starts once the line has passed 60 characters, aligned under the first attribute.
    juce::XmlElement xml ("Settings");
    xml.setAttribute ("SkinName", "Default");
    xml.setAttribute ("Another", "a value long enough to pass the wrap length");
    xml.setAttribute ("Third", "3");
    processor.pluginState.saveSettingsFile (xml);

    EXPECT_EQ (readBytes (target),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<Settings SkinName=\"Default\" Another=\"a value long enough to pass the wrap length\"\r\n"
               "          Third=\"3\"/>\r\n");
    // Only Settings.txt remains, so no temporary file is left beside it.
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST (SettingsFile, AFolderOfThatNameOrAnUnwritablePlaceIsLeftAsItWas)
{
    StateTestProcessor processor ("Settings blocked");
    auto& state = processor.pluginState;
    // A folder stands where the settings file would go; saving must neither remove it nor write
    // into it.
    const auto folder = state.productFolder.getChildFile ("Settings.txt");
    writeFile (folder.getChildFile ("inside.txt"), "kept");

    state.saveSettingsFile (juce::XmlElement ("Settings"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (readBytes (folder.getChildFile ("inside.txt")), "kept");

    // A product folder that is a file: nothing can be written inside it, and the file stays.
    const auto blocker = writeFile (state.productFolder.getChildFile ("Blocked"), "a file");
    // With the product folder pointing at a regular file, saving must fail and leave that file's
    // content alone.
    state.productFolder = blocker;
    state.saveSettingsFile (juce::XmlElement ("Settings"));
    EXPECT_EQ (readBytes (blocker), "a file");
}

TEST (XmlFileWriter, ANameAtTheFileSystemsLimitIsWrittenAndAFailedWriteKeepsTheOldFileAndSaysWhy)
{
    StateTestProcessor processor ("Writer");
    const auto folder = processor.pluginState.productFolder.getChildFile ("Files");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    juce::XmlElement xml ("Settings");
    // 40 copies of "new " make a 160-character value, long enough to force wrapping.
    xml.setAttribute ("SkinName", juce::String::repeatedString ("new ", 40));
    const auto expectedText = xml.toString().toStdString(); // JUCE's default text format

    // 255 bytes is the longest file name Linux file systems take.
    for (auto name : { juce::String ("Settings.txt"), juce::String::repeatedString ("x", 251) + ".orv" })
    {
        // The traced length is 12 for "Settings.txt" and 255 for the long name: 251 x's plus
        // ".orv".
        SCOPED_TRACE (name.length());
        const auto target = folder.getChildFile (name);

        ASSERT_TRUE (writeXmlFile (xml, target).wasOk());
        EXPECT_EQ (readBytes (target), expectedText);

        // Not through JUCE's replaceWithText (): its temporary name is too long next to this one.
        target.deleteFile();
        target.appendText ("old");

        struct Failure
        {
            const char* what;
            int reason;
        };

        // Each failure is paired with the errno whose strerror text the result must carry: EFBIG
        // for a short write, EACCES for an unwritable folder.
        for (const auto& f : { Failure { "a write that stops short", EFBIG }, Failure { "a folder that may not be written", EACCES } })
        {
            SCOPED_TRACE (f.what);
            juce::Result result = juce::Result::ok();

            if (f.reason == EFBIG)
            {
                // The short-write condition lasts only while shortWrites is in scope, so only this
                // one write is affected.
                orvtest::ShortWrites shortWrites;
                result = writeXmlFile (xml, target);
            }
            else
            {
                orvtest::ReadOnlyFolder readOnly (folder);
                // If the folder could still be written, the EACCES case would not exercise a
                // failure, so the test stops here.
                ASSERT_FALSE (readOnly.canWrite());
                result = writeXmlFile (xml, target);
            }

            EXPECT_EQ (result.getErrorMessage(), std::strerror (f.reason));
            EXPECT_EQ (readBytes (target), "old");
            // Symlinks are not followed, and exactly one file must remain: the target holding
            // "old".
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1)
                << "no temporary file is left behind";
        }

        // Deleting the target leaves the folder empty for the next name, so the one-file count
        // holds again.
        target.deleteFile();
    }
}
