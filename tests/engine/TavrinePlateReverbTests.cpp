// One plate reverb: its lines, taps, sweep and output, and its guards against unusable input.

#include "PlateModel.h"
#include "engine/TavrinePlateReverb.h"

#include "AudioChecks.h"
#include "StereoSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using orv::test::noise;
using orv::test::runInBlocks;
using orv::test::Stereo;

// A plate whose output gains have finished ramping: fully wet at the given width.
void makeWet (TavrinePlateReverb& plate, double sampleRate, float width = 1.0f)
{
    plate.setWidth (width);
    plate.setMix (1.0f);
    plate.setSampleRate (sampleRate);
}

// Returns the index of the first sample that is nonzero on either channel, or -1 when every sample
// is zero.
int firstNonZero (const Stereo& s)
{
    for (size_t i = 0; i < s.left.size(); ++i)
        if (s.left[i] != 0.0f || s.right[i] != 0.0f)
            return (int) i;

    return -1;
}

// A unit impulse on the left channel only, so a mono sum sees 0.5.
Stereo impulse (int numSamples)
{
    Stereo s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    s.left[0] = 1.0f;
    return s;
}
} // namespace

//==============================================================================
TEST (TavrinePlateReverb, SizesEveryLineForTheRateFromItsCountAt88k2)
{
    TavrinePlateReverb plate;
    // These sizes match a rate of 44.1 kHz: each is the count's length in samples, truncated, plus
    // 10. So 6241 gives (int) 3120.5 + 10 = 3130, and the swept 1343, with its 30 ms of room,
    // gives (int) (671.5 + 1323) + 10 = 2004.
    const int expected[] { 3130, 2330, 3304, 2762, 115, 89, 290, 215, 1975, 1342, 2004, 1830 };

    for (int i = 0; i < TavrinePlateReverb::numLines; ++i)
        EXPECT_EQ (plate.getLine (i).bufferSize, expected[i]) << "line " << i;

    // Half a second of samples plus 10.
    EXPECT_EQ (plate.preDelayLine.bufferSize, 22060);
    EXPECT_EQ (plate.lengthsMs[0], 6241 / 88.2);
    EXPECT_EQ (plate.baseExcursion, 24 / 88.2);

    // The swept allpasses make room for the depth set before the rate.
    plate.setModulationDepth (2.0);
    plate.setSampleRate (48000.0);
    // With depth 2 at 48 kHz, (1343 / 88.2 + 32) ms is about 2266.9 samples, so the expected size
    // is 2276.
    EXPECT_EQ (plate.modulatedAllpass1.bufferSize, (int) ((1343 / 88.2 + 30.0 + 2.0) * 0.001 * 48000.0) + 10);
    EXPECT_EQ (plate.modulatedAllpass1.delayMs, 1343 / 88.2 + 2.0);
    EXPECT_EQ (plate.tankDelay1.bufferSize, (int) (6241 / 88.2 * 0.001 * 48000.0) + 10);
    // 24000 samples plus 10.
    EXPECT_EQ (plate.preDelayLine.bufferSize, 24010);
    EXPECT_EQ (plate.lfo.increment, (float) (0.8 / 48000.0));
}

TEST (TavrinePlateReverb, TapsSitOnTheirCountsAt88k2AndOnExactHalvesAt44k1)
{
    TavrinePlateReverb plate;
    // At 88.2 kHz a count is its own sample position, with no fraction.
    plate.setSampleRate (88200.0);

    for (int t = 0; t < TavrinePlateReverb::numTaps; ++t)
    {
        const auto [whole, fraction] = plate.getTapPosition (t);
        EXPECT_EQ (whole, TavrinePlateReverb::tapTable[(size_t) t].count) << "tap " << t;
        EXPECT_EQ (fraction, 0.0f) << "tap " << t;
    }

    // At half the reference rate an even count is a whole number of samples and an odd one
    // lies exactly half-way; rounding at every step would leave a few ulps on several of them.
    struct Case { int tap; int whole; float fraction; };
    // At 44.1 kHz each whole value is half the tap's count, rounded down, and odd counts leave
    // exactly 0.5 over.
    const Case cases[] { { 0, 197, 0.0f }, { 1, 2200, 0.5f }, { 2, 1477, 0.0f }, { 5, 1415, 0.5f },
                         { 10, 89, 0.5f }, { 12, 908, 0.5f } };
    plate.setSampleRate (44100.0);

    for (const auto& c : cases)
    {
        const auto [whole, fraction] = plate.getTapPosition (c.tap);
        EXPECT_EQ (whole, c.whole) << "tap " << c.tap;
        EXPECT_EQ (fraction, c.fraction) << "tap " << c.tap;
    }
}

