#include "framework/PluginState.h"
#include "framework/UntrustedXml.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tavrine
{
namespace presetFiles
{
namespace
{
/** A preset of this plug-in holds its names, a dozen numbers and an empty sequencer: a few
    hundred bytes, a few kilobytes with the longest names that references can spell. A larger
    file is refused without being read. (Sample slots, which this plug-in never fills, would
    need room for their WAV images.) */
constexpr juce::int64 maxPresetFileSize = 1024 * 1024;

bool isListableFolder (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.isDirectory();
}

/** Turns names into keys whose plain comparison orders them exactly as juce::String::compareNatural
    does: case ignored, a run of digits by its value (a run starting with 0 digit by digit, before the
    others), runs of white space alike and leading white space ignored, letters and digits after the
    other characters. A sort then compares keys that were made once per name, instead of walking
    both names, character class by character class, at every comparison.

    A key holds one unit per token: the token's class in the top bits, below it the upper-case
    character; a run of digits adds its digits, a zero-led run ends with a 0 unit and any other
    run gives its length first. */
class NaturalSortKeys
{
public:
    NaturalSortKeys()
    {
        // The character tests follow the locale, as JUCE's comparison does: looked up once.
        for (juce::juce_wchar c = 0; c < (juce::juce_wchar) numElementsInAscii; ++c)
            ascii[(size_t) c] = { juce::CharacterFunctions::isWhitespace (c), unitOf (c) };
    }

    std::string make (const juce::String& name) const
    {
        std::string key;
        key.reserve (4 * (size_t) name.length() + 8);

        // Big-endian, so that comparing the bytes compares the units.
        const auto add = [&key] (char32_t unit)
        {
            for (auto shift : { 24, 16, 8, 0 })
                key.push_back ((char) (unit >> shift));
        };

        for (auto p = name.getCharPointer().findEndOfWhitespace(); ! p.isEmpty();)
        {
            if (isWhitespace (*p))
            {
                add (whiteSpace);

                while (isWhitespace (*p))
                    ++p;
            }
            else if (p.isDigit())
            {
                auto end = p;
                char32_t numDigits = 0;

                do
                {
                    ++end;
                    ++numDigits;
                } while (juce::CharacterFunctions::isDigit (*end));

                const auto startsWithZero = *p == '0';
                add (startsWithZero ? digitRun : (digitRun | 1));

                if (! startsWithZero)
                    add (numDigits);

                while (p != end)
                    add ((char32_t) p.getAndAdvance());

                if (startsWithZero)
                    add (0);
            }
            else
            {
                const auto c = p.getAndAdvance();
                add (juce::isPositiveAndBelow (c, numElementsInAscii) ? ascii[(size_t) c].unit : unitOf (c));
            }
        }

        return key;
    }

private:
    static constexpr int numElementsInAscii = 128;
    static constexpr char32_t whiteSpace = 1u << 24, otherCharacter = 2u << 24, digitRun = 3u << 24, letterOrDigit = 4u << 24;

    static char32_t unitOf (juce::juce_wchar c)
    {
        const auto upper = juce::CharacterFunctions::toUpperCase (c);
        return (juce::CharacterFunctions::isLetterOrDigit (upper) ? letterOrDigit : otherCharacter) | ((char32_t) upper & 0xffffffu);
    }

    bool isWhitespace (juce::juce_wchar c) const
    {
        return juce::isPositiveAndBelow (c, numElementsInAscii) ? ascii[(size_t) c].isWhitespace
                                                                : juce::CharacterFunctions::isWhitespace (c);
    }

    struct AsciiCharacter
    {
        bool isWhitespace = false;
        char32_t unit = 0;
    };

    std::array<AsciiCharacter, numElementsInAscii> ascii;
};

/** The folder's direct children, sorted by name: the file system lists them in an order of its own
    (on Linux a hash order that changes as files come and go), and the menu, the preset list and
    next/previous must agree on one that a person can follow. Case is ignored and numbers go by
    value ("Hall 2" before "Hall 10"); names equal that way are ordered by their exact spelling,
    so the order never depends on the listing. */
juce::Array<juce::File> findChildrenByName (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
{
    const auto children = folder.findChildFiles (whatToLookFor, false, pattern);

    struct Entry
    {
        std::string key;
        int index;
    };

    const NaturalSortKeys keys;
    std::vector<Entry> entries;
    entries.reserve ((size_t) children.size());

    for (int i = 0; i < children.size(); ++i)
        entries.push_back ({ keys.make (children.getReference (i).getFileNameWithoutExtension()), i });

    std::sort (entries.begin(), entries.end(), [&children] (const Entry& a, const Entry& b)
    {
        if (const auto result = a.key.compare (b.key); result != 0)
            return result < 0;

        // Rare (names that differ only in case or spacing): compared in full.
        const auto nameA = children.getReference (a.index).getFileName();
        const auto nameB = children.getReference (b.index).getFileName();
        const auto result = nameA.compareNatural (nameB);
        return (result != 0 ? result : nameA.compare (nameB)) < 0;
    });

    juce::Array<juce::File> sorted;
    sorted.ensureStorageAllocated (children.size());

    for (auto& entry : entries)
        sorted.add (children.getReference (entry.index));

    return sorted;
}

void appendMatchingFiles (const juce::File& folder, juce::Array<juce::File>& out, const juce::String& pattern)
{
    out.addArray (findChildrenByName (folder, juce::File::findFiles, pattern));
}


/** Replaces the file's whole content, through a temporary file in the same folder, so that a
    failed or short write leaves the previous file as it was. A folder of that name is left alone.
    A failure carries the reason as the system gave it. */
juce::Result replaceFileContent (const juce::File& target, const juce::MemoryBlock& content)
{
    if (target.isDirectory())
        return juce::Result::fail ("There is a folder of that name.");

    // JUCE's own temporary name adds to the target's and would be too long for a name near the
    // file system's limit. Hidden, and without the target's extension, so no listing shows it.
    const auto temporaryFile = target.getParentDirectory().getNonexistentChildFile (
        "." + juce::String::toHexString (juce::Random().nextInt64()), ".tmp", false);
    juce::TemporaryFile temporary (target, temporaryFile);

    {
        // Unbuffered, so that every write is checked here: one may stop short without an error
        // (a disk filling up), and only the next one then says why.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return out.getStatus();

        auto* data = static_cast<const char*> (content.getData());
        auto remaining = content.getSize();

        while (remaining > 0)
        {
            const auto before = out.getPosition();
            out.write (data, remaining);

            if (out.getStatus().failed())
                return out.getStatus();

            const auto written = (size_t) (out.getPosition() - before);

            if (written == 0)
                return juce::Result::fail ("The file could not be written.");

            data += written;
            remaining -= written;
        }

        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();
    }

    // One step, as JUCE's own replacement does, but keeping the system's reason, which JUCE drops
    // (a name too long for the file system is only refused here).
    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (std::strerror (errno));

    return juce::Result::ok();
}

void writePresetDebugFile (const juce::File& productFolder, const juce::String& message)
{
    // A failure here is not reported: the debug file only helps someone looking for it.
    if (productFolder.createDirectory().failed())
        return;

    juce::MemoryOutputStream text;
    text.writeText (message, false, false, "\r\n");
    replaceFileContent (productFolder.getChildFile ("Preset Debug.txt"), text.getMemoryBlock());
}
} // namespace
} // namespace presetFiles

//==============================================================================
void listFilesAsFileArray (const juce::File& folder, juce::Array<juce::File>& out, const juce::String& pattern, bool flat)
{
    using namespace presetFiles;

    if (! isListableFolder (folder))
        return;

    out.clearQuick();

    if (! flat)
    {
        juce::StringArray banks;
        listChildDirectories (folder, banks);

        for (auto& bank : banks)
            appendMatchingFiles (folder.getChildFile (bank), out, pattern);
    }

    appendMatchingFiles (folder, out, pattern);
}

void listChildDirectories (const juce::File& folder, juce::StringArray& out)
{
    if (! presetFiles::isListableFolder (folder))
        return;

    out.clearQuick();

    for (auto& child : presetFiles::findChildrenByName (folder, juce::File::findDirectories, "*"))
        out.add (child.getFileName());
}

void listFileNamesInDirectory (const juce::File& folder, juce::StringArray& out, const juce::String& pattern)
{
    if (! presetFiles::isListableFolder (folder))
        return;

    out.clearQuick();

    for (auto& child : presetFiles::findChildrenByName (folder, juce::File::findFiles, pattern))
        out.add (child.getFileNameWithoutExtension());
}

//==============================================================================
void PluginState::updatePresetList()
{
    listFilesAsFileArray (presetsFolder, presetFiles, "*." + presetExtension, false);
}

bool PluginState::loadPreset (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return false;

    juce::String error;
    const auto xml = parseUntrustedXmlFile (file, presetFiles::maxPresetFileSize, error);

    if (xml == nullptr)
    {
        presetFiles::writePresetDebugFile (productFolder, error);
        return false;
    }

    if (const auto position = getPresetPosition (file); position >= 0)
        currentPresetIndex = position;

    currentPresetFile = file;
    updateStateFromXML (xml.get());

    // The file's own name and folder win over what its XML carries.
    presetName = file.getFileNameWithoutExtension();
    bankName = file.getParentDirectory().getFileName();
    return true;
}

int PluginState::getPresetPosition (const juce::File& file) const
{
    // Two banks may hold the same file name: the full path tells them apart. The name alone is
    // the fall-back for a path spelled another way than the listing's.
    auto position = presetFiles.indexOf (file);

    for (int j = 0; position < 0 && j < presetFiles.size(); ++j)
        if (presetFiles.getReference (j).getFileName() == file.getFileName())
            position = j;

    return position < 0 ? -1 : embeddedPresets.size() + position;
}

void PluginState::saveSettingsFile (const juce::XmlElement& xml)
{
    writeXmlFile (xml, productFolder.getChildFile ("Settings.txt"));
}

//==============================================================================
juce::Result writeXmlFile (const juce::XmlElement& xml, const juce::File& target)
{
    // Written over the old file only once the new one is complete: the old one is never deleted first.
    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());
    return presetFiles::replaceFileContent (target, text.getMemoryBlock());
}
} // namespace tavrine
