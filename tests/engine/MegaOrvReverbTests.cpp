// The four-plate reverb: its fan-out to the plates, its signal flow, and the sound behaviour at
// the edges (long blocks, rate changes, extreme settings, non-finite input, a control thread).

#include "engine/MegaOrvReverb.h"

#include "AudioChecks.h"
#include "StereoSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using orv::test::noise;
using orv::test::runInBlocks;
using orv::test::Stereo;

// Plain settings record with one field per reverb setter; apply() hands each field to its setter.
// Its defaults are the baseline most cases start from, so changing one moves expected values
// asserted below, such as the 11 ms plate 3 pre-delay and the 0.2 early size.
struct Settings
{
    float preDelay = 10.0f, size = 0.6f, bandwidth = 12000.0f, damping = 9500.0f, width = 1.0f, mix = 0.3f;
    // Kept as double because setModulationDepth takes a double, so a value passes to both the
    // reverb and the model without a float rounding step.
    double modulation = 0.0;
    float earlySize = 0.2f, earlyLevel = 0.1f;
};

// In the order the processor's bindings run.
void apply (MegaOrvReverb& reverb, const Settings& s)
{
    // No setSampleRate call here, so each caller chooses whether settings arrive before or after
    // the rate; both orders are exercised below.
    reverb.setPreDelay (s.preDelay);
    reverb.setDecayTime (s.size);
    reverb.setHighCut (s.bandwidth);
    reverb.setDamping (s.damping);
    reverb.setWidth (s.width);
    reverb.setMix (s.mix);
    reverb.setModulationDepth (s.modulation);
    reverb.setEarlySize (s.earlySize);
    reverb.setEarlyLevel (s.earlyLevel);
}

// Settings reach processing at the start of a block: one sample of silence takes them.
void takeSettings (MegaOrvReverb& reverb)
{
    // A block of one zero sample on each channel is enough to pull pending settings into the
    // plates without feeding them any signal.
    float left = 0.0f, right = 0.0f;
    reverb.process (&left, &right, 1);
}

float coefficientFor (float hertz, double sampleRate)
{
    // Maps a frequency to 1 - hz / (rate / 2), worked in double and rounded to float once. For
    // example, 12000 Hz at 44100 gives 1 - 12000/22050 ≈ 0.456; Nyquist gives 0, 0 Hz gives 1, and
    // frequencies above Nyquist go negative. Exact comparisons below must build their expected
    // values through this same path.
    return (float) (hertz / (sampleRate * -0.5) + 1.0);
}

//==============================================================================
// The four-plate signal flow written out step by step: JUCE's ladders and four plates, each
// plate given its share of the settings by formulas typed here.
class MegaModel
{
public:
    // Settings are configured before the plates get their rate, the same order the cases use on
    // the reverb: apply, then setSampleRate.
    MegaModel (const Settings& s, double rate) : sampleRate (rate)
    {
        configure (s);

        // Plates are always visited in the order 1, 3, 4, 2, the same order used for the plate
        // columns in the fan-out cases.
        for (auto* plate : { &plate1, &plate3, &plate4, &plate2 })
            plate->setSampleRate (rate);

        // Plate 2 is the only plate whose level is set here, which matches the 0.8 the reverb's
        // plate 2 is expected to have at construction.
        plate2.outputLevel = 0.8f;

        // Holds a reference to a member filter, so the copies made by the initializer list below
        // still configure the model's own ladders.
        struct Ladder
        {
            juce::dsp::LadderFilter<float>& filter;
            juce::dsp::LadderFilterMode mode;
            float drive, cutoff;
        };

        // Prepared at 44.1 kHz on construction, then at the rate: a ladder's first prepare
        // leaves its cutoff gliding from JUCE's default, a later one does not.
        for (const auto preparedRate : { 44100.0, rate })
        {
            // The input gets a 100 Hz high-pass and a 19 kHz low-pass, and the summed wet signal a
            // 300 Hz high-pass. Each ladder has zero resonance and its own drive.
            for (const auto& l : { Ladder { inputLowCut, juce::dsp::LadderFilterMode::HPF12, 2.0f, 100.0f },
                                   Ladder { outputLowCut, juce::dsp::LadderFilterMode::HPF12, 3.0f, 300.0f },
                                   Ladder { inputHighCut, juce::dsp::LadderFilterMode::LPF12, 3.0f, 19000.0f } })
            {
                // The spec gives the preparing rate, a 4096-sample maximum block and two channels.
                l.filter.prepare ({ preparedRate, 4096, 2 });
                l.filter.setMode (l.mode);
                l.filter.setDrive (l.drive);
                l.filter.setCutoffFrequencyHz (l.cutoff);
                l.filter.setResonance (0.0f);
            }
        }

        // Ramps last 30 ms rounded down: 1440 samples at 48 kHz and 1323 at 44.1 kHz. The 1440 is
        // also the step size checked in the rate-change case.
        for (auto* smoother : { &dry, &direct, &cross })
            smoother->setRampLength ((int) std::floor (0.03 * rate));
    }

