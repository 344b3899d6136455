// The sine LFO that sweeps the plates' tank allpasses.

#include "engine/Oscillator.h"

#include <gtest/gtest.h>

namespace
{
struct Lfo : tavrine::SineLFO
{
    // Sets the rate, then the frequency, then has the increment recomputed from both.
    Lfo (double newFrequency, double rate)
    {
        setSampleRate (rate);
        frequency = newFrequency;
        updateIncrement();
    }
};
} // namespace

TEST (SineLFO, IncrementIsFrequencyOverRateInSinglePrecision)
{
    EXPECT_EQ (Lfo (0.8, 44100.0).increment, (float) (0.8 / 44100.0));
    EXPECT_EQ (Lfo (0.1, 96000.0).increment, (float) (0.1 / 96000.0));
    EXPECT_EQ (Lfo (440.0, 44100.0).oscillatorSampleRate, 44100.0);
}

TEST (SineLFO, PhaseAdvancesBeforeTheOutputAndSwingsNegativeFirst)
{
    Lfo lfo (0.8, 44100.0);
    const auto first = lfo.process();

    // The phase has already moved by one increment when the first output is produced.
    EXPECT_EQ (lfo.phase, lfo.increment);
    EXPECT_EQ (first, (float) juce::dsp::FastMathApproximations::sin ((double) lfo.increment * 6.283185307179586 - 3.1415927410125732));

    // Near phase 0 the argument is near -pi, so the output starts near 0 and goes negative.
    EXPECT_NEAR (first, 0.0f, 1.0e-3f);

    auto quarter = 0.0f;

    // At 0.8 Hz and 44.1 kHz a period is 55125 samples, so 13781 outputs in all reach about a
    // quarter period.
    for (int i = 1; i < 13781; ++i)
        quarter = lfo.process();

    EXPECT_NEAR (quarter, -1.0f, 1.0e-3f);

    auto threeQuarters = 0.0f;

    // 27563 more outputs bring the total to 41344, about three quarters of a period.
    for (int i = 0; i < 27563; ++i)
        threeQuarters = lfo.process();

    EXPECT_NEAR (threeQuarters, 1.0f, 1.0e-3f);
}

TEST (SineLFO, PhaseWrapsByOneSubtraction)
{
    Lfo lfo (0.8, 44100.0);
    // One step carries the phase past 1, and a single subtraction of 1 brings it back.
    lfo.phase = 0.99999f;
    lfo.increment = 0.25f;
    lfo.process();
    EXPECT_EQ (lfo.phase, (0.99999f + 0.25f) - 1.0f);
}
