/*
 * Finds the maker's data folder: under a trimmed ORV_REVERB_DATA_DIR, resolved against the current
 * working directory, or else under the machine-wide application-data folder.
 */
#include "framework/DataFolder.h"

namespace tavrine
{
juce::File getDataFolderRoot()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable (dataFolderEnvironmentVariable, {}).trim();

    // A value of only whitespace trims to empty, so it counts as unset.
    if (overridden.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (overridden);

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

juce::File getMakerDataFolder()
{
    return getDataFolderRoot().getChildFile ("Application Support").getChildFile ("Tavrine Audio");
}
} // namespace tavrine