    // Can be called again between process calls to model a settings change. It rewrites every
    // plate setting and every ramp target from the full Settings, so it never depends on which
    // setting changed.
    void configure (const Settings& s)
    {
        // Plates 3 and 4 are capped at 0.95, and plate 4 opens 1.2 times further. At 44.1 kHz, 12
        // kHz gives c ≈ 0.456, so plate 4 gets ≈ 0.547. 1 kHz gives c ≈ 0.955, so both capped
        // plates get 0.95.
        const auto c = coefficientFor (s.bandwidth, sampleRate);
        plate1.setHighCut (c);
        plate3.setHighCut (std::min (c, 0.95f));
        plate4.setHighCut (std::min (1.2f * c, 0.95f));
        plate2.setHighCut (c);

        // Only plate 3 is offset, by 0.001. The plates square this value into their damping
        // filters, which is why the checks below expect d * d.
        const auto d = coefficientFor (s.damping, sampleRate);
        plate1.setDamping (d);
        plate3.setDamping (d + 0.001f);
        plate4.setDamping (d);
        plate2.setDamping (d);

        // Plate 1 runs 2 ms early, floored at 0, and plate 3 runs 1 ms late, capped at 300. So 1
        // ms gives 0, 2, 1 and 1 ms for plates 1, 3, 4, 2, and 300 ms gives 298, 300, 300 and 300
        // ms.
        plate1.setPreDelay (std::max (0.0f, s.preDelay - 2.0f));
        plate3.setPreDelay (std::min (s.preDelay + 1.0f, 300.0f));
        plate4.setPreDelay (std::min (s.preDelay, 300.0f));
        plate2.setPreDelay (s.preDelay);

        // Plate 1 decays by the early size and never by size. Plate 4 decays 1.2 times longer,
        // capped at 0.95: size 0.5 gives 0.6, and size 0.9 gives 0.95.
        plate1.setDecayTime (s.earlySize);
        plate3.setDecayTime (s.size);
        plate4.setDecayTime (std::min (1.2f * s.size, 0.95f));
        plate2.setDecayTime (s.size);

        // Plate 1 keeps a fixed width of 0.5, and plate 3 gets half the requested width.
        plate1.setWidth (0.5f);
        plate3.setWidth (0.5f * s.width);
        plate4.setWidth (s.width);
        plate2.setWidth (s.width);

        // With mix 1 the plates return only their wet signal; dry and wet are blended afterwards
        // by this model's own three ramps.
        for (auto* plate : { &plate1, &plate3, &plate4, &plate2 })
            plate->setMix (1.0f);

        // LFO rates are assigned directly rather than through a setter. Plate 3's rate is never
        // assigned here, and plates 1 and 4 get fixed depths that ignore the modulation setting.
        plate1.lfoRate = 0.1f;
        plate1.setModulationDepth (0.5);
        plate3.setModulationDepth (s.modulation);
        plate4.lfoRate = 0.5f;
        plate4.setModulationDepth (0.5);
        plate2.lfoRate = 0.8f;
        plate2.setModulationDepth (s.modulation + 0.0010000000474974513);

        earlyLevel = s.earlyLevel;
        // Mix is clamped to 0..1 before the gains are derived. Mix 0.3 with width 1 gives dry 1,
        // direct 0.6 and cross 0. Mix 0.8 with width 0.3 gives dry 0.4, direct 0.65 and cross
        // 0.35.
        const auto m = std::clamp (s.mix, 0.0f, 1.0f);
        dry.setTarget (2.0f * std::min (1.0f - m, 0.5f));
        direct.setTarget ((1.0f + s.width) * std::min (m, 0.5f));
        cross.setTarget ((1.0f - s.width) * std::min (m, 0.5f));
    }

    void process (float* left, float* right, int n)
    {
        // Works on copies so that left and right still hold the untouched dry input for the final
        // blend.
        std::vector<float> wl (left, left + n), wr (right, right + n);
        float* channels[] { wl.data(), wr.data() };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
        // Both filters run in place on wl and wr through the same block view, high-pass first and
        // then low-pass.
        inputLowCut.process (juce::dsp::ProcessContextReplacing<float> (block));
        inputHighCut.process (juce::dsp::ProcessContextReplacing<float> (block));

        std::vector<float> el (n), er (n);

        for (int i = 0; i < n; ++i)
        {
            // The early feed is the filtered input scaled by earlyLevel. A level of 0 sends only
            // zeros to plates 1 and 3.
            el[(size_t) i] = earlyLevel * wl[(size_t) i];
            er[(size_t) i] = earlyLevel * wr[(size_t) i];
        }

        auto p4l = wl, p4r = wr, p2l = wl, p2r = wr;
        // Plates 1 and 3 run in series on the same el/er buffers, so plate 3 hears plate 1's
        // output. Plates 4 and 2 each take their own copy of the filtered input, so they run in
        // parallel.
        plate1.process (el.data(), er.data(), n);
        plate3.process (el.data(), er.data(), n);
        plate4.process (p4l.data(), p4r.data(), n);
        plate2.process (p2l.data(), p2r.data(), n);

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // The grouping fixes the order of the float additions. The bit-for-bit comparisons
            // depend on the reverb adding in the same order.
            wl[i] = 0.25f * (p2l[i] + (p4l[i] + el[i]));
            wr[i] = 0.25f * (p2r[i] + (p4r[i] + er[i]));
        }

        // The block still views wl and wr, which now hold the wet sum, so only the wet signal is
        // high-passed.
        outputLowCut.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // Each ramp advances once per sample and is shared by both channels. The cross gain
            // swaps channels, so width 1 (cross 0) keeps them apart.
            const auto d = dry.next(), a = direct.next(), b = cross.next();
            const auto l = left[i], r = right[i];
            // The dry gain scales the unfiltered input saved before any filtering.
            left[i] = l * d + a * wl[i] + b * wr[i];
            right[i] = r * d + a * wr[i] + b * wl[i];
        }
    }

private:
    // Kept so that configure can convert frequencies at the rate the model was built with.
    double sampleRate;
    juce::dsp::LadderFilter<float> inputLowCut, outputLowCut, inputHighCut;
    TavrinePlateReverb plate1, plate2, plate3, plate4;
    LinearSmoother dry, direct, cross;
    // Overwritten by configure in the constructor before any processing reads it.
    float earlyLevel = 0.5f;
};
} // namespace

