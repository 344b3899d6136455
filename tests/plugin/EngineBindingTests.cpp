// The processor's parameters reach the reverb in the reverb's own units: each binding drives the
// setter it names, with the parameter's range, skew and inversion applied, and the prepare step
// hands the host's sample rate on. The expected values come from the parameters' stated ranges,
// not from the mapping code.

#include "framework/DataFolder.h"
#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
using Processor = TavrineAlgorithmicReverbAudioProcessor;

/** What the reverb (or the processor, for bypass) holds for one parameter, in engine units. */
using EngineReading = std::function<double (const Processor&)>;

struct Binding
{
    const char* id;
    EngineReading read;
};

const Binding bindings[] {
    { BYPASS, [] (const Processor& p) { return p.bypassed.load() ? 1.0 : 0.0; } },
    { PREDELAY, [] (const Processor& p) { return (double) p.reverb.getPreDelay(); } },
    { SIZE, [] (const Processor& p) { return (double) p.reverb.getDecayTime(); } },
    { EARLY_SIZE, [] (const Processor& p) { return (double) p.reverb.getEarlySize(); } },
    { EARLY_LEVEL, [] (const Processor& p) { return (double) p.reverb.earlyLevel.load(); } },
    { BANDWIDTH, [] (const Processor& p) { return (double) p.reverb.getHighCut(); } },
    { DAMPING, [] (const Processor& p) { return (double) p.reverb.getDamping(); } },
    { WIDTH, [] (const Processor& p) { return (double) p.reverb.getWidth(); } },
    { MIX, [] (const Processor& p) { return (double) p.reverb.getMix(); } },
    { MODULATION, [] (const Processor& p) { return p.reverb.modulationDepth.load(); } },
};

double readEngine (const Processor& processor, const juce::String& id)
{
    for (const auto& b : bindings)
        if (id == b.id)
            return b.read (processor);

    ADD_FAILURE() << "no reading for " << id;
    return std::nan ("");
}

/** What the reverb should hold for the parameter's current value, in the units of readEngine. */
double engineValueOf (const tavrine::PellAudioParameter& parameter)
{
    const auto units = (double) parameter.getRangedValue();
    return parameter.paramID == BYPASS ? (units != 0.0 ? 1.0 : 0.0) : units;
}

// Each test starts without a product folder, as on a machine the plug-in has never run on.
class EngineBinding : public ::testing::Test
{
protected:
    static juce::File productFolder() { return tavrine::getMakerDataFolder().getChildFile ("Orv Reverb"); }

    void SetUp() override { productFolder().deleteRecursively(); }
    void TearDown() override { productFolder().deleteRecursively(); }
};

TEST_F (EngineBinding, AFreshReverbHoldsEveryStartValueAndRunsAt44k1)
{
    Processor processor;

    struct Start
    {
        const char* id;
        double engineValue;
    };

    const Start starts[] {
        { BYPASS, 0.0 }, { PREDELAY, 10.0 }, { SIZE, 0.6 }, { EARLY_SIZE, 0.2 }, { EARLY_LEVEL, 0.1 },
        { BANDWIDTH, 12000.0 }, { DAMPING, 9500.0 }, { WIDTH, 1.0 }, { MIX, 0.3 }, { MODULATION, 0.0 },
    };

    for (const auto& s : starts)
        EXPECT_NEAR (readEngine (processor, s.id), s.engineValue, 1.0e-5 * std::max (1.0, s.engineValue)) << s.id;

    EXPECT_EQ (processor.reverb.sampleRate, 44100.0);
}

TEST_F (EngineBinding, EachParameterReachesItsSetterWithItsRangeSkewAndInversion)
{
    // Pre-delay 0..300 ms with skew 0.5 reads 300 * x^2; the frequencies are logarithmic, damping
    // read backwards (1500 + 15000 - f); the others are linear over their ranges.
    const auto logScale = [] (double lo, double hi, double x) { return lo * std::pow (hi / lo, x); };

    struct Case
    {
        const char* id;
        float normalised;
        double engineValue;
    };

    const Case cases[] {
        { BYPASS, 0.5f, 1.0 },
        { BYPASS, 0.0f, 0.0 },
        { PREDELAY, 0.5f, 75.0 },
        { PREDELAY, 1.0f, 300.0 },
        { PREDELAY, 0.1f, 3.0 },
        { SIZE, 0.0f, 0.1 },
        { SIZE, 0.5f, 0.55 },
        { EARLY_SIZE, 0.5f, 0.3 },
        { EARLY_SIZE, 1.0f, 0.5 },
        { EARLY_LEVEL, 0.5f, 0.75 },
        { EARLY_LEVEL, 1.0f, 1.5 },
        { BANDWIDTH, 0.0f, 1000.0 },
        { BANDWIDTH, 0.5f, logScale (1000.0, 21000.0, 0.5) },
        { BANDWIDTH, 1.0f, 21000.0 },
        { DAMPING, 0.0f, 15000.0 },
        { DAMPING, 0.25f, 16500.0 - logScale (1500.0, 15000.0, 0.25) },
        { DAMPING, 1.0f, 1500.0 },
        { WIDTH, 0.25f, 0.25 },
        { MIX, 0.7f, 0.7 },
        { MODULATION, 0.5f, 1.0 },
        { MODULATION, 1.0f, 2.0 },
    };

    Processor processor;

    for (const auto& c : cases)
    {
        processor.pluginState.getParameterForID (c.id).setValue (c.normalised);
        EXPECT_NEAR (readEngine (processor, c.id), c.engineValue, 1.0e-5 * std::max (1.0, c.engineValue))
            << c.id << " at " << c.normalised;
    }
}

