// The fractional delay line and the Schroeder allpass built on it.

#include "engine/InterpolatedDelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A line at 1000 Hz, so that one millisecond is one sample.
template <typename Line>
void prepare (Line& line, double maximumMs, double delayMs)
{
    // Sample rate comes before the maximum delay because the ring size is derived from both, and
    // clear() comes last so the ring starts from zeros: resizing to an unchanged size keeps the
    // old samples.
    line.setSampleRate (1000.0);
    line.setMaximumDelay (maximumMs);
    line.setDelay (delayMs);
    line.clear();
}

std::vector<float> run (tavrine::InterpolatedDelay& line, const std::vector<float>& input)
{
    std::vector<float> output;

    for (auto x : input)
        output.push_back (line.process (x));

    return output;
}

std::vector<float> ramp (int length)
{
    std::vector<float> samples;

    for (int i = 1; i <= length; ++i)
        samples.push_back ((float) i);

    return samples;
}
} // namespace

TEST (InterpolatedDelay, SizesForTheLongestDelayPlusTenSamples)
{
    struct Case
    {
        double sampleRate, milliseconds;
        int size;
    };

    // The size is the delay in whole samples plus ten. 6241 / 88.2 ms at 44100 Hz is 3120.5
    // samples, giving 3130, and 10.4 ms at 1000 Hz gives 20 below, so a fractional part adds no
    // slot.
    for (const auto c : { Case { 44100.0, 6241 / 88.2, 3130 }, Case { 44100.0, 210 / 88.2, 115 },
                          Case { 48000.0, 10.0, 490 }, Case { 1000.0, 0.0, 10 } })
    {
        tavrine::InterpolatedDelay line;
        line.setSampleRate (c.sampleRate);
        line.setMaximumDelay (c.milliseconds);
        EXPECT_EQ (line.bufferSize, c.size) << c.milliseconds << " ms at " << c.sampleRate;
    }
}

TEST (InterpolatedDelay, WholeSampleDelayOutputsZerosThenTheInput)
{
    tavrine::InterpolatedDelay line;
    prepare (line, 20.0, 10.0);

    const auto output = run (line, ramp (30));

    // A 10-sample delay of the ramp 1, 2, 3, ... returns input i - 10, which holds i - 9, once ten
    // zeros have come out.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (output[(size_t) i], i < 10 ? 0.0f : (float) (i - 9)) << "sample " << i;
}

TEST (InterpolatedDelay, FractionalDelayBlendsTheTwoNeighbours)
{
    struct Case
    {
        double delayMs;
        int sample;
        float expected;
    };

    // Input 1, 2, 3, ... (sample i holds i + 1): at 2.5 samples the mean of the samples 2 and 3 steps old; below one
    // sample the slot about to be overwritten (written bufferSize samples ago, here 0) and
    // the previous input.
    const Case cases[] { { 2.5, 10, (9.0f + 8.0f) / 2.0f }, { 2.25, 10, 9.0f + (8.0f - 9.0f) * 0.25f },
                         { 0.5, 10, 0.0f + (10.0f - 0.0f) * 0.5f }, { 0.25, 3, 0.0f + (3.0f - 0.0f) * 0.25f } };

    for (const auto& c : cases)
    {
        tavrine::InterpolatedDelay line;
        // A 10 ms maximum gives a 20-sample ring, so at sample 10 the slot about to be overwritten
        // has never been written and still reads 0.
        prepare (line, 10.0, c.delayMs);
        const auto output = run (line, ramp (c.sample + 1));
        EXPECT_EQ (output[(size_t) c.sample], c.expected) << c.delayMs << " samples";
    }
}

TEST (InterpolatedDelay, ZeroDelayPassesThroughWithoutTouchingTheBuffer)
{
    tavrine::InterpolatedDelay line;
    prepare (line, 10.0, 0.0);

    EXPECT_EQ (run (line, ramp (5)), ramp (5));
    // With no delay the input goes straight out: the write index never moves and every slot stays
    // zero.
    EXPECT_EQ (line.writeIndex, 0);

    for (int i = 0; i < line.bufferSize; ++i)
        EXPECT_EQ (line.buffer[i], 0.0f);
}

TEST (InterpolatedDelay, ResizingToTheSameSizeKeepsTheContents)
{
    tavrine::InterpolatedDelay line;
    prepare (line, 10.0, 3.0);
    run (line, ramp (5));

    // 10.4 ms still needs 20 slots, so the five ramp values stay and the next write goes to slot
    // 5.
    line.setMaximumDelay (10.4);
    EXPECT_EQ (line.bufferSize, 20);
    EXPECT_EQ (line.writeIndex, 5);
    EXPECT_EQ (line.buffer[4], 5.0f);

    // 11 ms needs 21 slots, so the ring is rebuilt empty with its write index back at 0.
    line.setMaximumDelay (11.0);
    EXPECT_EQ (line.bufferSize, 21);
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.buffer[4], 0.0f);
}

TEST (InterpolatedDelay, WrapsAroundTheRing)
{
    tavrine::InterpolatedDelay line;
    prepare (line, 2.0, 7.0);
    // A 2 ms maximum gives 12 slots, which still hold a 7-sample delay because of the ten spare
    // slots; 40 inputs wrap the ring three times.
    ASSERT_EQ (line.bufferSize, 12);

    const auto output = run (line, ramp (40));

    for (int i = 7; i < 40; ++i)
        EXPECT_EQ (output[(size_t) i], (float) (i - 6)) << "sample " << i;
}

//==============================================================================
TEST (AllpassFilterDelay, FirstOutputIsMinusGThenTheDelayedNode)
{
    for (const auto g : { 0.0f, 0.5f, 0.625f, 0.9f })
    {
        tavrine::AllpassFilterDelay allpass;
        allpass.allpassCoefficient = g;
        prepare (allpass, 10.0, 3.0);

        std::vector<float> impulse (8, 0.0f);
        impulse[0] = 1.0f;
        const auto output = run (allpass, impulse);

        // With a 3-sample delay the node is w[n] = x[n] + g·w[n-3] and the output is -g·w[n] +
        // w[n-3]. So the impulse gives -g at once, 1 - g² at sample 3 (w3 = g) and g - g³ at
        // sample 6 (w6 = g²). With g = 0 this is a plain 3-sample delay.
        EXPECT_EQ (output[0], -g);
        EXPECT_EQ (output[1], 0.0f);
        EXPECT_EQ (output[3], 1.0f - g * g) << "g " << g;
        EXPECT_EQ (output[6], g - g * (g * g)) << "g " << g;
    }
}

TEST (AllpassFilterDelay, PassesAllFrequenciesAtUnitGain)
{
    // Energy of the whole impulse response of a whole-sample allpass is that of the impulse.
    tavrine::AllpassFilterDelay allpass;
    allpass.allpassCoefficient = 0.7f;
    prepare (allpass, 20.0, 7.0);

    double energy = 0.0;

    // With g = 0.7 and 7 samples of delay the tail shrinks by 0.7 every 7 samples, so 2000 samples
    // leave well under the 1e-6 tolerance unsummed.
    for (int i = 0; i < 2000; ++i)
    {
        const auto y = (double) allpass.process (i == 0 ? 1.0f : 0.0f);
        energy += y * y;
    }

    EXPECT_NEAR (energy, 1.0, 1.0e-6);
}