//==============================================================================
TEST (MegaOrvReverb, MatchesTheStepByStepSignalFlowBitForBit)
{
    // One rate, the settings applied before the first sample, and the settings switched to halfway
    // through.
    struct Case
    {
        double sampleRate;
        Settings settings, changed;
    };

    // Every field differs from the defaults, and the early level goes above 1.
    Settings wide;
    wide.preDelay = 1.5f;
    wide.size = 0.9f;
    wide.bandwidth = 3000.0f;
    wide.damping = 2000.0f;
    wide.width = 0.3f;
    wide.mix = 0.8f;
    wide.modulation = 2.0;
    wide.earlySize = 0.5f;
    wide.earlyLevel = 1.5f;

    // The two cases run in opposite directions at different rates, so each setting both rises and
    // falls across them.
    for (const auto& c : { Case { 44100.0, Settings {}, wide }, Case { 48000.0, wide, Settings {} } })
    {
        auto reverb = std::make_unique<MegaOrvReverb>();
        apply (*reverb, c.settings);
        reverb->setSampleRate (c.sampleRate);
        MegaModel model (c.settings, c.sampleRate);

        auto expected = noise ((int) c.sampleRate, 21);
        auto actual = expected;
        // The model takes each half in a single call while the reverb takes it in blocks of the
        // listed sizes. A match therefore also shows the output does not depend on block length.
        const auto change = expected.size() / 2;

        model.process (expected.left.data(), expected.right.data(), change);
        runInBlocks (*reverb, actual, { 512, 3, 4096 }, 0, change);

        // Settings change between blocks; their depths and LFO rates wait for the next rate change.
        apply (*reverb, c.changed);
        model.configure (c.changed);
        model.process (expected.left.data() + change, expected.right.data() + change, expected.size() - change);
        runInBlocks (*reverb, actual, { 512, 3, 4096 }, change);

        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate));
        EXPECT_TRUE (orv::test::bitIdentical (expected.left.data(), actual.left.data(), expected.size()));
        EXPECT_TRUE (orv::test::bitIdentical (expected.right.data(), actual.right.data(), expected.size()));
    }
}

// The mix pairs are chosen from the gain formulas: with mix at 0.5 or more the wet gains stay at
// their 0.5 cap, and with mix at 0.5 or less the dry gain stays at its cap of 1.
TEST (MegaOrvReverb, EachSettingChangedAloneIsHeardFromTheNextBlock)
{
    // One setter call and nothing else between two blocks: a change that reached processing
    // only along with another one (a width waiting for the next mix) would hide behind a test
    // that changes everything at once. Mix 0.6 to 0.9 moves only the dry gain, 0.2 to 0.4 only
    // the wet gains; each must ramp over its 30 ms.
    struct Case
    {
        const char* name;
        // Adjusts the defaults before both the reverb and the model are built, so each case begins
        // from its own mix.
        std::function<void (Settings&)> start;
        // Calls one setter on the reverb and writes the same value into the Settings, which the
        // model then takes in full.
        std::function<void (MegaOrvReverb&, Settings&)> change;
    };

    const Case cases[] {
        { "width", [] (Settings&) {}, [] (auto& r, auto& s) { r.setWidth (s.width = 0.3f); } },
        { "mix 0.6 to 0.9", [] (Settings& s) { s.mix = 0.6f; }, [] (auto& r, auto& s) { r.setMix (s.mix = 0.9f); } },
        { "mix 0.9 to 0.6", [] (Settings& s) { s.mix = 0.9f; }, [] (auto& r, auto& s) { r.setMix (s.mix = 0.6f); } },
        { "mix 0.2 to 0.4", [] (Settings& s) { s.mix = 0.2f; }, [] (auto& r, auto& s) { r.setMix (s.mix = 0.4f); } },
        { "size", [] (Settings&) {}, [] (auto& r, auto& s) { r.setDecayTime (s.size = 0.9f); } },
        { "bandwidth", [] (Settings&) {}, [] (auto& r, auto& s) { r.setHighCut (s.bandwidth = 3000.0f); } },
        { "damping", [] (Settings&) {}, [] (auto& r, auto& s) { r.setDamping (s.damping = 2000.0f); } },
        { "pre-delay", [] (Settings&) {}, [] (auto& r, auto& s) { r.setPreDelay (s.preDelay = 40.0f); } },
        { "modulation", [] (Settings&) {}, [] (auto& r, auto& s) { r.setModulationDepth (s.modulation = 1.5); } },
        { "early size", [] (Settings&) {}, [] (auto& r, auto& s) { r.setEarlySize (s.earlySize = 0.45f); } },
        { "early level", [] (Settings&) {}, [] (auto& r, auto& s) { r.setEarlyLevel (s.earlyLevel = 1.2f); } },
    };

    // At this rate each ramp spans 1440 samples, more than five 256-sample blocks, so the
    // comparison covers the ramp in progress.
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        Settings settings;
        c.start (settings);

        auto reverb = std::make_unique<MegaOrvReverb>();
        apply (*reverb, settings);
        reverb->setSampleRate (rate);
        MegaModel model (settings, rate);

        auto expected = noise ((int) rate, 22);
        auto actual = expected;
        const auto change = expected.size() / 2;

        model.process (expected.left.data(), expected.right.data(), change);
        runInBlocks (*reverb, actual, { 256 }, 0, change);

        // Only this one setter reaches the reverb. The model is reconfigured from every setting,
        // so any value the reverb fails to pass on shows up as a mismatch.
        c.change (*reverb, settings);
        model.configure (settings);
        model.process (expected.left.data() + change, expected.right.data() + change, expected.size() - change);
        runInBlocks (*reverb, actual, { 256 }, change);

        SCOPED_TRACE (c.name);
        EXPECT_TRUE (orv::test::bitIdentical (expected.left.data(), actual.left.data(), expected.size()));
        EXPECT_TRUE (orv::test::bitIdentical (expected.right.data(), actual.right.data(), expected.size()));
    }
}

