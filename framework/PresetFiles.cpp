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

void appendMatchingFiles (const juce::File& folder, juce::Array<juce::File>& out, const juce::String& pattern)
{
    // Not sorted: the presets appear in the file system's order.
    out.addArray (folder.findChildFiles (juce::File::findFiles, false, pattern));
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

    for (auto& child : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        out.add (child.getFileName());
}

void listFileNamesInDirectory (const juce::File& folder, juce::StringArray& out, const juce::String& pattern)
{
    if (! presetFiles::isListableFolder (folder))
        return;

    out.clearQuick();

    for (auto& child : folder.findChildFiles (juce::File::findFiles, false, pattern))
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

    for (int j = 0; j < presetFiles.size(); ++j)
    {
        if (presetFiles.getReference (j).getFileName() == file.getFileName())
        {
            currentPresetIndex = embeddedPresets.size() + j;
            break;
        }
    }

    currentPresetFile = file;
    updateStateFromXML (xml.get());

    // The file's own name and folder win over what its XML carries.
    presetName = file.getFileNameWithoutExtension();
    bankName = file.getParentDirectory().getFileName();
    return true;
}

void PluginState::saveSettingsFile (const juce::XmlElement& xml)
{
    // Written over the old file only once the new one is complete: the old one is never deleted first.
    presetFiles::replaceFileContent (productFolder.getChildFile ("Settings.txt"),
                                     [&xml] (juce::OutputStream& out)
                                     {
                                         xml.writeTo (out, juce::XmlElement::TextFormat());
                                         return true;
                                     });
}
} // namespace tavrine