TEST (TavrinePlateReverb, MatchesTheLiteralModelBitForBit)
{
    struct Case
    {
        orv::test::PlateModel::Settings settings;
        int blockPattern;
    };

    // Squares the damping value, so the model holds the coefficient the plate is expected to form
    // from it.
    auto settings = [] (double rate, float preDelay, float input, float dampingValue, float loop, float mix, float width,
                        double depth, float lfoRate, float level)
    {
        return orv::test::PlateModel::Settings { rate, preDelay, input, dampingValue * dampingValue, loop, mix, width, depth, lfoRate, level };
    };

    const Case cases[] {
        { settings (44100.0, 0.0f, 0.99f, 0.8f, 0.6f, 1.0f, 1.0f, 0.0, 0.8f, 0.6f), 0 },
        { settings (48000.0, 10.0f, 0.5f, 0.4f, 0.9f, 0.3f, 0.5f, 2.001, 0.8f, 0.8f), 1 },
        { settings (96000.0, 123.4f, 0.2f, 0.6f, 0.95f, 0.75f, 0.0f, 0.5, 0.1f, 0.6f), 2 },
        { settings (8000.0, 3.3f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0, 0.5f, 0.6f), 1 },
    };

    for (const auto& c : cases)
    {
        const auto& s = c.settings;
        TavrinePlateReverb plate;
        // The depth is set before the rate so that the swept lines are sized for it, as the
        // model's are; the LFO rate and the output level are written as fields before the rate.
        plate.setModulationDepth (s.depthMs);
        plate.lfoRate = s.lfoRate;
        plate.outputLevel = s.outputLevel;
        plate.setSampleRate (s.sampleRate);
        plate.setPreDelay (s.preDelayMs);
        // The high cut receives the model's input coefficient as it stands.
        plate.setHighCut (s.inputCoefficient);

        // The plate squares what setDamping gets, which the square root does not always undo.
        const auto dampingValue = std::sqrt (s.dampingCoefficient);
        plate.setDamping (dampingValue);
        plate.setDecayTime (s.loopGain);
        plate.setWidth (s.width);
        plate.setMix (s.mix);

        orv::test::PlateModel model (s);
        // The model takes the square of the same root, so both sides hold the identical float.
        model.setDampingCoefficient (dampingValue * dampingValue);

        // One and a half seconds, for example 66150 samples at 44.1 kHz, with the change at sample
        // 33075.
        const auto length = (int) s.sampleRate * 3 / 2;
        auto expected = noise (length, 7);
        auto actual = expected;
        const auto change = length / 2;

        // Halfway, new settings arrive between two blocks, as a host would send them.
        model.process (expected.left.data(), expected.right.data(), change);
        model.setLoopGain (0.5f);
        model.setMixAndWidth (0.4f, s.width);
        model.setInputCoefficient (0.7f);
        model.setPreDelay (7.0f);
        model.setDepth (s.depthMs + 1.0);
        model.process (expected.left.data() + change, expected.right.data() + change, length - change);

        // The second pattern's uneven lengths put block boundaries at many different offsets.
        const std::initializer_list<int> patterns[] { { 4096 }, { 1, 37, 512, 100 }, { 64 } };
        // Stops exactly at change, so the setters below fall between the same two samples as the
        // model's do.
        runInBlocks (plate, actual, patterns[c.blockPattern], 0, change);
        plate.setDecayTime (0.5f);
        // Only setMix is called here, while the model is given the unchanged width back along with
        // the new mix.
        plate.setMix (0.4f);
        plate.setHighCut (0.7f);
        plate.setPreDelay (7.0f);
        plate.setModulationDepth (s.depthMs + 1.0);
        runInBlocks (plate, actual, patterns[c.blockPattern], change);

        SCOPED_TRACE ("sample rate " + std::to_string (s.sampleRate));
        // Guards against a silent result, which would match trivially.
        ASSERT_GT (orv::test::rms (expected.left.data(), length), 0.01);
        EXPECT_TRUE (orv::test::bitIdentical (expected.left.data(), actual.left.data(), length));
        EXPECT_TRUE (orv::test::bitIdentical (expected.right.data(), actual.right.data(), length));
    }
}