TEST (MegaOrvReverb, FansEachSettingOutToThePlates)
{
    MegaOrvReverb reverb;
    auto& p = reverb;
    // Ordered as plates 1, 3, 4, 2 to line up with the expected columns in each case.
    TavrinePlateReverb* const plates[] { &p.plate1, &p.plate3, &p.plate4, &p.plate2 };

    const auto c12k = coefficientFor (12000.0f, 44100.0);
    const auto c1k = coefficientFor (1000.0f, 44100.0);
    const auto c9k5 = coefficientFor (9500.0f, 44100.0);
    // Pins the float rounding of the formula so that the exact plate comparisons below rest on it.
    ASSERT_EQ (c12k, (float) (1.0 - 12000.0 / 22050.0));

    struct Case
    {
        const char* setting;
        std::function<void()> set;
        std::function<double (TavrinePlateReverb&)> read;
        double plate1, plate3, plate4, plate2;
    };

    // The cases run in order on one reverb and the state carries over. Size 0.5 is still in place
    // when early size is set, width 0.4 when mix is set, and mix 0.3 when width changes. Plate 1
    // reads a decay target of 0 until early size is set, since size never reaches it. With width
    // 0.4, plate 3's direct gain is 0.5 × (1 + 0.2) = 0.6.
    const Case cases[] {
        { "high cut 12 kHz", [&] { p.setHighCut (12000.0f); }, [] (auto& q) { return q.inputFilter.coefficient; },
          c12k, c12k, 1.2f * c12k, c12k },
        { "high cut 1 kHz", [&] { p.setHighCut (1000.0f); }, [] (auto& q) { return q.inputFilter.coefficient; },
          c1k, 0.95f, 0.95f, c1k },
        { "damping 9.5 kHz", [&] { p.setDamping (9500.0f); }, [] (auto& q) { return q.dampingFilter1.coefficient; },
          c9k5 * c9k5, (c9k5 + 0.001f) * (c9k5 + 0.001f), c9k5 * c9k5, c9k5 * c9k5 },
        { "size 0.9", [&] { p.setDecayTime (0.9f); }, [] (auto& q) { return q.decaySmoother.target; },
          0.0, 0.9f, 0.95f, 0.9f },
        { "size 0.5", [&] { p.setDecayTime (0.5f); }, [] (auto& q) { return q.decaySmoother.target; },
          0.0, 0.5f, 1.2f * 0.5f, 0.5f },
        { "early size", [&] { p.setEarlySize (0.3f); }, [] (auto& q) { return q.decaySmoother.target; },
          0.3f, 0.5f, 1.2f * 0.5f, 0.5f },
        { "pre-delay 1 ms", [&] { p.setPreDelay (1.0f); }, [] (auto& q) { return q.preDelayLine.delayMs; },
          0.0, 2.0, 1.0, 1.0 },
        { "pre-delay 300 ms", [&] { p.setPreDelay (300.0f); }, [] (auto& q) { return q.preDelayLine.delayMs; },
          298.0, 300.0, 300.0, 300.0 },
        { "width 0.4: direct wet", [&] { p.setWidth (0.4f); }, [] (auto& q) { return q.directWetSmoother.target; },
          0.5 * 1.5, 0.5f * (1.0f + 0.5f * 0.4f), 0.5f * 1.4f, 0.5f * 1.4f },
        { "mix 0.3: cross wet", [&] { p.setMix (0.3f); }, [] (auto& q) { return q.crossWetSmoother.target; },
          0.5 * 0.5, 0.5f * (1.0f - 0.5f * 0.4f), 0.5f * (1.0f - 0.4f), 0.5f * (1.0f - 0.4f) },
        { "mix 0.3: dry", [&] { p.setMix (0.3f); }, [] (auto& q) { return q.drySmoother.target; },
          0.0, 0.0, 0.0, 0.0 },
        { "width after mix: dry stays 0", [&] { p.setWidth (0.8f); }, [] (auto& q) { return q.drySmoother.target; },
          0.0, 0.0, 0.0, 0.0 },
        { "modulation 1.5: depth", [&] { p.setModulationDepth (1.5); }, [] (auto& q) { return q.getSweepDepth(); },
          0.5, 1.5, 0.5, 1.5 + 0.0010000000474974513 },
        { "modulation: LFO rates", [] {}, [] (auto& q) { return (double) q.lfoRate.load(); },
          0.1f, 0.8f, 0.5f, 0.8f },
    };

    for (const auto& c : cases)
    {
        c.set();
        // Values are read only after a block has pulled them into the plates.
        takeSettings (p);
        const double expected[] { c.plate1, c.plate3, c.plate4, c.plate2 };

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (c.read (*plates[i]), expected[i]) << c.setting << ", plate " << (i == 0 ? 1 : i == 1 ? 3 : i == 2 ? 4 : 2);
    }

    // Left from the last cases: mix 0.3 with width 0.8 gives dry 2 × min(0.7, 0.5) = 1 and direct
    // 0.3 × 1.8 = 0.54.
    EXPECT_EQ (p.getEarlySize(), 0.3f);
    EXPECT_EQ (p.drySmoother.target, 1.0f);
    EXPECT_EQ (p.directWetSmoother.target, 0.3f * 1.8f);
}

TEST (MegaOrvReverb, PlatesAreBuiltWithTheirOutputLevels)
{
    MegaOrvReverb reverb;
    EXPECT_EQ (reverb.plate1.outputLevel, 0.6f);
    EXPECT_EQ (reverb.plate2.outputLevel, 0.8f);
    EXPECT_EQ (reverb.plate3.outputLevel, 0.6f);
    EXPECT_EQ (reverb.plate4.outputLevel, 0.6f);
    EXPECT_EQ (reverb.earlyLevel, 0.5f);
    // Read without any setSampleRate call, so the increment is taken at 44.1 kHz.
    EXPECT_EQ (reverb.plate1.lfo.increment, (float) (0.8 / 44100.0));
}

TEST (MegaOrvReverb, MixZeroPassesTheDryInputBitForBit)
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    Settings s;
    // Mix 0 gives a dry gain of 2 × min(1, 0.5) = 1 and wet gains of 0, so every output sample is
    // the input times exactly 1.
    s.mix = 0.0f;
    apply (*reverb, s);
    reverb->setSampleRate (48000.0);

    auto signal = noise (48000, 4);
    const auto input = signal;
    runInBlocks (*reverb, signal, { 256 });

    EXPECT_TRUE (orv::test::bitIdentical (input.left.data(), signal.left.data(), signal.size()));
    EXPECT_TRUE (orv::test::bitIdentical (input.right.data(), signal.right.data(), signal.size()));
}

