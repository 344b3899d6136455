#include "framework/PluginState.h"
#include "framework/UntrustedXml.h"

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

/** A before b as a person reads names: case ignored, numbers by value ("Hall 2" before "Hall 10").
    Names equal that way are ordered by their exact spelling, so the order never depends on the listing. */
bool comesBeforeByName (const juce::File& a, const juce::File& b)
{
    auto result = a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension());

    if (result == 0)
        result = a.getFileName().compareNatural (b.getFileName());

    if (result == 0)
        result = a.getFileName().compare (b.getFileName());

    return result < 0;
}

/** The folder's direct children, sorted by name: the file system lists them in an order of its own
    (on Linux a hash order that changes as files come and go), and the menu, the preset list and
    next/previous must agree on one that a person can follow. */
juce::Array<juce::File> findChildrenByName (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
{
    auto children = folder.findChildFiles (whatToLookFor, false, pattern);
    std::sort (children.begin(), children.end(), comesBeforeByName);
    return children;
}

void appendMatchingFiles (const juce::File& folder, juce::Array<juce::File>& out, const juce::String& pattern)
{
    out.addArray (findChildrenByName (folder, juce::File::findFiles, pattern));
}


/** Replaces the file's whole content with what `write` puts out, through a temporary file in the
    same folder, so that a failed write leaves the previous file as it was. A folder of that name
    is left alone. */
bool replaceFileContent (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target);
    juce::int64 bytesWritten = 0;

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! write (out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;

        bytesWritten = out.getPosition();
    }

    // JUCE's final flush does not report a short write (a full disk): a shortened file must not
    // replace the previous one.
    if (temporary.getFile().getSize() != bytesWritten)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

void writePresetDebugFile (const juce::File& productFolder, const juce::String& message)
{
    // A failure here is not reported: the debug file only helps someone looking for it.
    if (productFolder.createDirectory().failed())
        return;

    replaceFileContent (productFolder.getChildFile ("Preset Debug.txt"),
                        [&message] (juce::OutputStream& out) { return out.writeText (message, false, false, "\r\n"); });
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
bool writeXmlFile (const juce::XmlElement& xml, const juce::File& target)
{
    // Written over the old file only once the new one is complete: the old one is never deleted first.
    return presetFiles::replaceFileContent (target,
                                            [&xml] (juce::OutputStream& out)
                                            {
                                                xml.writeTo (out, juce::XmlElement::TextFormat());
                                                return true;
                                            });
}
} // namespace tavrine