TEST (TavrinePlateReverb, FirstWetSampleArrives196SamplesAfterTheImpulse)
{
    struct Case
    {
        float preDelayMs;
        int firstWet;
    };

    // The tankDelay1 tap 394 comes first, one sample earlier than 394 / 88.2 ms; the pre-delay
    // adds its own length.
    for (const auto c : { Case { 0.0f, 196 }, Case { 10.0f, 196 + 441 }, Case { 500.0f, 196 + 22050 } })
    {
        TavrinePlateReverb plate;
        makeWet (plate, 44100.0);
        plate.setDecayTime (0.6f);
        // 10 ms is 441 samples at 44.1 kHz and 500 ms is 22050; the 23000-sample impulse buffer
        // holds the latest arrival, at 22246.
        plate.setPreDelay (c.preDelayMs);

        auto signal = impulse (23000);
        plate.process (signal.left.data(), signal.right.data(), (int) signal.left.size());
        EXPECT_EQ (firstNonZero (signal), c.firstWet) << "pre-delay " << c.preDelayMs;
    }
}

TEST (TavrinePlateReverb, OppositeChannelsCancelSoOnlyTheDryPathIsHeard)
{
    TavrinePlateReverb plate;
    plate.setMix (0.5f);
    plate.setSampleRate (44100.0);
    plate.setDecayTime (0.9f);

    auto signal = noise (20000, 3);
    // The right channel becomes the exact negation of the left, so the two sum to zero in every
    // sample. The test therefore expects the wet part to add exactly nothing, and the dry gain at
    // mix 0.5 to be exactly 1.
    signal.right = signal.left;

    for (auto& sample : signal.right)
        sample = -sample;

    const auto input = signal;
    plate.process (signal.left.data(), signal.right.data(), 20000);

    EXPECT_TRUE (orv::test::bitIdentical (input.left.data(), signal.left.data(), 20000));
    EXPECT_TRUE (orv::test::bitIdentical (input.right.data(), signal.right.data(), 20000));
}

TEST (TavrinePlateReverb, EmptyBlockChangesNothing)
{
    // Two plates are set up alike. One gets a zero-length block between its two halves, which must
    // leave its ramps, LFO and lines as if the call had never been made.
    TavrinePlateReverb plain, interrupted;

    for (auto* plate : { &plain, &interrupted })
    {
        makeWet (*plate, 48000.0);
        plate->setDecayTime (0.8f);
    }

    auto a = noise (4000, 5);
    auto b = a;
    plain.process (a.left.data(), a.right.data(), 4000);
    interrupted.process (b.left.data(), b.right.data(), 2000);
    interrupted.process (b.left.data() + 2000, b.right.data() + 2000, 0);
    interrupted.process (b.left.data() + 2000, b.right.data() + 2000, 2000);

    EXPECT_TRUE (orv::test::bitIdentical (a.left.data(), b.left.data(), 4000));
}

