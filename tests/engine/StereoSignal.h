#pragma once

// A stereo signal for the reverb tests, and the ways they make and process one.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orv::test
{
struct Stereo
{
    std::vector<float> left, right;

    int size() const { return (int) left.size(); }
};

/** Uniform noise on both channels, independent per channel, within ±level. */
inline Stereo noise (int numSamples, juce::int64 seed, float level = 0.5f)
{
    juce::Random random (seed);
    Stereo s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };

    for (int i = 0; i < numSamples; ++i)
    {
        s.left[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * level;
        s.right[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * level;
    }

    return s;
}

/** Runs a processor over the signal in place, in blocks whose lengths cycle through `blockSizes`. */
template <typename Processor>
void runInBlocks (Processor& processor, Stereo& signal, std::initializer_list<int> blockSizes, int start = 0, int end = -1)
{
    end = end < 0 ? signal.size() : end;
    auto size = blockSizes.begin();

    for (int position = start; position < end;)
    {
        const auto length = std::min (*size, end - position);
        processor.process (signal.left.data() + position, signal.right.data() + position, length);
        position += length;

        if (++size == blockSizes.end())
            size = blockSizes.begin();
    }
}
} // namespace orv::test
