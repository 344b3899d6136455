// The built VST3 and LV2 bundles, loaded through JUCE's own hosting classes as a host loads them.
//
// JUCE's wrappers add a host-bypass parameter of their own (VST3 after ours, LV2 before them).
// Through VST3 our parameters keep their order and their own texts; JUCE's LV2 host sorts
// parameters by ID and formats texts itself, so there the set, the values, the audio and the
// state are checked instead.

#include "AudioChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using orv::test::allFiniteAndNormal;
using orv::test::bitIdentical;

// The name both formats' descriptions must report, and also the name a VST3 instance gives itself.
constexpr const char* productName = "Tavrine Orv Reverb";
// Counts our parameters only. The VST3 list must hold exactly one more, the wrapper's bypass, and
// the table of defaults has one row per parameter.
constexpr int numOwnParameters = 10;

// One row of the defaults table: the name as the host reports it when cut to 100 characters, and
// the text a fresh VST3 instance shows. The LV2 tests use only the names and check a few values
// numerically.
struct ParameterAtDefault
{
    const char* name;
    const char* text;
};

// Host order, with the texts a fresh instance shows.
constexpr ParameterAtDefault parametersAtDefault[numOwnParameters] = {
    { "Bypass", "Off" },
    { "PreDelay", "10.0 ms" },
    { "Size", "55.6%" },
    { "Early Size", "25.0%" },
    { "Early Level", "6.7%" },
    { "Bandwidth", "12000.00 hz" },
    { "Damping", "9500.00 hz" },
    { "Stereo Width", "100.0%" },
    { "Dry/Wet", "70/30" },
    { "Modulation", "0.0%" },
};

//==============================================================================
juce::AudioBuffer<float> noise (int numSamples, int seed)
{
    // Two channels of values in [-0.5, 0.5), the same for a given seed, so the bypass check can
    // compare the processed block bit for bit against a kept copy.
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (seed);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);

    return buffer;
}

// An impulse on both channels, then silence, in blocks of the given length.
juce::AudioBuffer<float> impulseResponse (juce::AudioPluginInstance& plugin, double sampleRate, int blockLength, int numSamples)
{
    // Each call prepares the instance afresh, so one instance can be driven through every rate and
    // block length in turn.
    plugin.releaseResources();
    plugin.setRateAndBufferSizeDetails (sampleRate, blockLength);
    plugin.prepareToPlay (sampleRate, blockLength);

    // The signal is processed in place and returned as the output; cleared first so only the unit
    // sample at index 0 excites the reverb.
    juce::AudioBuffer<float> signal (2, numSamples);
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;

    // Each block is a view onto the signal starting at start, so processing writes straight into
    // it. The last block is shorter when the length isn't a multiple: 22050 samples in blocks of
    // 4096 end with one of 1570.
    for (int start = 0; start < numSamples; start += blockLength)
    {
        const auto length = juce::jmin (blockLength, numSamples - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, length);
        plugin.processBlock (block, midi);
    }

    return signal;
}

// Linear search by reported name; returns the first match, or nullptr when none matches.
juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// What every format must do once its instance exists.
void checkProcessingAndBypass (juce::AudioPluginInstance& plugin)
{
    // Three rates by three block lengths gives nine responses of half a second each. At 48 kHz
    // that is 24000 samples, with the tail measured from sample 4800 on.
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockLength : { 32, 512, 4096 })
        {
            const auto numSamples = (int) sampleRate / 2;
            const auto response = impulseResponse (plugin, sampleRate, blockLength, numSamples);
            const auto tailStart = (int) sampleRate / 10;

            for (int channel = 0; channel < 2; ++channel)
            {
                EXPECT_TRUE (allFiniteAndNormal (response.getReadPointer (channel), numSamples));
                // An RMS above 1e-5 after the first tenth of a second shows the reverb still rings
                // rather than passing only the direct sound.
                EXPECT_GT (orv::test::rms (response.getReadPointer (channel, tailStart), numSamples - tailStart), 1.0e-5)
                    << sampleRate << " Hz, blocks of " << blockLength << ": the impulse leaves a tail";
            }
        }
    }

    // Our own parameter is found by name, because its host index differs between the formats.
    auto* bypass = findByName (plugin, "Bypass");
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    // A fixed-seed block is kept as the reference, and a copy of it is processed in place.
    const auto input = noise (512, 1);
    auto buffer = input;
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (bitIdentical (input.getReadPointer (channel), buffer.getReadPointer (channel), 512))
            << "our bypass parameter leaves the block untouched";

    // With bypass off again, the same input through the same instance must differ on the first
    // channel.
    bypass->setValueNotifyingHost (0.0f);
    buffer = input;
    plugin.processBlock (buffer, midi);
    EXPECT_FALSE (bitIdentical (input.getReadPointer (0), buffer.getReadPointer (0), 512)) << "and switching it off brings the reverb back";
}