TEST (TavrinePlateReverb, SweepLengthensBothAllpassesOnlyWhileTheLfoIsPositive)
{
    TavrinePlateReverb plate;
    makeWet (plate, 44100.0);

    // Base lengths of the two swept allpasses in samples at 44.1 kHz, 671.5 and 497.5.
    const auto base1 = 1343 / 88.2 * 0.001 * 44100.0;
    const auto base2 = 995 / 88.2 * 0.001 * 44100.0;
    // One LFO period at 0.8 Hz: 55125 samples.
    const auto period = (int) (44100.0 / 0.8);
    auto longest = 0.0;
    int lengthened = 0;
    float left = 0.0f, right = 0.0f;

    for (int i = 0; i < period; ++i)
    {
        plate.process (&left, &right, 1);
        // How far the first swept line sits past its base after this sample; the second line must
        // match it.
        const auto excursion = plate.modulatedAllpass1.delaySamples - base1;
        const auto lfoValue = tavrine::SineLFO::valueAt (plate.lfo.phase, plate.lfo.twoPi);

        ASSERT_NEAR (plate.modulatedAllpass2.delaySamples - base2, excursion, 1.0e-9);
        // A line is lengthened exactly while the LFO, read at its current phase, is positive, and
        // it is never shortened.
        ASSERT_EQ (excursion > 0.0, lfoValue > 0.0f) << "sample " << i;
        ASSERT_GE (excursion, 0.0);

        lengthened += excursion > 0.0 ? 1 : 0;
        longest = std::max (longest, excursion);
    }

    // About half the period, within 1 %.
    EXPECT_NEAR (lengthened, period / 2, period / 100);

    // 24 samples at 88.2 kHz: 12 at 44.1 kHz.
    EXPECT_NEAR (longest, 12.0, 0.01);
}

TEST (TavrinePlateReverb, ResetClearsTheTankButKeepsItsLastOutput)
{
    TavrinePlateReverb plate;
    makeWet (plate, 44100.0);
    plate.setDecayTime (0.9f);

    auto signal = noise (44100, 9);
    plate.process (signal.left.data(), signal.right.data(), 44100);
    // reset must keep this last loop output while it clears buffers, write positions, the LFO
    // phase and the filter states.
    const auto feedback = plate.tankFeedback;
    ASSERT_NE (feedback, 0.0f);

    plate.reset();
    EXPECT_EQ (plate.tankFeedback, feedback);
    EXPECT_EQ (plate.tankDelay1.writeIndex, 0);
    EXPECT_EQ (plate.lfo.phase, 0.0f);
    EXPECT_EQ (plate.inputFilter.state, 0.0f);

    for (int i = 0; i < plate.tankDelay4.bufferSize; ++i)
        ASSERT_EQ (plate.tankDelay4.buffer[i], 0.0f);
}

//==============================================================================
TEST (TavrinePlateReverb, SettingsBeyondTheLinesAreClampedIntoThem)
{
    TavrinePlateReverb plate;
    makeWet (plate, 44100.0);
    float left = 0.0f, right = 0.0f;

    struct Case
    {
        float requested;
        double applied;
    };

    // Requests above 500 ms, infinity and NaN all land on 500; requests below 0 land on 0.
    for (const auto c : { Case { 800.0f, 500.0 }, Case { -5.0f, 0.0 }, Case { std::numeric_limits<float>::infinity(), 500.0 },
                          Case { std::nanf (""), 500.0 }, Case { 250.0f, 250.0 } })
    {
        plate.setPreDelay (c.requested);
        // Checked after one sample, by which time the request has reached the line.
        plate.process (&left, &right, 1);
        EXPECT_EQ (plate.preDelayLine.delayMs, c.applied) << "pre-delay " << c.requested;
    }

    struct CoefficientCase
    {
        float highCut, inputCoefficient, damping, dampingCoefficient;
    };

    // The high cut is clamped to 0..1. Damping is squared and then clamped, so 1.2 and -1.001 both
    // give 1, and 0.5 gives 0.25.
    for (const auto c : { CoefficientCase { 1.5f, 1.0f, 1.2f, 1.0f }, CoefficientCase { -0.5f, 0.0f, -1.001f, 1.0f },
                          CoefficientCase { 0.3f, 0.3f, 0.5f, 0.25f } })
    {
        plate.setHighCut (c.highCut);
        plate.setDamping (c.damping);
        plate.process (&left, &right, 1);
        EXPECT_EQ (plate.inputFilter.coefficient, c.inputCoefficient);
        EXPECT_EQ (plate.dampingFilter1.coefficient, c.dampingCoefficient);
        EXPECT_EQ (plate.dampingFilter2.coefficient, c.dampingCoefficient);
    }
}

