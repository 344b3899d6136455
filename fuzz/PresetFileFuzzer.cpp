// Fuzzes the preset reader: any bytes as the content of a preset file handed to loadPreset ().
//
// Beyond the sanitizers and JUCE's assertions: the parameters stay in range, processing resumes,
// and a file that does not load leaves its reason in "Preset Debug.txt".

#include "FuzzProcessor.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using orv::fuzz::fail;
    auto& processor = orv::fuzz::getSharedProcessor();
    static const auto presetFile = processor.pluginState.presetsFolder.getChildFile ("Fuzzed.orv");
    static const auto debugFile = processor.pluginState.productFolder.getChildFile ("Preset Debug.txt");

    {
        auto* file = std::fopen (presetFile.getFullPathName().toRawUTF8(), "wb");

        if (file == nullptr || std::fwrite (data, 1, size, file) != size || std::fclose (file) != 0)
            fail ("the fuzzed preset file could not be written");
    }

    debugFile.deleteFile();

    if (! processor.pluginState.loadPreset (presetFile))
    {
        if (! debugFile.existsAsFile())
            fail ("a preset that did not load left no reason in the debug file");
    }
    else if (processor.pluginState.presetName != "Fuzzed" || processor.pluginState.currentPresetFile != presetFile)
    {
        fail ("a loaded preset is not named after its file");
    }

    processor.checkInvariants();
    return 0;
}
