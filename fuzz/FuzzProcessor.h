#pragma once

// What the fuzz targets restore states into: the framework's processor base with a parameter of
// every kind and one record of every section the state format carries, so that every step of the
// state reader runs on the fuzzed input.

#include "tests/support/PellTestProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace orv::fuzz
{
/** Stops the run with a message: a finding for libFuzzer. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

/** Makes every JUCE assertion a finding: an assertion that input can reach is a fault. */
class AssertionsAreFindings final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());
            std::abort();
        }
    }
};

/** The assertion logger and a data folder, once per process. */
inline void setUpEnvironment()
{
    // The logger is never deleted: JUCE's own shutdown may still log through it.
    static auto* logger = new AssertionsAreFindings();
    juce::Logger::setCurrentLogger (logger);

    if (juce::SystemStats::getEnvironmentVariable ("ORV_REVERB_DATA_DIR", {}).isEmpty())
    {
        static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getNonexistentChildFile ("orv-fuzz-data-", "", false);
        folder.createDirectory();
        ::setenv ("ORV_REVERB_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }
}

/** A wavetable or file slot that keeps what the state hands it. */
class RecordingFileSlot final : public FileSlot
{
public:
    using FileSlot::FileSlot;

    void load (const juce::File& file, bool) override { loadedFile = file; }

    void setTable (const void* data, int size) override
    {
        const auto* values = static_cast<const float*> (data);
        table.assign (values, values + size);
        tableData = table.data();
        tableSize = size;
    }

    std::vector<float> table;
    juce::File loadedFile;
};

class FuzzProcessor final : public orv::test::PellTestProcessor
{
public:
    FuzzProcessor() : PellTestProcessor ("Fuzz")
    {
        auto& state = pluginState;

        state.addAudioParameter (new tavrine::OnOffParameter ("bypass", "Bypass", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
        state.addAudioParameter (new tavrine::MilliSecondsParameter ("predelay", "PreDelay", 10.0f, 0.0f, 300.0f, 1.0f, 0.5f));
        state.addAudioParameter (new tavrine::PercentParameter ("size", "Size", 0.6f, 0.1f, 1.0f, 0.0f, 1.0f));
        state.addAudioParameter (new tavrine::FrequencyParameter ("band", "Bandwidth", 12000.0f, 1000.0f, 21000.0f, 0.0f));
        auto* damping = new tavrine::FrequencyParameter ("damp", "Damping", 7000.0f, 1500.0f, 15000.0f, 0.0f);
        damping->inverted = true;
        state.addAudioParameter (damping);
        state.addAudioParameter (new tavrine::MixParameter ("mix", "Dry/Wet", 0.3f, 0.0f, 1.0f, 0.0f, 1.0f));

        // Whatever a state holds, the values that reach an engine stay finite.
        for (auto* parameter : state.parameters)
            state.bindToFunction (parameter->paramID, [] (float v) { if (! std::isfinite (v)) fail ("a bound function got a value that is not finite"); });

        state.sampleSlots.add (new SampleSlot ("Sample1"));

        auto* envelope = state.envelopeStages.add (new tavrine::EnvelopeStages ("Env1"));
        envelope->renderAfterLoad = true;
        envelope->tableLength = 64;

        state.addStringParameter ("Skin", "Default");
        state.effectRackOrders.add (new tavrine::EffectRackOrder ("FxOrder", 4));
        state.fileSlots.add (new RecordingFileSlot ("Wave1", true, false));
        state.fileSlots.add (new RecordingFileSlot ("Lfo1", false, false));
        state.fileSlots.add (new RecordingFileSlot ("Exp1", false, true));
        state.floatArrayParameters.add (new tavrine::FloatArrayParameter ("Levels", 8, false));
        state.floatArrayParameters.add (new tavrine::FloatArrayParameter ("Curve", 4, true));
        state.floatArrayGroups.add (new FloatArrayGroup ("Shapes", 16));
        state.matrixState = std::make_unique<tavrine::ModulationMatrixState> (*this, 4);

        // A remembered size makes the state carry "UIWidth" and "UIHeight" from the first save on.
        lastUIWidth = 900;
        lastUIHeight = 373;
    }

    /** What must hold after any input, applied or not. */
    void checkInvariants() const
    {
        for (auto* parameter : pluginState.parameters)
        {
            const auto v = parameter->getValue();

            if (! (v >= 0.0f && v <= 1.0f))
                fail ("a parameter left the normalised range");
        }

        if (isSuspended())
            fail ("processing stayed suspended");

        const auto& slot = *pluginState.sampleSlots.getFirst();

        if (slot.audio != nullptr && slot.audio->getNumSamples() != slot.length)
            fail ("a sample slot's length differs from its audio");
    }

    /** Fills every section with content, as a product in use would. */
    void fillEverySection()
    {
        auto& state = pluginState;
        const float values[] = { 1.0f, 0.25f, 0.7f, 0.5f, 0.125f, 0.9f };

        for (int i = 0; i < state.parameters.size(); ++i)
            state.parameters[i]->setValue (values[i]);

        auto& slot = *state.sampleSlots.getFirst();
        slot.audio = std::make_unique<juce::AudioBuffer<float>> (2, 32);

        for (int i = 0; i < 32; ++i)
        {
            slot.audio->setSample (0, i, std::sin ((float) i * 0.3f));
            slot.audio->setSample (1, i, (float) i / 32.0f);
        }

        slot.length = 32;
        slot.loopStart = 4;
        slot.loopEnd = 28;
        slot.fileName = "Pluck.wav";
        slot.sampleRate = 48000.0;

        auto& envelope = *state.envelopeStages.getFirst();
        envelope.mode = 2;
        envelope.presetName = "Swell";
        envelope.times.addArray ({ 0.0f, 0.3f, 1.0f });
        envelope.amps.addArray ({ 0.0f, 1.0f, 0.2f });
        envelope.curveTypes.addArray ({ 0, 1 });
        envelope.curves.addArray ({ 0.5f, 0.8f });

        state.stringParameters.getFirst()->value = "Night";
        state.effectRackOrders.getFirst()->order = { 3, 1, 0, 2 };

        auto* wave = dynamic_cast<RecordingFileSlot*> (state.fileSlots[0]);
        const std::vector<float> table { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f };
        wave->setTable (table.data(), (int) table.size());
        wave->tableName = "Sine";
        state.fileSlots[1]->fileReference = "Shapes\\Saw.lfo";
        state.fileSlots[2]->fileReference = "Pack/One.exp";

        state.floatArrayParameters[0]->values[2] = -0.25f;
        state.floatArrayParameters[1]->values[1] = 0.1f;
        state.floatArrayGroups.getFirst()->recreateMembers (3);
        state.floatArrayGroups.getFirst()->members[2]->values[5] = 2.0f;

        state.matrixState->setRow (1, 2, 3, "LFO 1", "Size");

        for (int i = 0; i < 4; ++i)
            state.sequencerSteps.addStep (i, 12 - i, 0.25f * (float) i, i % 2 == 0);

        state.sequencerSteps.speed = 0.5;
        state.sequencerSteps.name = "Arp <1> & \"2\"";
    }
};

namespace detail
{
inline FuzzProcessor* sharedProcessor = nullptr;
}

/** The one instance a fuzz target works on for the whole run, as a host keeps an instance while
    it restores state after state. It is deleted, and JUCE shut down, at exit before JUCE's own
    static objects go. */
inline FuzzProcessor& getSharedProcessor()
{
    if (detail::sharedProcessor == nullptr)
    {
        setUpEnvironment();
        juce::initialiseJuce_GUI();
        detail::sharedProcessor = new FuzzProcessor();

        std::atexit ([]
                     {
                         delete std::exchange (detail::sharedProcessor, nullptr);
                         juce::shutdownJuce_GUI();
                     });
    }

    return *detail::sharedProcessor;
}
} // namespace orv::fuzz
