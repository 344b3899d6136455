// Linked into JUCE's LV2 description writer only. That program loads the plug-in at build time,
// and the plug-in's first run creates its product folder: this keeps the folder in the build
// tree instead of the machine-wide data folder.

#include <cstdlib>

namespace
{
const bool dataFolderMoved = ::setenv ("ORV_REVERB_DATA_DIR", ORV_LV2_DESCRIPTION_DATA_DIR, 1) == 0;
} // namespace
