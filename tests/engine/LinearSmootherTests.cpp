// The 30 ms parameter ramps and the dry/wet/width law of the reverbs' output stage.

#include "engine/TavrinePlateReverb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A smoother as a reverb holds it after setSampleRate, resting at `value`.
void restAt (LinearSmoother& smoother, float value, int stepsToTarget)
{
    smoother.setRampLength (stepsToTarget);
    smoother.setTarget (value);
    // The first call sets the length, so setTarget ramps from 0 toward value. This second call
    // ends that ramp at once, so the smoother rests at value.
    smoother.setRampLength (stepsToTarget);
}

// Settings reach processing at the start of a block: one sample of silence takes them.
void takeSettings (TavrinePlateReverb& reverb)
{
    float left = 0.0f, right = 0.0f;
    // Block length 1: a single silent sample per channel.
    reverb.process (&left, &right, 1);
}
} // namespace

TEST (LinearSmoother, RampsLinearlyForItsLengthThenYieldsTheTargetExactly)
{
    LinearSmoother loopGain;
    restAt (loopGain, 0.6f, 1323);
    ASSERT_EQ (loopGain.next(), 0.6f);

    loopGain.setTarget (0.9f);

    const auto step = (0.9f - 0.6f) / 1323.0f;
    EXPECT_EQ (loopGain.step, step);

    // expected adds the same float step 1323 times, so each sample matches the smoother's own
    // rounding. The checks after the loop show that it then yields the target exactly, not the
    // accumulated sum.
    auto expected = 0.6f;

    for (int i = 0; i < 1323; ++i)
    {
        expected += step;
        ASSERT_EQ (loopGain.next(), expected) << "sample " << i;
    }

    EXPECT_EQ (loopGain.next(), 0.9f);
    EXPECT_EQ (loopGain.next(), 0.9f);
}

TEST (LinearSmoother, RepeatedValueKeepsTheRampAndNewValueRestartsItFromTheCurrentValue)
{
    LinearSmoother smoother;
    restAt (smoother, 0.0f, 100);

    smoother.setTarget (1.0f);

    for (int i = 0; i < 40; ++i)
        smoother.next();

    smoother.setTarget (1.0f);
    // 40 of the 100 steps have run; setting the same target again leaves the remaining 60
    // untouched.
    EXPECT_EQ (smoother.countdown, 60);

    const auto heard = smoother.current;
    smoother.setTarget (0.5f);
    // A new target restarts a full 100-step ramp, measured from the value reached so far.
    EXPECT_EQ (smoother.countdown, 100);
    EXPECT_EQ (smoother.step, (0.5f - heard) / 100.0f);
    EXPECT_EQ (smoother.next(), heard + smoother.step);
}

TEST (LinearSmoother, IgnoresNaNAndJumpsWithoutRampLength)
{
    LinearSmoother smoother;
    smoother.setTarget (std::nanf (""));
    // The NaN target is dropped, so the smoother stays at its default of 0.
    EXPECT_EQ (smoother.next(), 0.0f);

    smoother.setTarget (0.25f);
    EXPECT_EQ (smoother.current, 0.25f);
    EXPECT_EQ (smoother.next(), 0.25f);
}

TEST (LinearSmoother, SetRampLengthEndsARampAtItsTarget)
{
    LinearSmoother smoother;
    restAt (smoother, 0.0f, 1323);
    smoother.setTarget (0.8f);
    smoother.next();

    // One step into the ramp, setting a new length snaps current to the target 0.8 and clears the
    // countdown.
    smoother.setRampLength (1440);
    EXPECT_EQ (smoother.current, 0.8f);
    EXPECT_EQ (smoother.countdown, 0);
    EXPECT_EQ (smoother.next(), 0.8f);

    // The next change ramps from what is heard, not from where the old ramp was cut.
    smoother.setTarget (0.6f);
    // The new ramp runs over 1440 steps, so its first step is -0.2 / 1440, about -0.00014 from
    // 0.8.
    EXPECT_NEAR (smoother.next(), 0.8f, 0.001f);
}