// Saves one instance with changed parameters and restores the state into a fresh one.
void checkStateRoundTrip (juce::AudioPluginInstance& source, juce::AudioPluginInstance& target)
{
    // Normalised values chosen away from the defaults (Size starts at 5/9 and Dry/Wet at 0.3, as
    // the LV2 test checks), so a restore that left the defaults in place would fail.
    const std::pair<const char*, float> changes[] = { { "Size", 0.75f }, { "Damping", 0.25f }, { "Dry/Wet", 0.5f } };

    for (const auto& [name, value] : changes)
    {
        auto* parameter = findByName (source, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }

    // Parameter changes reach a hosted plug-in with the next block.
    source.prepareToPlay (48000.0, 64);
    // One silent block at 48 kHz delivers the changes; the same buffer then drives the target.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    source.processBlock (block, midi);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // The size goes through as int, as setStateInformation takes it.
    target.setStateInformation (state.getData(), (int) state.getSize());

    // JUCE's LV2 host learns the restored values from the plug-in's next block.
    target.prepareToPlay (48000.0, 64);
    target.processBlock (block, midi);

    for (const auto& [name, value] : changes)
    {
        auto* parameter = findByName (target, name);
        ASSERT_NE (parameter, nullptr) << name;
        // Compared on normalised values within 1e-6 of what was set on the source.
        EXPECT_NEAR (parameter->getValue(), value, 1.0e-6f) << name;
    }
}

//==============================================================================
class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bundle path comes from the build, and each test reads types[0], so exactly one
        // description is required.
        format.findAllTypesForFile (types, ORV_VST3_BUNDLE);
        ASSERT_EQ (types.size(), 1) << "one plug-in in " << ORV_VST3_BUNDLE;
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        // Made at 44100 Hz and 512 samples. EXPECT is used rather than ASSERT because gtest's
        // ASSERT macros need a function returning void, so callers check for null themselves.
        auto instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
};

TEST_F (Vst3Host, DescribesTheProduct)
{
    const auto& description = *types[0];
    EXPECT_EQ (description.name, productName);
    EXPECT_EQ (description.manufacturerName, "Tavrine Audio");
    EXPECT_EQ (description.version, "1.3.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (Vst3Host, ShowsOurTenParametersInOrderWithOurTextsThenItsBypass)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), productName);
    // The tail length the host reads from the plug-in, in seconds.
    EXPECT_EQ (plugin->getTailLengthSeconds(), 20.0);

    const auto& parameters = plugin->getParameters();
    // Ten of ours plus the wrapper's bypass.
    ASSERT_EQ (parameters.size(), numOwnParameters + 1);

    for (int i = 0; i < numOwnParameters; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), parametersAtDefault[i].name) << "host index " << i;
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), parametersAtDefault[i].text) << parametersAtDefault[i].name;
    }

    // The host's bypass must be the wrapper's parameter at the end, not our own Bypass at index 0.
    EXPECT_EQ (plugin->getBypassParameter(), parameters[numOwnParameters]) << "the wrapper's own bypass comes last";
}

TEST_F (Vst3Host, ProcessesAtEveryRateAndHonoursBypass)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    checkProcessingAndBypass (*plugin);
}

TEST_F (Vst3Host, RoundTripsTheStateThroughTheHost)
{
    auto source = createInstance();
    auto target = createInstance();
    ASSERT_TRUE (source != nullptr && target != nullptr);
    checkStateRoundTrip (*source, *target);
}

//==============================================================================
class Lv2Host : public ::testing::Test
{
protected:
    // JUCE's LV2 host reads the user's LV2 folder before the one we name, so an installed
    // copy of the same URI would win: the whole suite runs with an empty home folder.
    static void SetUpTestSuite()
    {
        // A folder that does not exist yet under the temp directory, made to serve as HOME for
        // every test in the suite.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orv-lv2-home-", "", false);
        home.createDirectory();
        // Kept so that teardown can put it back. If HOME was unset, this is empty, and teardown
        // sets HOME to an empty string.
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    static void TearDownTestSuite()
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        // Removes the temporary home and anything the host wrote into it.
        home.deleteRecursively();
    }