TEST (TavrinePlateReverb, ModulationDepthBeyondTheSweepRoomIsClampedIntoTheLines)
{
    for (const auto depth : { 1000.0, -1000.0, 1.0e9 })
    {
        TavrinePlateReverb plate;
        plate.setModulationDepth (depth);
        // makeWet sets the rate after the extreme depth, and the check below expects at most 100
        // ms of depth to be sized for: (15.23 + 130) ms at 44.1 kHz, plus 10.
        makeWet (plate, 44100.0);
        plate.setDecayTime (0.9f);

        // Sized for at most the largest depth it takes; then the depth grows past any room.
        EXPECT_LE (plate.modulatedAllpass1.bufferSize, (int) ((1343 / 88.2 + 30.0 + 100.0) * 44.1) + 10);
        // Ten times the depth, far past the room the lines were given.
        plate.setModulationDepth (depth * 10.0);

        auto signal = noise ((int) (44100 / 0.8), 11);
        auto longest = -std::numeric_limits<double>::infinity();

        for (size_t i = 0; i < signal.left.size(); ++i)
        {
            plate.process (&signal.left[i], &signal.right[i], 1);

            // The distance of each swept delay from its buffer's end, in samples; the worst case
            // must stay at least 9 samples inside.
            for (const auto* line : { &plate.modulatedAllpass1, &plate.modulatedAllpass2 })
                longest = std::max (longest, line->delaySamples - line->bufferSize);
        }

        EXPECT_LE (longest, -9.0) << "depth " << depth;
        EXPECT_TRUE (orv::test::allFiniteAndNormal (signal.left.data(), (int) signal.left.size()));
    }
}

TEST (TavrinePlateReverb, NonFiniteInputEntersTheTankAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    TavrinePlateReverb poisoned, clean;

    for (auto* plate : { &poisoned, &clean })
    {
        makeWet (*plate, 44100.0);
        plate->setDecayTime (0.8f);
    }

    auto a = noise (44100, 13);
    // NaN and infinities placed on the left channel at four indexes.
    const std::pair<int, float> bad[] { { 100, nan }, { 101, inf }, { 5000, -inf }, { 7000, nan } };

    for (auto [index, value] : bad)
        a.left[(size_t) index] = value;

    // 3.0e38 is finite, but the two channels together exceed the largest float.
    a.right[6000] = 3.0e38f;
    a.left[6000] = 3.0e38f;

    auto b = a;

    // The clean copy carries silence wherever the poisoned one holds a bad or oversized sample.
    for (auto index : { 100, 101, 5000, 6000, 7000 })
        b.left[(size_t) index] = b.right[(size_t) index] = 0.0f;

    poisoned.process (a.left.data(), a.right.data(), 44100);
    clean.process (b.left.data(), b.right.data(), 44100);

    // Fully wet: the dry path (gain 0) turns a non-finite sample into NaN at its own index only.
    for (auto index : { 100, 101, 5000, 6000, 7000 })
        a.left[(size_t) index] = a.right[(size_t) index] = b.left[(size_t) index] = b.right[(size_t) index] = 0.0f;

    EXPECT_TRUE (orv::test::bitIdentical (b.left.data(), a.left.data(), 44100));
    EXPECT_TRUE (orv::test::bitIdentical (b.right.data(), a.right.data(), 44100));
    // The tail near the end must still be audible, so the equality is not just two silent outputs.
    EXPECT_GT (orv::test::rms (a.left.data() + 40000, 4100), 0.001);
}
