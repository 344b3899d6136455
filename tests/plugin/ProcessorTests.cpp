/*
 * Checks what the processor reports to a host and what its constructor sets up: name, tail, buses
 * and accepted layouts, the ten parameters in host order with their default texts, and the bypass
 * and damping bindings. It also covers the product folder with its presets and settings files,
 * ownership of the look-and-feel and level meter, the state chunk round trip, and editor creation.
 * The fixture deletes the real product folder under the maker data folder before and after each
 * test, so each processor sees a first run unless the test writes files first.
 */
#include "editor/OrvLookNFeel.h"
#include "framework/DataFolder.h"
#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>

namespace
{
using Processor = TavrineAlgorithmicReverbAudioProcessor;

// The same folder the processor uses, as the first-run test checks against
// pluginState.productFolder.
juce::File productFolder()
{
    return tavrine::getMakerDataFolder().getChildFile ("Orv Reverb");
}

tavrine::PellAudioParameter& parameter (Processor& processor, const char* id)
{
    return processor.pluginState.getParameterForID (id);
}

// Each test starts without a product folder, as on a machine the plug-in has never run on.
class ProcessorTest : public ::testing::Test
{
protected:
    // Deleting after as well as before leaves no files from one test for the next, or for a later
    // run.
    void SetUp() override { productFolder().deleteRecursively(); }
    void TearDown() override { productFolder().deleteRecursively(); }
};

TEST_F (ProcessorTest, AnswersTheHostsQuestionsAboutItself)
{
    Processor processor;

    EXPECT_EQ (processor.getName(), "Tavrine Orv Reverb");
    EXPECT_EQ (processor.getTailLengthSeconds(), 20.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // One program named Init, one input and one output bus, stereo by default, with a fixed bus
    // count.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Init");

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST_F (ProcessorTest, AcceptsMonoAndStereoWithEqualInputAndOutputOnly)
{
    Processor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    // Only equal mono or stereo layouts pass; mismatched, disabled, three-channel and four-channel
    // layouts fail, as does a layout with no buses.
    const Case cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { none, stereo, false },
        { stereo, none, false },
        { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    EXPECT_FALSE (processor.checkBusesLayoutSupported ({})) << "a layout without buses";
    // setBusesLayout applies the mono layout, leaving one output channel.
    EXPECT_TRUE (processor.setBusesLayout ({ { mono }, { mono } }));
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 1);
}

TEST_F (ProcessorTest, ListsTheTenParametersInHostOrderWithTheirTextsAtDefault)
{
    Processor processor;

    struct Expected
    {
        const char* id;
        const char* name;
        const char* text;
    };

    // Host order must match pluginState.parameters index for index, with bypass at 0, size at 2
    // and mix at 8; each parameter starts at its default and shows the text given here, and only
    // the fallback parameter keeps its right-click menu.
    const Expected expected[] = {
        { BYPASS, "Bypass", "Off" },
        { PREDELAY, "PreDelay", "10.0 ms" },
        { SIZE, "Size", "55.6%" },
        { EARLY_SIZE, "Early Size", "25.0%" },
        { EARLY_LEVEL, "Early Level", "6.7%" },
        { BANDWIDTH, "Bandwidth", "12000.00 hz" },
        { DAMPING, "Damping", "9500.00 hz" },
        { WIDTH, "Stereo Width", "100.0%" },
        { MIX, "Dry/Wet", "70/30" },
        { MODULATION, "Modulation", "0.0%" },
    };

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 10);
    ASSERT_EQ (processor.pluginState.parameters.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        auto* p = processor.pluginState.parameters[i];
        EXPECT_EQ (parameters[i], p) << "host index " << i;
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->paramID, expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getCurrentValueAsText(), expected[i].text) << expected[i].id;
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << expected[i].id;
        EXPECT_FALSE (p->popupMenuEnabled) << "right-click menus are off: " << expected[i].id;
    }

    EXPECT_TRUE (processor.pluginState.fallbackParameter->popupMenuEnabled);
}

TEST_F (ProcessorTest, BypassFollowsAnyNonZeroValueAndDampingIsInverted)
{
    Processor processor;
    auto& bypass = parameter (processor, BYPASS);

    // Any non-zero normalised value turns bypassed on, even 1e-6, and 0 turns it off.
    for (const auto value : { 0.25f, 1.0f, 1.0e-6f })
    {
        bypass.setValue (value);
        EXPECT_TRUE (processor.bypassed.load()) << value;
        bypass.setValue (0.0f);
        EXPECT_FALSE (processor.bypassed.load());
    }

    auto& damping = parameter (processor, DAMPING);
    // Damping's range runs backwards: normalised 0 gives 15000 Hz and 1 gives 1500 Hz.
    damping.setValue (0.0f);
    EXPECT_NEAR (damping.getRangedValue(), 15000.0f, 0.01f);
    damping.setValue (1.0f);
    EXPECT_NEAR (damping.getRangedValue(), 1500.0f, 0.01f);
}

// With no product folder, the constructor creates Presets and a Settings.txt holding an empty
// Settings element, finds no presets and has no skin; it does not create GUISize.txt.
TEST_F (ProcessorTest, FirstRunCreatesTheProductFolderWithPresetsAndAnEmptySettingsFile)
{
    Processor processor;
    const auto folder = productFolder();

    EXPECT_EQ (processor.pluginState.productFolder, folder);
    EXPECT_EQ (processor.pluginState.productFolderName, "Orv Reverb");
    EXPECT_TRUE (folder.getChildFile ("Presets").isDirectory());
    EXPECT_EQ (processor.pluginState.presetsFolder, folder.getChildFile ("Presets"));
    EXPECT_EQ (processor.pluginState.presetExtension, "orv");
    EXPECT_TRUE (processor.pluginState.presetFiles.isEmpty());
    EXPECT_TRUE (processor.pluginState.skinName.isEmpty());

    const auto settings = juce::XmlDocument::parse (folder.getChildFile ("Settings.txt"));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getTagName(), "Settings");
    EXPECT_EQ (settings->getNumAttributes(), 0);
    EXPECT_EQ (settings->getNumChildElements(), 0);