TEST (MegaOrvReverb, OutputDoesNotDependOnHowTheAudioIsCutIntoBlocks)
{
    // The patterns include empty blocks and blocks longer than the whole signal. The first
    // pattern's result becomes the reference for the rest.
    const std::initializer_list<int> patterns[] { { 1 }, { 37 }, { 512 }, { 4096 }, { 0, 4096, 0, 100 }, { 10000 }, { 50000 } };
    Stereo reference;

    for (const auto& pattern : patterns)
    {
        auto reverb = std::make_unique<MegaOrvReverb>();
        apply (*reverb, Settings {});
        reverb->setSampleRate (44100.0);

        auto signal = noise (50000, 8);
        runInBlocks (*reverb, signal, pattern);

        if (reference.left.empty())
        {
            reference = signal;
            continue;
        }

        // Identifies a pattern by its first block size, so the pattern starting with an empty
        // block shows up as 0.
        SCOPED_TRACE ("first block " + std::to_string (*pattern.begin()));
        EXPECT_TRUE (orv::test::bitIdentical (reference.left.data(), signal.left.data(), signal.size()));
        EXPECT_TRUE (orv::test::bitIdentical (reference.right.data(), signal.right.data(), signal.size()));
    }
}

TEST (MegaOrvReverb, ABlockHandedOverInPartsOfAnyLengthSoundsAsInOneCall)
{
    // Parts longer than the reverb's scratch buffers included: a caller need not know their size.
    const int parts[] { 10000, 3, 4097, 20000, 15900 };

    auto whole = std::make_unique<MegaOrvReverb>();
    auto inParts = std::make_unique<MegaOrvReverb>();

    for (auto* reverb : { whole.get(), inParts.get() })
    {
        apply (*reverb, Settings {});
        reverb->setSampleRate (44100.0);
    }

    auto expected = noise (50000, 8);
    auto signal = expected;
    whole->process (expected.left.data(), expected.right.data(), expected.size());

    // Called once, so every part plays under the settings taken at the start of the block, as a
    // single process call would.
    inParts->beginBlock();

    for (int position = 0, i = 0; position < signal.size(); position += parts[i++])
        inParts->processPart (signal.left.data() + position, signal.right.data() + position, parts[i]);

    EXPECT_TRUE (orv::test::bitIdentical (expected.left.data(), signal.left.data(), signal.size()));
    EXPECT_TRUE (orv::test::bitIdentical (expected.right.data(), signal.right.data(), signal.size()));
}

TEST (MegaOrvReverb, EarlyLevelZeroFeedsSilenceToTheEarlyPair)
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    Settings s;
    // With an early level of 0, the early pair's input is scaled to zero.
    s.earlyLevel = 0.0f;
    apply (*reverb, s);
    reverb->setSampleRate (44100.0);

    auto signal = noise (20000, 6);
    runInBlocks (*reverb, signal, { 4096 });

    // Plates 1 and 3 hear only the early feed, so their first tank line must hold nothing but
    // zeros.
    for (const auto* plate : { &reverb->plate1, &reverb->plate3 })
        for (int i = 0; i < plate->tankDelay1.bufferSize; ++i)
            ASSERT_EQ (plate->tankDelay1.buffer[i], 0.0f);

    // Plate 2, fed the filtered input directly, must still carry sound, which shows the signal did
    // reach the plates.
    EXPECT_GT (orv::test::rms (reverb->plate2.tankDelay1.buffer.get(), reverb->plate2.tankDelay1.bufferSize), 0.001);
}

//==============================================================================
TEST (MegaOrvReverb, FrequenciesMeanTheSameFiltersAtEveryRateWhateverTheOrder)
{
    // At 8 kHz, both 12 kHz and 9.5 kHz lie above Nyquist, so the expected value clamps them to 4
    // kHz, which gives coefficient 0. Plate 3's damping is then 0.001 squared.
    for (const auto rate : { 44100.0, 96000.0, 8000.0 })
    {
        // setFirst stores frequencies before any rate is known; preparedFirst gets them after.
        // Both must end with the same coefficients.
        MegaOrvReverb setFirst, preparedFirst;
        setFirst.setHighCut (12000.0f);
        setFirst.setDamping (9500.0f);
        setFirst.setSampleRate (rate);

        preparedFirst.setSampleRate (rate);
        preparedFirst.setHighCut (12000.0f);
        preparedFirst.setDamping (9500.0f);

        const auto c = coefficientFor (std::min (12000.0f, (float) rate / 2.0f), rate);
        const auto d = coefficientFor (std::min (9500.0f, (float) rate / 2.0f), rate);

        for (auto* reverb : { &setFirst, &preparedFirst })
        {
            takeSettings (*reverb);
            EXPECT_EQ (reverb->plate1.inputFilter.coefficient, c) << rate;
            EXPECT_EQ (reverb->plate4.inputFilter.coefficient, std::min (1.2f * c, 0.95f)) << rate;
            EXPECT_EQ (reverb->plate2.dampingFilter2.coefficient, d * d) << rate;
            EXPECT_EQ (reverb->plate3.dampingFilter1.coefficient, std::min ((d + 0.001f) * (d + 0.001f), 1.0f)) << rate;
        }
    }

    MegaOrvReverb reverb;
    reverb.setHighCut (12000.0f);
    reverb.setSampleRate (96000.0);
    // At 96 kHz the coefficient is 1 - 12000/48000 = 0.75. It is read straight after
    // setSampleRate, without a block, so the rate change itself carries the pending frequency into
    // the plates.
    EXPECT_EQ (reverb.plate1.inputFilter.coefficient, 0.75f);
}

TEST (MegaOrvReverb, RateChangeEndsTheRampsAtTheirTargets)
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    apply (*reverb, Settings {});
    reverb->setSampleRate (48000.0);

    // A rate change leaves every ramp finished, with its current value equal to its target.
    for (const auto* smoother : { &reverb->drySmoother, &reverb->directWetSmoother, &reverb->plate2.decaySmoother })
    {
        EXPECT_EQ (smoother->current, smoother->target);
        EXPECT_EQ (smoother->countdown, 0);
    }

    // The first mix change after the rate change starts from the gain being heard (1), not 0.
    reverb->setMix (0.7f);
    float left = 0.25f, right = 0.25f;
    reverb->process (&left, &right, 1);
    // Mix 0.7 gives a dry target of 2 × 0.3 = 0.6. One sample of the 1440-sample ramp moves 1 by
    // (0.6 - 1) / 1440.
    EXPECT_EQ (reverb->drySmoother.current, 1.0f + (0.6f - 1.0f) / 1440.0f);
}

