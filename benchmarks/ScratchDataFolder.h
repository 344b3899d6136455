/*
 * Points the processor's data folder at a new temporary folder through ORV_REVERB_DATA_DIR while
 * one instance lives, unless that variable was already set; the destructor then unsets it and
 * deletes the folder.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace orv::bench
{
/** The processor creates its product folder: keep it out of the machine-wide data folder. */
class ScratchDataFolder
{
public:
    ScratchDataFolder()
    {
        if (std::getenv ("ORV_REVERB_DATA_DIR") != nullptr)
            return;

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orv-benchmark-", "", false);
        folder.createDirectory();
        ::setenv ("ORV_REVERB_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchDataFolder()
    {
        // A default File means the variable was set beforehand, so it is left untouched.
        if (folder != juce::File())
        {
            ::unsetenv ("ORV_REVERB_DATA_DIR");
            folder.deleteRecursively();
        }
    }

    ScratchDataFolder (const ScratchDataFolder&) = delete;
    ScratchDataFolder& operator= (const ScratchDataFolder&) = delete;

private:
    juce::File folder;
};
} // namespace orv::bench
