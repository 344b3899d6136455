#pragma once

#include <juce_core/juce_core.h>

namespace tavrine
{
/** The environment variable that, when set, replaces the machine-wide application-data folder
    as the root of the maker's data folder (tests, and Linux machines where that folder is not
    writable by a user). */
inline constexpr const char* dataFolderEnvironmentVariable = "ORV_REVERB_DATA_DIR";

/** The machine-wide application-data folder, or the folder named by ORV_REVERB_DATA_DIR when that is set. */
juce::File getDataFolderRoot();

/** The maker's data folder: the root, then "Application Support", then "Tavrine Audio". Not created here. */
juce::File getMakerDataFolder();
} // namespace tavrine
