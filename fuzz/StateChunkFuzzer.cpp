// Fuzzes the host's state restore: any bytes handed to setStateInformation ().
//
// Beyond the sanitizers and JUCE's assertions, every input must leave the instance working: its
// parameters in range, processing resumed, and a state that saves to a chunk JUCE reads, whose
// restore and save give the same bytes again.

#include "FuzzProcessor.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using orv::fuzz::fail;
    auto& processor = orv::fuzz::getSharedProcessor();

    processor.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
    processor.checkInvariants();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    if (xml == nullptr || xml->getTagName() != "PluginState")
        fail ("the saved state is not a chunk that JUCE reads");

    // The first save may round what the input held (five decimals for steps, six digits for
    // envelope points); from then on restoring and saving must not change a byte.
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock second;
    processor.getStateInformation (second);
    processor.setStateInformation (second.getData(), (int) second.getSize());
    juce::MemoryBlock third;
    processor.getStateInformation (third);

    if (second != third)
        fail ("restoring a saved state and saving it again changed the chunk");

    processor.checkInvariants();
    return 0;
}