//==============================================================================
TEST (MixLaw, GainTargetsFollowMixAndWidth)
{
    struct Case
    {
        float amount, width, dry, direct, cross;
    };

    // The table fits this law: amount is clamped to 0..1, dry is 1 up to an amount of 0.5 and then
    // 2·(1 - amount), and wet is min(1, 2·amount). Wet is split as direct = wet·(1 + width)/2 and
    // cross = wet·(1 - width)/2, with width unclamped, so width 2 gives 1.5 and -0.5.
    const Case cases[] {
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 0.3f, 1.0f, 1.0f, 0.6f, 0.0f },
        { 0.5f, 1.0f, 1.0f, 1.0f, 0.0f },
        { 0.75f, 1.0f, 0.5f, 1.0f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 0.3f, 0.0f, 1.0f, 0.3f, 0.3f },
        { 0.75f, 0.0f, 0.5f, 0.5f, 0.5f },
        { -1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 2.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 1.0f, 2.0f, 0.0f, 1.5f, -0.5f },
    };

    for (const auto& c : cases)
    {
        TavrinePlateReverb reverb;
        reverb.setWidth (c.width);
        reverb.setMix (c.amount);
        takeSettings (reverb);

        // getMix returns the amount as given, -1 and 2 included; the clamp only shapes the gain
        // targets.
        EXPECT_EQ (reverb.getMix(), c.amount);
        EXPECT_FLOAT_EQ (reverb.drySmoother.target, c.dry) << "amount " << c.amount << ", width " << c.width;
        EXPECT_FLOAT_EQ (reverb.directWetSmoother.target, c.direct) << "amount " << c.amount << ", width " << c.width;
        EXPECT_FLOAT_EQ (reverb.crossWetSmoother.target, c.cross) << "amount " << c.amount << ", width " << c.width;
    }
}

TEST (MixLaw, WidthBeforeAnyMixKeepsTheStartingHalves)
{
    TavrinePlateReverb reverb;
    reverb.setWidth (0.0f);
    takeSettings (reverb);

    // These match the targets for an amount of 0.5 at width 0 in the table above.
    EXPECT_EQ (reverb.drySmoother.target, 1.0f);
    EXPECT_EQ (reverb.directWetSmoother.target, 0.5f);
    EXPECT_EQ (reverb.crossWetSmoother.target, 0.5f);
}

TEST (MixLaw, FreshReverbIsSilentUntilMixOrWidthIsSet)
{
    TavrinePlateReverb reverb;
    float left[512], right[512];

    for (int i = 0; i < 512; ++i)
    {
        left[i] = i == 0 ? 1.0f : 0.5f;
        right[i] = -0.25f;
    }

    // Before setMix or setWidth every gain path is silent, from the impulse at sample 0 through
    // the constant inputs to the end of the block.
    reverb.process (left, right, 512);

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (left[i], 0.0f) << "sample " << i;
        ASSERT_EQ (right[i], 0.0f) << "sample " << i;
    }
}

TEST (MixLaw, RampLengthsAreThirtyMillisecondsExceptWidth)
{
    struct Case
    {
        double sampleRate;
        int steps;
    };

    // Thirty milliseconds at each rate: 0.03 × 44100 = 1323, 0.03 × 8000 = 240.
    for (const auto c : { Case { 44100.0, 1323 }, Case { 48000.0, 1440 }, Case { 96000.0, 2880 }, Case { 8000.0, 240 } })
    {
        TavrinePlateReverb reverb;
        reverb.setSampleRate (c.sampleRate);

        for (const auto* smoother : { &reverb.preDelaySmoother, &reverb.decaySmoother, &reverb.dampingSmoother,
                                      &reverb.drySmoother, &reverb.directWetSmoother, &reverb.crossWetSmoother })
            EXPECT_EQ (smoother->stepsToTarget, c.steps) << c.sampleRate;

        // Width has no ramp, so a width change jumps straight to its target, as any smoother with
        // no ramp length does.
        EXPECT_EQ (reverb.widthSmoother.stepsToTarget, 0);
    }
}