TEST (MegaOrvReverb, EveryParameterValueKeepsTheOutputBoundedFrom8kTo384k)
{
    struct Extreme
    {
        const char* name;
        Settings settings;
    };

    // Every extreme uses the longest pre-delay, mix 1, the largest early size and an early level
    // of 1.5. Only the frequencies, size, width and modulation vary.
    auto extreme = [] (float bandwidth, float damping, float size, float width, double modulation)
    {
        Settings s;
        s.preDelay = 300.0f;
        s.size = size;
        s.bandwidth = bandwidth;
        s.damping = damping;
        s.width = width;
        s.mix = 1.0f;
        s.modulation = modulation;
        s.earlySize = 0.5f;
        s.earlyLevel = 1.5f;
        return s;
    };

    const Extreme extremes[] {
        { "open, largest", extreme (21000.0f, 15000.0f, 1.0f, 1.0f, 2.0) },
        { "beyond the ranges", extreme (60000.0f, 60000.0f, 1.0f, 0.0f, 2.0) },
        { "closed, below the ranges", extreme (0.0f, 0.0f, 1.0f, 1.0f, 0.0) },
        { "negative frequencies", extreme (-1000.0f, -1000.0f, 1.0f, 1.0f, 0.0) },
    };

    // As on the audio thread, where the processor flushes subnormals to zero.
    const juce::ScopedNoDenormals noDenormals;

    for (const auto rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto& e : extremes)
        {
            auto reverb = std::make_unique<MegaOrvReverb>();
            apply (*reverb, e.settings);
            reverb->setSampleRate (rate);

            // Full-scale noise, then the tail.
            auto signal = noise ((int) (rate * 1.5), 31, 1.0f);
            // Noise for the first half second, then zeros, so the last second is the tail alone.
            std::fill (signal.left.begin() + (int) rate / 2, signal.left.end(), 0.0f);
            std::fill (signal.right.begin() + (int) rate / 2, signal.right.end(), 0.0f);
            runInBlocks (*reverb, signal, { 4096 });

            SCOPED_TRACE (std::string (e.name) + " at " + std::to_string (rate));
            EXPECT_TRUE (orv::test::allFiniteAndNormal (signal.left.data(), signal.size()));
            // 8 is a fixed ceiling on the peak and stays well above the noise input.
            EXPECT_LT (orv::test::peak (signal.left.data(), signal.size()), 8.0f);
            EXPECT_LT (orv::test::peak (signal.right.data(), signal.size()), 8.0f);
        }
    }
}

TEST (MegaOrvReverb, PreDelayBeyondTheLinesIsClamped)
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    // No rate is set, so the clamp is checked at the construction rate.
    reverb->setPreDelay (900.0f);
    float left = 0.0f, right = 0.0f;
    reverb->process (&left, &right, 1);

    // Plates 2 and 1 stop at the line's 500 ms. Plate 1's 898 ms from the fan-out formula is
    // clamped too. Plate 4 is held at 300 by its own cap.
    EXPECT_EQ (reverb->plate2.preDelayLine.delayMs, 500.0);
    EXPECT_EQ (reverb->plate1.preDelayLine.delayMs, 500.0);
    EXPECT_EQ (reverb->plate4.preDelayLine.delayMs, 300.0);
}

TEST (MegaOrvReverb, NonFiniteInputIsSilenceOnTheWetPathAndTheReverbRecovers)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    auto poisoned = std::make_unique<MegaOrvReverb>();
    auto clean = std::make_unique<MegaOrvReverb>();

    for (auto* reverb : { poisoned.get(), clean.get() })
    {
        apply (*reverb, Settings {});
        reverb->setSampleRate (44100.0);
    }

    auto a = noise (44100, 17);
    auto b = a;
    // Neighbouring and repeated indices put bad samples side by side. Left alternates NaN on even
    // indices and infinity on odd ones. Right is 0 except for -infinity at 9000.
    const int bad[] { 10, 11, 3000, 3001, 3002, 9000 };

    for (auto index : bad)
    {
        a.left[(size_t) index] = index % 2 == 0 ? nan : inf;
        a.right[(size_t) index] = index == 9000 ? -inf : 0.0f;
        // The reference reverb gets zeros at the same places, so it shows what the poisoned reverb
        // should produce.
        b.left[(size_t) index] = b.right[(size_t) index] = 0.0f;
    }

    runInBlocks (*poisoned, a, { 512 });
    runInBlocks (*clean, b, { 512 });

    // The dry path still carries the bad samples themselves; everything else is as if they were 0.
    for (auto index : bad)
    {
        EXPECT_FALSE (std::isfinite (a.left[(size_t) index]));
        // After checking that the dry path passed the bad value through, both copies are zeroed at
        // these indices so the rest of the signal can be compared exactly.
        a.left[(size_t) index] = b.left[(size_t) index] = a.right[(size_t) index] = b.right[(size_t) index] = 0.0f;
    }

    EXPECT_TRUE (orv::test::bitIdentical (b.left.data(), a.left.data(), a.size()));
    EXPECT_TRUE (orv::test::bitIdentical (b.right.data(), a.right.data(), a.size()));
    // The tail long after the last bad sample still carries sound, so the reverb did not fall
    // silent.
    EXPECT_GT (orv::test::rms (a.left.data() + 40000, 4000), 0.01);
}