    EXPECT_FALSE (folder.getChildFile ("GUISize.txt").exists()) << "construction reads no editor size";
}

TEST_F (ProcessorTest, ReadsSkinNameFromAnExistingSettingsFileWithoutRewritingIt)
{
    struct Case
    {
        const char* text;
        const char* skinName;
    };

    // The skin comes from a SkinName attribute on the root element whatever its tag; the attribute
    // name is case-sensitive, and unparsable text gives an empty skin. Each case writes the file
    // anew before a new processor reads it.
    const Case cases[] = {
        { "<Settings SkinName=\"Dark\"/>", "Dark" },
        { "<Other SkinName=\"Any Tag\"/>", "Any Tag" },
        { "<Settings skinname=\"Dark\"/>", "" },
        { "not xml at all <", "" },
    };

    for (const auto& c : cases)
    {
        const auto settingsFile = productFolder().getChildFile ("Settings.txt");
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile.replaceWithText (c.text));

        Processor processor;
        EXPECT_EQ (processor.pluginState.skinName, c.skinName) << c.text;
        // The file must read back unchanged, so the constructor writes settings only on a first
        // run.
        EXPECT_EQ (settingsFile.loadFileAsString(), c.text) << "an existing file is never rewritten";
    }
}

// Presets are found in subfolders too, so Big.orv under Halls and Room.orv make two; the program
// name stays Init because none is loaded.
TEST_F (ProcessorTest, FindsPresetsAlreadyInTheFolder)
{
    const auto presets = productFolder().getChildFile ("Presets");
    ASSERT_TRUE (presets.getChildFile ("Halls").createDirectory());
    ASSERT_TRUE (presets.getChildFile ("Halls").getChildFile ("Big.orv").replaceWithText ("<PluginState/>"));
    ASSERT_TRUE (presets.getChildFile ("Room.orv").replaceWithText ("<PluginState/>"));

    Processor processor;
    EXPECT_EQ (processor.pluginState.presetFiles.size(), 2);
    EXPECT_EQ (processor.getProgramName (0), "Init") << "construction loads no preset";
}

// The state's look-and-feel is an OrvLookNFeel pointing back to the state, its one level meter is
// the processor's, and the state has exactly one listener.
TEST_F (ProcessorTest, OwnsItsLookAndFeelAndLevelMeterThroughTheState)
{
    Processor processor;

    auto* lookAndFeel = dynamic_cast<OrvLookNFeel*> (processor.pluginState.lookAndFeel.get());
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_EQ (lookAndFeel->pluginState, &processor.pluginState);

    ASSERT_EQ (processor.pluginState.levelMeters.size(), 1);
    EXPECT_EQ (processor.pluginState.levelMeters[0], processor.levelMeter);
    EXPECT_EQ (processor.levelMeter->getName(), "Meter");
    EXPECT_TRUE (processor.levelMeter->isTimerRunning());
    EXPECT_EQ (processor.pluginState.listeners.size(), 1);
}

TEST_F (ProcessorTest, StateRoundTripsThroughTheChunk)
{
    juce::MemoryBlock chunk;

    {
        // This processor is destroyed before the restore, so its values reach the second processor
        // only through the chunk, which must begin with the four bytes compared below.
        Processor processor;
        parameter (processor, SIZE).setValue (0.8f);
        parameter (processor, BYPASS).setValue (1.0f);
        parameter (processor, DAMPING).setValue (0.125f);
        processor.getStateInformation (chunk);
    }

    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (chunk.getData(), "VC2!", 4), 0);

    // Plug-in clients learn restored values from the parameters' announcements.
    struct Announcements final : public juce::AudioProcessorListener
    {
        // Keeps the last value announced for each host index; index 2 is SIZE in host order.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::map<int, float> values;
    } announcements;

    Processor restored;
    restored.addListener (&announcements);
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    restored.removeListener (&announcements);
    // Every one of the ten parameters announces a value on restore, not just the three that
    // changed.
    EXPECT_EQ (announcements.values.size(), 10u);
    EXPECT_EQ (announcements.values[2], 0.8f);
    EXPECT_EQ (parameter (restored, SIZE).getValue(), 0.8f);
    EXPECT_EQ (parameter (restored, DAMPING).getValue(), 0.125f);
    EXPECT_TRUE (restored.bypassed.load()) << "a restore reaches the bindings";

    // An unreadable seven-byte chunk leaves every restored value in place.
    restored.setStateInformation ("garbage", 7);
    EXPECT_EQ (parameter (restored, SIZE).getValue(), 0.8f) << "an invalid chunk applies nothing";
}

TEST_F (ProcessorTest, CreatesAnEditorThatAHostCanDelete)
{
    Processor processor;
    // The test owns the editor as a host would, and calls editorBeingDeleted before deleting it,
    // after which no editor is active.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
} // namespace