TEST_F (EngineBinding, PrepareToPlayRunsTheReverbAtTheHostsRateWithEveryFrequencyConvertedForIt)
{
    // A host that plays, then switches to another rate (and back): the same bandwidth and
    // damping must mean the same filters at each rate, in what processing applies on every plate.
    Processor processor;
    juce::AudioBuffer<float> oneSample (2, 1);
    juce::MidiBuffer midi;

    for (const auto rate : { 48000.0, 96000.0, 32000.0, 48000.0 })
    {
        processor.prepareToPlay (rate, 512);
        oneSample.clear();
        processor.processBlock (oneSample, midi);

        const auto coefficientOf = [rate] (tavrine::PellAudioParameter& frequency)
        {
            return (float) (1.0 - (double) frequency.getRangedValue() / (rate / 2.0));
        };

        const auto c = coefficientOf (processor.pluginState.getParameterForID (BANDWIDTH));
        const auto d = coefficientOf (processor.pluginState.getParameterForID (DAMPING));
        auto& reverb = processor.reverb;

        struct PlateFilters
        {
            const char* name;
            const TavrinePlateReverb& plate;
            float input, damping;
        };

        const PlateFilters plates[] {
            { "plate 1", reverb.plate1, c, d * d },
            { "plate 2", reverb.plate2, c, d * d },
            { "plate 3", reverb.plate3, std::min (c, 0.95f), (d + 0.001f) * (d + 0.001f) },
            { "plate 4", reverb.plate4, std::min (1.2f * c, 0.95f), d * d },
        };

        EXPECT_EQ (reverb.sampleRate, rate);

        for (const auto& p : plates)
        {
            SCOPED_TRACE (std::string (p.name) + " at " + std::to_string (rate));
            EXPECT_EQ (p.plate.sampleRate, rate);
            EXPECT_EQ (p.plate.inputFilter.coefficient, p.input);
            EXPECT_EQ (p.plate.dampingFilter1.coefficient, p.damping);
            EXPECT_EQ (p.plate.dampingFilter2.coefficient, p.damping);
        }
    }
}

TEST_F (EngineBinding, TwoThreadsSettingOneParameterLeaveTheReverbWithTheValueItHolds)
{
    // Host automation and a knob drag (or touch automation) changing one parameter at once:
    // whatever order their stores take, once both stop, the reverb holds the value that the
    // parameter holds, which the host and the editor show.
    Processor processor;
    const auto& parameters = processor.pluginState.parameters;
    constexpr int numRounds = 2000;
    constexpr int changesPerThread = 8;

    // A thread may be held up between reading the value and handing it to the reverb, as on a
    // loaded machine; a short spin there makes it likely, so the rounds show every order.
    for (auto* parameter : parameters)
        for (auto& binding : parameter->boundFunctions)
            binding = [original = binding] (float v)
            {
                for (volatile int i = 0; i < 1000; i = i + 1) {}
                original (v);
            };

    // A failing deadline for every loop, measured as elapsed time (the counter wraps).
    const auto start = juce::Time::getMillisecondCounter();
    std::atomic<bool> timedOut { false };
    const auto pastDeadline = [&]
    {
        if (juce::Time::getMillisecondCounter() - start > 120000)
            timedOut = true;

        return timedOut.load();
    };

    const auto waitUntil = [&] (const std::function<bool()>& condition)
    {
        while (! condition())
        {
            if (pastDeadline())
                return false;

            std::this_thread::yield();
        }

        return true;
    };

    std::atomic<int> round { -1 }, finished { 0 };
    std::atomic<int> changes[2] {};

    const auto automate = [&] (int thread)
    {
        for (int r = 0; r < numRounds; ++r)
        {
            if (! waitUntil ([&] { return round.load() >= r; }))
                return;

            // Each thread goes on changing the value until both made their changes, so the two
            // overlap however they are scheduled. Both move among values far apart, the two
            // switch positions of bypass included.
            auto& parameter = *parameters[r % parameters.size()];

            for (int k = 0; k < changesPerThread || changes[1 - thread].load() < changesPerThread; ++k)
            {
                parameter.setValue ((float) ((2 * k + thread + r) % 4) / 3.0f);
                ++changes[thread];

                if (pastDeadline())
                    return;
            }

            ++finished;
        }
    };

    std::thread host (automate, 0);
    std::thread editor (automate, 1);
    auto stale = 0;

    for (int r = 0; r < numRounds && ! timedOut.load(); ++r)
    {
        changes[0] = changes[1] = 0;
        round = r;

        if (! waitUntil ([&] { return finished.load() == 2 * (r + 1); }))
            break;

        const auto& parameter = *parameters[r % parameters.size()];
        const auto expected = engineValueOf (parameter);

        if (std::abs (readEngine (processor, parameter.paramID) - expected) > 1.0e-5 * std::max (1.0, std::abs (expected)))
            ++stale;
    }

    host.join();
    editor.join();
    EXPECT_FALSE (timedOut.load()) << "the setting threads did not finish within the deadline";
    EXPECT_EQ (stale, 0) << "rounds that left the reverb with a value the parameter no longer held, of " << numRounds;
}
} // namespace