TEST (MegaOrvReverb, ANaNSettingChangesNothingAndTheOtherSettingsStillTakeEffect)
{
    struct Setter
    {
        const char* name;
        std::function<void (MegaOrvReverb&, float)> set;
        // Used only when another setter runs; the setter under test receives only NaN.
        float laterValue;
    };

    const Setter setters[] {
        { "pre-delay", [] (auto& r, float v) { r.setPreDelay (v); }, 40.0f },
        { "size", [] (auto& r, float v) { r.setDecayTime (v); }, 0.8f },
        { "bandwidth", [] (auto& r, float v) { r.setHighCut (v); }, 5000.0f },
        { "damping", [] (auto& r, float v) { r.setDamping (v); }, 3000.0f },
        { "width", [] (auto& r, float v) { r.setWidth (v); }, 0.3f },
        { "mix", [] (auto& r, float v) { r.setMix (v); }, 0.8f },
        { "modulation", [] (auto& r, float v) { r.setModulationDepth ((double) v); }, 1.5f },
        { "early size", [] (auto& r, float v) { r.setEarlySize (v); }, 0.4f },
        { "early level", [] (auto& r, float v) { r.setEarlyLevel (v); }, 0.7f },
    };

    for (const auto& nanSetter : setters)
    {
        auto withNaN = std::make_unique<MegaOrvReverb>();
        auto without = std::make_unique<MegaOrvReverb>();
        auto a = noise (30000, 21);
        auto b = a;

        for (auto* reverb : { withNaN.get(), without.get() })
        {
            apply (*reverb, Settings {});
            reverb->setSampleRate (44100.0);
        }

        // Three stretches: before the NaN, after the NaN alone, and after every other setting has
        // changed. The reference reverb never receives the NaN.
        runInBlocks (*withNaN, a, { 512 }, 0, 10000);
        runInBlocks (*without, b, { 512 }, 0, 10000);

        nanSetter.set (*withNaN, std::numeric_limits<float>::quiet_NaN());
        runInBlocks (*withNaN, a, { 512 }, 10000, 20000);
        runInBlocks (*without, b, { 512 }, 10000, 20000);

        // Every other setting changes afterwards: those that share state with the one set to
        // NaN (width and mix) must still take effect.
        for (const auto& other : setters)
        {
            if (&other != &nanSetter)
            {
                other.set (*withNaN, other.laterValue);
                other.set (*without, other.laterValue);
            }
        }

        runInBlocks (*withNaN, a, { 512 }, 20000);
        runInBlocks (*without, b, { 512 }, 20000);

        SCOPED_TRACE (nanSetter.name);
        EXPECT_TRUE (orv::test::bitIdentical (b.left.data(), a.left.data(), a.size()));
        EXPECT_TRUE (orv::test::bitIdentical (b.right.data(), a.right.data(), a.size()));
    }
}

TEST (MegaOrvReverb, SettersFromAnotherThreadWhileProcessing)
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    apply (*reverb, Settings {});
    reverb->setSampleRate (48000.0);

    std::atomic<bool> done { false };
    // Random settings within the usual ranges are applied as fast as the loop runs until the audio
    // side finishes.
    std::thread control ([&]
    {
        juce::Random random (3);

        while (! done.load())
        {
            Settings s;
            s.preDelay = random.nextFloat() * 300.0f;
            s.size = 0.1f + random.nextFloat() * 0.9f;
            s.bandwidth = 1000.0f + random.nextFloat() * 20000.0f;
            s.damping = 1500.0f + random.nextFloat() * 13500.0f;
            s.width = random.nextFloat();
            s.mix = random.nextFloat();
            s.modulation = random.nextFloat() * 2.0;
            s.earlySize = 0.1f + random.nextFloat() * 0.4f;
            s.earlyLevel = random.nextFloat() * 1.5f;
            apply (*reverb, s);
        }
    });

    auto signal = noise (96000, 12);
    // Processing runs on this thread the whole time; the check is only that the output stays
    // finite and bounded.
    runInBlocks (*reverb, signal, { 64, 256, 1000 });
    done = true;
    control.join();

    EXPECT_TRUE (orv::test::allFiniteAndNormal (signal.left.data(), signal.size()));
    EXPECT_LT (orv::test::peak (signal.left.data(), signal.size()), 8.0f);
}

TEST (MegaOrvReverb, SettersFromSeveralThreadsAtOnceEndWithTheLastValues)
{
    // A host automating mix from the audio thread while the editor changes width on the message
    // thread: however the calls interleave, the next block plays the last mix with the last width.
    auto reverb = std::make_unique<MegaOrvReverb>();
    apply (*reverb, Settings {});

    constexpr int numRounds = 5000;
    // The mix stays between 0.5 and just under 1, so the wet gains stay at their 0.5 cap and only
    // the dry gain and width vary by round.
    auto lastMix = [] (int round) { return 0.5f + 0.5f * (float) (round % 101) / 101.0f; };
    auto lastWidth = [] (int round) { return (float) (round % 103) / 103.0f; };

    // Each round both threads start together, make a change and then the round's last call.
    std::atomic<int> round { -1 }, finished { 0 };

    auto control = [&] (std::function<void (float)> set, std::function<float (int)> last)
    {
        for (int r = 0; r < numRounds; ++r)
        {
            while (round.load() < r)
                std::this_thread::yield();

            // Sets a different value first, so the round's last call always changes something.
            set (1.0f - last (r));
            set (last (r));
            ++finished;
        }
    };

    std::thread mixThread (control, [&] (float v) { reverb->setMix (v); }, lastMix);
    std::thread widthThread (control, [&] (float v) { reverb->setWidth (v); }, lastWidth);
    auto wrongRounds = 0;

    for (int r = 0; r < numRounds; ++r)
    {
        round = r;

        while (finished.load() < 2 * (r + 1))
            std::this_thread::yield();

        float left[16] {}, right[16] {};
        // No rate was set; a 16-sample block pulls in the settings so their targets can be read.
        reverb->process (left, right, 16);

        const auto mix = lastMix (r);
        const auto width = lastWidth (r);
        const auto wet = std::min (mix, 0.5f);
        const auto plateGainsRight = [&] (const TavrinePlateReverb& plate, float plateWidth)
        {
            return plate.directWetSmoother.target == (1.0f + plateWidth) * 0.5f
                && plate.crossWetSmoother.target == (1.0f - plateWidth) * 0.5f;
        };

        // Plates take the reverb's width, with plate 3 at half of it, and their own gains stay at
        // 0.5 × (1 ± width).
        const auto asked = reverb->drySmoother.target == 2.0f * std::min (1.0f - mix, 0.5f)
                        && reverb->directWetSmoother.target == (1.0f + width) * wet
                        && reverb->crossWetSmoother.target == (1.0f - width) * wet
                        && plateGainsRight (reverb->plate3, 0.5f * width)
                        && plateGainsRight (reverb->plate4, width)
                        && plateGainsRight (reverb->plate2, width);

        if (! asked)
            ++wrongRounds;
    }

    mixThread.join();
    widthThread.join();
    EXPECT_EQ (wrongRounds, 0) << "of " << numRounds << " rounds";
}

