// Proves that the audio callback never touches the heap once the plug-in is prepared.
//
// The counter replaces the C allocator: every allocation is counted, whether through operator
// new, JUCE's HeapBlock or a C library.

#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
using Processor = TavrineAlgorithmicReverbAudioProcessor;
using orv::test::allocationsDuring;

TEST (Allocations, TheCounterSeesEveryKindOfAllocation)
{
    // Each block is stored through a volatile pointer, so the compiler cannot leave an allocation out.
    static void* volatile sink = nullptr;
    EXPECT_EQ (allocationsDuring ([] { sink = new int (1); }), 1);
    delete static_cast<int*> (sink);
    EXPECT_EQ (allocationsDuring ([] { juce::HeapBlock<float> block (1000); sink = block.get(); }), 1);
    EXPECT_EQ (allocationsDuring ([] { juce::String text ("a string long enough to need the heap"); }), 1);
    EXPECT_EQ (allocationsDuring ([] { sink = std::calloc (3, 4); }), 1);
    std::free (sink);
}

TEST (Allocations, ProcessBlockAllocatesNothingOnceThePlugInIsPrepared)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> stereo (2, 16384);
    juce::AudioBuffer<float> mono (1, 16384);
    juce::MidiBuffer midi;
    juce::Random random (1);

    auto fill = [&random] (juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);
    };

    int total = 0;

    for (int round = 0; round < 40; ++round)
    {
        // Host-side changes happen between blocks: they post widget refreshes, which may allocate.
        for (auto* parameter : processor.pluginState.parameters)
            parameter->setValue (random.nextFloat());

        processor.pluginState.getParameterForID (BYPASS).setValue (round % 3 == 0 ? 1.0f : 0.0f);

        for (const auto length : { 0, 1, 64, 512, 4097, 16384 })
        {
            fill (stereo);
            fill (mono);
            juce::AudioBuffer<float> stereoBlock (stereo.getArrayOfWritePointers(), 2, 0, length);
            juce::AudioBuffer<float> monoBlock (mono.getArrayOfWritePointers(), 1, 0, length);

            total += allocationsDuring ([&] { processor.processBlock (stereoBlock, midi); });
            total += allocationsDuring ([&] { processor.processBlock (monoBlock, midi); });
        }

        processor.levelMeter->timerCallback();
    }

    EXPECT_EQ (total, 0);
}
} // namespace
