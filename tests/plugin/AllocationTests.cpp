// Proves that the audio callback never touches the heap once the plug-in is prepared.
//
// This program replaces the C allocator's entry points: every allocation, whether through
// operator new, JUCE's HeapBlock or a C library, is counted while the calling thread has
// counting switched on.

#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
std::atomic<int> allocations { 0 };
thread_local bool counting = false;

void count()
{
    if (counting)
        allocations.fetch_add (1);
}
} // namespace

extern "C"
{
void* malloc (size_t size)
{
    count();
    return __libc_malloc (size);
}

void* calloc (size_t numElements, size_t size)
{
    count();
    return __libc_calloc (numElements, size);
}

void* realloc (void* block, size_t size)
{
    count();
    return __libc_realloc (block, size);
}

void* memalign (size_t alignment, size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    count();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}
}

namespace
{
using Processor = TavrineAlgorithmicReverbAudioProcessor;

// Counts the allocations of one call on this thread.
template <typename Function>
int allocationsDuring (Function&& function)
{
    const auto before = allocations.load();
    counting = true;
    function();
    counting = false;
    return allocations.load() - before;
}

TEST (Allocations, TheCounterSeesEveryKindOfAllocation)
{
    // Stored through a volatile pointer, so the compiler cannot leave the allocation out.
    static int* volatile sink = nullptr;
    EXPECT_EQ (allocationsDuring ([] { sink = new int (1); }), 1);
    delete sink;
    EXPECT_EQ (allocationsDuring ([] { juce::HeapBlock<float> block (1000); }), 1);
    EXPECT_EQ (allocationsDuring ([] { juce::String text ("a string long enough to need the heap"); }), 1);
    EXPECT_EQ (allocationsDuring ([] { std::free (std::calloc (3, 4)); }), 1);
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