TEST (MegaOrvReverb, ASettingMadeBeforeABlockIsHeardInAllOfItWhateverOtherThreadsDo)
{
    // The host automates mix on the audio thread while the editor keeps changing width on
    // another: every block plays the mix set just before it, and one width across the reverb
    // and all its plates.
    auto reverb = std::make_unique<MegaOrvReverb>();
    apply (*reverb, Settings {});
    reverb->setSampleRate (48000.0);

    std::atomic<bool> done { false };
    std::thread editor ([&]
    {
        // Alternates between two widths for as long as the blocks run.
        for (int i = 0; ! done.load(); ++i)
            reverb->setWidth (i % 2 == 0 ? 0.2f : 0.8f);
    });

    const auto plateHasWidth = [] (const TavrinePlateReverb& plate, float w)
    {
        return plate.directWetSmoother.target == 0.5f * (1.0f + w) && plate.crossWetSmoother.target == 0.5f * (1.0f - w);
    };

    constexpr int numBlocks = 3000;
    auto missed = 0, split = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        // Mix stays in 0.5..1, so the dry target 2 × (1 - mix) is different for every mix value in
        // the cycle.
        const auto mix = 0.5f + 0.5f * (float) (block % 97) / 97.0f;
        reverb->setMix (mix);

        float left[16] {}, right[16] {};
        reverb->process (left, right, 16);

        missed += reverb->drySmoother.target == 2.0f * std::min (1.0f - mix, 0.5f) ? 0 : 1;

        auto whole = false;

        // A block counts as whole when the reverb and plates 2, 3 and 4 all show one of these
        // widths, with plate 3 at half of it.
        for (const auto w : { 1.0f, 0.2f, 0.8f }) // the starting width, then the editor's
            whole = whole || (reverb->directWetSmoother.target == (1.0f + w) * 0.5f && plateHasWidth (reverb->plate3, 0.5f * w)
                              && plateHasWidth (reverb->plate4, w) && plateHasWidth (reverb->plate2, w));

        split += whole ? 0 : 1;
    }

    done = true;
    editor.join();
    EXPECT_EQ (missed, 0) << "blocks without the mix set before them, of " << numBlocks;
    EXPECT_EQ (split, 0) << "blocks with part of a width change, of " << numBlocks;
}

TEST (MegaOrvReverb, SettersFromAnotherThreadWhilePreparing)
{
    // A host restoring a state on one thread while switching the plug-in on from another: the
    // frequencies processing uses end converted at the last rate.
    auto reverb = std::make_unique<MegaOrvReverb>();
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        juce::Random random (5);

        while (! done.load())
        {
            Settings s;
            s.bandwidth = 1000.0f + random.nextFloat() * 20000.0f;
            s.damping = 1500.0f + random.nextFloat() * 13500.0f;
            s.mix = random.nextFloat();
            apply (*reverb, s);
        }

        // Ends on the defaults, so the final frequencies are 12 kHz and 9.5 kHz.
        apply (*reverb, Settings {});
    });

    for (int round = 0; round < 20; ++round)
        for (const auto rate : { 44100.0, 96000.0, 22050.0, 48000.0 })
            reverb->setSampleRate (rate);

    done = true;
    host.join();

    const auto c = coefficientFor (12000.0f, 48000.0);
    const auto d = coefficientFor (9500.0f, 48000.0);
    takeSettings (*reverb);
    EXPECT_EQ (reverb->plate1.inputFilter.coefficient, c);
    EXPECT_EQ (reverb->plate2.dampingFilter1.coefficient, d * d);
}

TEST (MegaOrvReverb, EveryRampTakesItsTargetAtTheNextBlockAndNaNChangesNothing)
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    // The rate comes first here, so every setting below arrives after preparation.
    reverb->setSampleRate (48000.0);
    apply (*reverb, Settings {});

    // Each NaN must leave the stored value where apply put it.
    for (const auto& set : std::initializer_list<std::function<void()>> {
             [&] { reverb->setEarlySize (std::numeric_limits<float>::quiet_NaN()); },
             [&] { reverb->setMix (std::numeric_limits<float>::quiet_NaN()); },
             [&] { reverb->setWidth (std::numeric_limits<float>::quiet_NaN()); } })
        set();

    takeSettings (*reverb);

    // Ramps that processing never reads still show what was asked, as the others do.
    const auto d = coefficientFor (9500.0f, 48000.0);

    struct Case
    {
        const char* name;
        const LinearSmoother& smoother;
        float target;
    };

    // Expected values come from the defaults through the fan-out formulas: plate 3's pre-delay is
    // 10 + 1 ms, its width is 0.5 × 1, and plate 2's damping is d squared.
    const Case cases[] {
        { "pre-delay", reverb->preDelaySmoother, 10.0f },
        { "size", reverb->decaySmoother, 0.6f },
        { "damping", reverb->dampingSmoother, d },
        { "width", reverb->widthSmoother, 1.0f },
        { "plate 3 pre-delay", reverb->plate3.preDelaySmoother, 11.0f },
        { "plate 2 damping", reverb->plate2.dampingSmoother, d * d },
        { "plate 3 width", reverb->plate3.widthSmoother, 0.5f },
        { "plate 1 loop gain (early size)", reverb->plate1.decaySmoother, 0.2f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.smoother.target, c.target) << c.name;

    // The getters report the values set before the NaNs, not NaN.
    EXPECT_EQ (reverb->getEarlySize(), 0.2f);
    EXPECT_EQ (reverb->getMix(), 0.3f);
    EXPECT_EQ (reverb->getWidth(), 1.0f);
}