    void SetUp() override
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        // Only the bundle's parent folder is searched; the result lists URIs, and the build's URI
        // must be among them.
        const auto found = format->searchPathsForPlugins (juce::FileSearchPath (juce::File (ORV_LV2_BUNDLE).getParentDirectory().getFullPathName()), false, false);
        ASSERT_TRUE (found.contains (ORV_LV2_URI)) << found.joinIntoString (", ");

        // Descriptions are looked up by URI rather than by file path.
        format->findAllTypesForFile (types, ORV_LV2_URI);
        ASSERT_EQ (types.size(), 1);
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (*types[0], 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Shared by the whole suite, between its setup and teardown.
    static inline juce::File home;
    static inline juce::String previousHome;

    // A new format object is made for each test, after HOME has already been replaced.
    std::unique_ptr<juce::LV2PluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> types;
};

TEST_F (Lv2Host, DescribesTheProduct)
{
    const auto& description = *types[0];
    EXPECT_EQ (description.name, productName);
    EXPECT_EQ (description.manufacturerName, "Tavrine Audio");
    EXPECT_EQ (description.fileOrIdentifier, ORV_LV2_URI);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (Lv2Host, ShowsOurTenParametersAtTheirDefaultsBesideItsBypass)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;

    // The wrapper's bypass is left out, so only our ten names remain to compare.
    for (auto* parameter : plugin->getParameters())
        if (parameter != plugin->getBypassParameter())
            names.add (parameter->getName (100));

    juce::StringArray expected;

    for (const auto& p : parametersAtDefault)
        expected.add (p.name);

    // Both lists are sorted, case-sensitively, because the LV2 host orders parameters by ID rather
    // than in our order.
    names.sort (false);
    expected.sort (false);
    EXPECT_EQ (names, expected);
    EXPECT_NE (plugin->getBypassParameter(), nullptr);

    EXPECT_EQ (findByName (*plugin, "Bypass")->getValue(), 0.0f);
    // 5/9 ≈ 0.556 is the value the VST3 text shows as 55.6%; Dry/Wet 0.3 and Stereo Width 1 match
    // "70/30" and "100.0%".
    EXPECT_NEAR (findByName (*plugin, "Size")->getValue(), 5.0f / 9.0f, 1.0e-6f);
    EXPECT_NEAR (findByName (*plugin, "Dry/Wet")->getValue(), 0.3f, 1.0e-6f);
    EXPECT_NEAR (findByName (*plugin, "Stereo Width")->getValue(), 1.0f, 1.0e-6f);
}

TEST_F (Lv2Host, ProcessesAtEveryRateAndHonoursBypass)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    checkProcessingAndBypass (*plugin);
}

TEST_F (Lv2Host, RoundTripsTheStateThroughTheHost)
{
    auto source = createInstance();
    auto target = createInstance();
    ASSERT_TRUE (source != nullptr && target != nullptr);
    checkStateRoundTrip (*source, *target);
}

TEST_F (Lv2Host, SoundsExactlyLikeTheVst3Build)
{
    auto lv2 = createInstance();
    ASSERT_NE (lv2, nullptr);

    juce::VST3PluginFormat vst3Format;
    juce::OwnedArray<juce::PluginDescription> vst3Types;
    vst3Format.findAllTypesForFile (vst3Types, ORV_VST3_BUNDLE);
    ASSERT_EQ (vst3Types.size(), 1);
    juce::String error;
    // Its creation rate and block size don't matter, since impulseResponse prepares it again at 48
    // kHz with blocks of 256.
    auto vst3 = vst3Format.createInstanceFromDescription (*vst3Types[0], 48000.0, 256, error);
    ASSERT_NE (vst3, nullptr) << error;

    // Both fresh instances at their defaults take the same impulse for half a second, and every
    // sample on both channels must match exactly.
    const auto fromLv2 = impulseResponse (*lv2, 48000.0, 256, 24000);
    const auto fromVst3 = impulseResponse (*vst3, 48000.0, 256, 24000);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (bitIdentical (fromVst3.getReadPointer (channel), fromLv2.getReadPointer (channel), 24000));
}
} // namespace
