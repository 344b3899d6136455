/*
 * Tests how the plugin state is written to XML and to the host's binary chunk, and how it is read
 * back, using StateTestProcessor as a product with five parameters. Each test builds fresh
 * processors, sets fields or hands crafted XML to updateStateFromXML or restoreChunk, then checks
 * the fields, the listener and hook calls, and what convertStateToXml or saveChunk writes next.
 * Helpers in the anonymous namespace print XML on one line, compare long texts without printing
 * them whole, record listener order, count whole-processor change notifications and capture what
 * file slots are handed. The cases cover defaults, the root tag, version-zero conversion, number
 * parsing, sequencer steps, name bounds, WAV sample images and file slots.
 */
#include "StateTestProcessor.h"
#include "AudioChecks.h"
#include "framework/UntrustedXml.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>

using namespace tavrine;
using orv::test::StateTestProcessor;

namespace
{
// Single-line output without the XML header, so a whole written state can be compared with one
// string literal.
juce::String oneLine (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// jassert stops only debug builds, so every caller passes well-formed literal text.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    jassert (xml != nullptr);
    return xml;
}

/** Equal texts; told apart by their sizes and beginnings, since they may be megabytes long. */
::testing::AssertionResult sameLongText (const juce::String& actual, const juce::String& expected)
{
    // Equal texts return at once, so no message is built for the common case.
    if (actual == expected)
        return ::testing::AssertionSuccess();

    // Only the byte counts and the first 40 characters of each text are printed, so a failure on a
    // megabyte-long name or step list still gives a short message.
    return ::testing::AssertionFailure() << actual.getNumBytesAsUTF8() << " bytes beginning \""
                                         << actual.substring (0, 40) << "\", not the expected "
                                         << expected.getNumBytesAsUTF8() << " bytes beginning \""
                                         << expected.substring (0, 40) << "\"";
}

/** Records the order in which the state's listeners are told. */
struct NamedListener final : public PluginState::Listener
{
    // The log is held by reference, so it must outlive the listener; in the listener test it is
    // declared before the listeners for that reason.
    NamedListener (const juce::String& n, std::vector<juce::String>& log) : name (n), events (log) {}
    // The listener's name goes into each entry, so the order among several listeners can be read
    // from one shared log.
    void beforePresetLoaded() override { events.push_back ("before " + name); }
    void presetLoaded() override { events.push_back ("after " + name); }

    juce::String name;
    std::vector<juce::String>& events;
};

// Parameter changes are ignored; only audioProcessorChanged is counted, so the count is the number
// of whole-processor change notifications, which the listener test expects to be exactly one per
// load.
struct HostDisplayCounter final : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++calls; }
    int calls = 0;
};

/** A wavetable slot that keeps what the state hands it. */
struct RecordingFileSlot final : public FileSlot
{
    using FileSlot::FileSlot;

    // Records instead of loading, so a test can check which file the state resolved and whether it
    // asked for the expansions path.
    void load (const juce::File& file, bool fromExpansions) override
    {
        loadedFile = file;
        loadedFromExpansions = fromExpansions;
    }

    void setTable (const void* data, int size) override
    {
        // size counts floats, not bytes: the range is data to data plus size floats. Copying keeps
        // the values after the call returns.
        table.assign (static_cast<const float*> (data), static_cast<const float*> (data) + size);
    }

    std::vector<float> table;
    juce::File loadedFile;
    bool loadedFromExpansions = false;
};
} // namespace

//==============================================================================
TEST (StateXml, AFreshStateWritesItsNamesVersionParametersAndOneSequencerChild)
{
    // A fresh processor has had no state read, so everything written comes from the constructor's
    // defaults.
    StateTestProcessor processor;
    const auto xml = processor.pluginState.convertStateToXml();

    // The parameters appear in the order they were added. predelay's default 150 in 0 to 200 gives
    // 150 / 200 = 0.75; size and mix have 0 to 1 ranges, so their defaults are written as they
    // are. The preset and bank names and exactly one SeqPreset child are written even though
    // nothing set them.
    EXPECT_EQ (oneLine (*xml),
               "<PluginState preset=\"Init\" bank=\"Arps\" PresetVersion=\"0\" bypass=\"0.0\" predelay=\"0.75\""
               " size=\"0.5\" damp=\"0.5\" mix=\"0.25\">"
               "<SeqPreset Version=\"2\" Seq=\"\" Speed=\"0.0\" Steps=\"16\" ArpMode=\"0\" Name=\"---\" Human=\"0\"/>"
               "</PluginState>");
}

TEST (StateXml, WritingThenReadingReturnsEveryParameterBitForBit)
{
    // Two processors, so the read goes into a state that never held the written values.
    StateTestProcessor source ("Round trip source"), target ("Round trip target");
    // One value per parameter, in the order bypass, predelay, size, damp, mix. 1/3 and 0.1 have no
    // short decimal form, 1e-7 is tiny and the last is the float just below 1, so the written text
    // must carry enough digits to reproduce each float exactly.
    const float values[] = { 1.0f, 1.0f / 3.0f, 0.1f, 1.0e-7f, 0.999999940395f };

    // The index into values assumes exactly five parameters, as the constructor adds.
    for (int i = 0; i < source.pluginState.parameters.size(); ++i)
        source.pluginState.parameters[i]->setValue (values[i]);

    const auto xml = source.pluginState.convertStateToXml();
    target.pluginState.updateStateFromXML (xml.get());

    // Comparing raw bits catches any last-bit difference in the text round trip, as well as a
    // change of sign on zero.
    EXPECT_EQ (target.valueBits(), source.valueBits());
    // dampingHz is set only through the "damp" binding, so this shows the binding fired on read
    // with the same value as on the source.
    EXPECT_FLOAT_EQ (target.dampingHz, source.dampingHz);
}

TEST (StateXml, TheRootTagIsComparedIgnoringCaseAndAnyOtherRootAppliesNothing)
{
    struct Case
    {
        const char* tag;
        bool applied;
    };

    // Case does not matter in the root tag, but the whole name must match: "PluginStates" is
    // rejected even though it starts with the right tag.
    for (const auto& c : { Case { "PluginState", true }, Case { "pluginstate", true }, Case { "PLUGINSTATE", true },
                           Case { "Settings", false }, Case { "PluginStates", false } })
    {
        SCOPED_TRACE (c.tag);
        StateTestProcessor processor;
        // 0.125 differs from both the default and the XML's 0.875, so the check can tell "kept"
        // from "applied".
        processor.parameter ("size").setValue (0.125f);

        juce::XmlElement xml (c.tag);
        xml.setAttribute ("size", 0.875);
        xml.setAttribute ("preset", "Other");
        processor.pluginState.updateStateFromXML (&xml);

        // A rejected root changes no parameter and does not touch the preset name.
        EXPECT_EQ (processor.parameter ("size").getValue(), c.applied ? 0.875f : 0.125f);
        EXPECT_EQ (processor.pluginState.presetName, c.applied ? "Other" : "Init");
        // Two events are the processor's before and after hooks; a rejected root triggers neither.
        EXPECT_EQ (processor.events.size(), c.applied ? 2u : 0u);
    }
}

TEST (StateXml, MissingAttributesFallBackToTheirDefaults)
{
    StateTestProcessor processor;
    // Both values are moved away from their defaults so that a reset to the default can be told
    // apart from keeping the current value.
    processor.parameter ("bypass").setValue (1.0f);
    processor.parameter ("mix").setValue (0.5f);

    // "Bypass" is not "bypass": attribute names are compared exactly.
    processor.pluginState.updateStateFromXML (parse ("<PluginState preset=\"P\" Bypass=\"1.0\" mix=\"0.75\"/>").get());

    // bypass was 1 and is absent from the XML under that exact name, so it goes back to its
    // default 0 rather than keeping 1.
    EXPECT_EQ (processor.parameter ("bypass").getValue(), 0.0f);
    EXPECT_EQ (processor.parameter ("mix").getValue(), 0.75f);
    // size has no attribute at all and likewise takes its default.
    EXPECT_EQ (processor.parameter ("size").getValue(), processor.parameter ("size").getDefaultValue());
    EXPECT_EQ (processor.pluginState.presetName, "P");
    // An absent bank attribute reads as an empty name.
    EXPECT_EQ (processor.pluginState.bankName, "");

    // The next write leaves out the bank attribute because the name is empty, while the preset
    // name is written.
    const auto written = processor.pluginState.convertStateToXml();
    EXPECT_TRUE (written->hasAttribute ("preset"));
    // An empty bank name is not written as an empty attribute.
    EXPECT_FALSE (written->hasAttribute ("bank"));
}

TEST (StateXml, OnlyVersionZeroStatesPassThroughTheOldValueHook)
{
    struct Case
    {
        const char* text;
        int expectedCalls;
        int expectedLoadedVersion;
    };

    // A missing PresetVersion counts as 0. Version 0 sends all five parameters through the hook,
    // one call each, even those the XML leaves out, as in the first two cases; version 3 sends
    // none.
    for (const auto& c : { Case { "<PluginState size=\"0.5\"/>", 5, 0 },
                           Case { "<PluginState PresetVersion=\"0\"/>", 5, 0 },
                           Case { "<PluginState PresetVersion=\"3\" size=\"0.5\"/>", 0, 3 } })
    {
        SCOPED_TRACE (c.text);
        StateTestProcessor processor;
        processor.pluginState.updateStateFromXML (parse (c.text).get());

        EXPECT_EQ (processor.oldValueCalls, c.expectedCalls);
        // loadedPresetVersion records the version found in the XML.
        EXPECT_EQ (processor.pluginState.loadedPresetVersion, c.expectedLoadedVersion);
        // presetVersion stays at the product's own 0 whatever version was read.
        EXPECT_EQ (processor.pluginState.presetVersion, 0);
    }
}

TEST (StateXml, ParameterTextReadsItsLeadingNumberLimitedToTheNormalisedRange)
{
    struct Case
    {
        const char* text;
        float expected;
    };

    // A value far outside 0..1 would drive a frequency far beyond its range; not a number is
    // ignored by the parameter, which keeps its value.
    const Case cases[] = {
        { "0.25", 0.25f }, { " 0.75 and more", 0.75f }, { "none", 0.0f }, { "7", 1.0f }, { "-3", 0.0f },
        { "1e300", 1.0f }, { "-1e300", 0.0f }, { "inf", 1.0f }, { "nan", 0.125f },
        // Exponents too long for JUCE's reader to count (found by fuzzing).
        { "0.89991e3001581421", 1.0f }, { "5e-30000000000", 0.0f }, { "0.5e0000000000000001", 1.0f },
    };

    // Only the leading number counts: " 0.75 and more" gives 0.75, "none" gives 0, and results are
    // clamped to 0 to 1, so "7" and "1e300" give 1. "0.5e0000000000000001" is 0.5 × 10 = 5 and is
    // clamped to 1. "nan" leaves the value it had.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        StateTestProcessor processor;
        // Starting from 0.125 makes the "nan" case visible: the parameter keeps this value.
        processor.parameter ("damp").setValue (0.125f);

        juce::XmlElement xml ("PluginState");
        xml.setAttribute ("damp", c.text);
        processor.pluginState.updateStateFromXML (&xml);

        EXPECT_EQ (processor.parameter ("damp").getValue(), c.expected);
        // Every case must leave dampingHz finite, including inf, nan and the long exponents.
        EXPECT_TRUE (std::isfinite (processor.dampingHz));
    }
}

TEST (StateXml, ReadingTellsListersLastFirstAndSuspendsProcessingWhileParametersChange)
{
    StateTestProcessor processor;
    std::vector<juce::String> events;
    NamedListener second ("second", events), third ("third", events);
    // second is added before third, so the expected log shows listeners told in reverse order of
    // adding, for both the before and the after call.
    processor.pluginState.addListener (&second);
    processor.pluginState.addListener (&third);

    HostDisplayCounter hostDisplay;
    processor.addListener (&hostDisplay);

    bool suspendedDuringLoad = false;
    // The hook runs inside the "size" binding, so it sees whether processing is suspended at the
    // moment a parameter changes during the read.
    processor.onSizeChangedHook = [&] (float) { suspendedDuringLoad = processor.isSuspended(); };

    processor.pluginState.updateStateFromXML (parse ("<PluginState size=\"0.25\"/>").get());

    EXPECT_EQ (events, (std::vector<juce::String> { "before third", "before second", "after third", "after second" }));
    // The processor's own hooks are called once each, in the order before then after.
    EXPECT_EQ (processor.events, (std::vector<juce::String> { "before", "after" }));
    EXPECT_TRUE (suspendedDuringLoad);
    // Processing is resumed by the time updateStateFromXML returns.
    EXPECT_FALSE (processor.isSuspended());
    // A whole load produces one change notification to the host.
    EXPECT_EQ (hostDisplay.calls, 1);

    // The listeners are locals declared after the processor and destroyed before it, so they are
    // removed first and no pointer to them stays registered.
    processor.removeListener (&hostDisplay);
    processor.pluginState.removeListener (&third);
    processor.pluginState.removeListener (&second);
}

//==============================================================================
TEST (StateXml, SequencerStepsReadInGroupsOfThreeOrFourAndAreWrittenInFour)
{
    struct Case
    {
        const char* sequencer;
        const char* expectedSeq;
        int expectedVersionRead;
    };

    // Without Version the steps are read in threes with the flag off. Every step is then written
    // in fours, with the third value at five decimals: 0.5 becomes 0.50000.
    const Case cases[] = {
        // Without "Version" the steps come in threes and every flag is off.
        { "<SeqPreset Seq=\"1,2,0.5,3,4,0.25\"/>", "1,2,0.50000,0,3,4,0.25000,0", 1 },
        // Version 2 with seven tokens: one step; the incomplete group is ignored.
        { "<SeqPreset Version=\"2\" Seq=\"5,6,0.125,1,7,8,0.5\"/>", "5,6,0.12500,1", 2 },
        { "<SeqPreset Version=\"2\" Seq=\"\"/>", "", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sequencer);
        StateTestProcessor processor;
        // The child is wrapped in a PluginState root, since any other root is ignored.
        processor.pluginState.updateStateFromXML (parse (juce::String ("<PluginState>") + c.sequencer + "</PluginState>").get());
        // formatVersion reports the format that was read, before anything is written.
        EXPECT_EQ (processor.pluginState.sequencerSteps.formatVersion, c.expectedVersionRead);

        const auto written = processor.pluginState.convertStateToXml();
        const auto* sequencer = written->getChildByName ("SeqPreset");
        ASSERT_NE (sequencer, nullptr);
        // The writer always writes version 2, whatever version was read.
        EXPECT_EQ (sequencer->getStringAttribute ("Version"), "2");
        EXPECT_EQ (sequencer->getStringAttribute ("Seq"), c.expectedSeq);
        // Writing sets formatVersion to 2, so a later write of the same steps uses the four-value
        // form.
        EXPECT_EQ (processor.pluginState.sequencerSteps.formatVersion, 2);
    }
}

TEST (StateXml, SequencerSettingsKeepTheirValuesWhenMissingAndTheStepsWhenTheChildIs)
{
    StateTestProcessor processor;
    auto& sequencer = processor.pluginState.sequencerSteps;
    // One step is in place so the test can tell whether the steps are kept or cleared.
    sequencer.addStep (1, 2, 0.5f, true);

    // A state with no SeqPreset child leaves the existing steps as they were.
    processor.pluginState.updateStateFromXML (parse ("<PluginState/>").get());
    EXPECT_EQ (sequencer.steps.size(), 1);

    // The child name is matched ignoring case. This child has no Seq attribute, which clears the
    // steps, while Speed, Name and Human are applied.
    processor.pluginState.updateStateFromXML (
        parse ("<PluginState><seqpreset Version=\"2\" Speed=\"0.25\" Name=\"Run\" Human=\"3\"/></PluginState>").get());
    EXPECT_EQ (sequencer.steps.size(), 0);
    EXPECT_EQ (sequencer.speed, 0.25);
    EXPECT_EQ (sequencer.name, "Run");
    // Human=3 is nonzero and reads as on.
    EXPECT_TRUE (sequencer.humanise);
    // Steps and ArpMode are absent, so they keep their current values, 16 and 0.
    EXPECT_EQ (sequencer.stepCount, 16);
    EXPECT_EQ (sequencer.arpMode, 0);
}

TEST (StateXml, ARestoredSequencerRecordBringsNoMoreStepsThanAProductSequences)
{
    constexpr auto maxSteps = SequencerSteps::maxSteps;

    // Joins count copies of one step group with commas; a list of a million groups builds text of
    // megabytes.
    const auto steps = [] (const char* group, int count)
    {
        juce::StringArray groups;

        for (int i = 0; i < count; ++i)
            groups.add (group);

        return groups.joinIntoString (",");
    };

    // Eight megabytes of the shortest step a version 2 record can hold.
    const auto eightMegabytes = (8 << 20) / (int) std::strlen ("0,0,0,1,");

    struct Case
    {
        const char* what;
        juce::String version;
        juce::String seq;
        juce::String savedSeq; // what the next saved state holds
    };

    // Every case must keep exactly maxSteps steps. "One step more" shows that the step past the
    // bound is dropped rather than the read failing. The version 1 case reads threes but is saved
    // in fours with the flag 0.
    const Case cases[] = {
        { "the most steps, all read", "2", steps ("1,2,0.5,1", maxSteps), steps ("1,2,0.50000,1", maxSteps) },
        { "one step more", "2", steps ("1,2,0.5,1", maxSteps) + ",3,4,0.25,0", steps ("1,2,0.50000,1", maxSteps) },
        { "eight megabytes", "2", steps ("0,0,0,1", eightMegabytes), steps ("0,0,0.00000,1", maxSteps) },
        { "eight megabytes in threes", "1", steps ("7,0,0", eightMegabytes), steps ("7,0,0.00000,0", maxSteps) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateTestProcessor processor;
        // The size of a saved fresh state, whose Seq is empty, is the baseline for the final size
        // check.
        const auto plainSize = processor.saveChunk().getSize();

        // "1.0" in place of "0.5": a value of the same length, so that the sizes compare.
        auto crafted = processor.pluginState.convertStateToXml();
        // The written size becomes "1.0" in place of "0.5", so the chunk grows only by the Seq
        // text and the check below can confirm that size was applied.
        crafted->setAttribute ("size", 1.0);
        auto* sequencer = crafted->getChildByName ("SeqPreset");
        sequencer->setAttribute ("Version", c.version);
        sequencer->setAttribute ("Seq", c.seq);
        juce::MemoryBlock chunk;
        // copyXmlToBinary produces the same kind of binary chunk the host would hand back to
        // restoreChunk.
        juce::AudioProcessor::copyXmlToBinary (*crafted, chunk);

        processor.restoreChunk (chunk);
        // Steps beyond maxSteps are dropped while reading.
        EXPECT_EQ (processor.pluginState.sequencerSteps.steps.size(), maxSteps);
        // The oversized step list does not stop the rest of the state from being applied.
        EXPECT_EQ (processor.parameter ("size").getValue(), 1.0f) << "the rest of the state applies";

        const auto saved = processor.saveChunk();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        ASSERT_NE (xml->getChildByName ("SeqPreset"), nullptr);
        EXPECT_TRUE (sameLongText (xml->getChildByName ("SeqPreset")->getStringAttribute ("Seq"), c.savedSeq));
        // The saved chunk differs from the fresh one only by the Seq text, because the fresh Seq
        // was empty and Version is 2 in both.
        EXPECT_EQ (saved.getSize(), plainSize + (size_t) c.savedSeq.length());
    }
}

TEST (StateXml, NamesReadFromAStateAreHeldToWhatAFileNameHolds)
{
    // The bound is in UTF-8 bytes. The cases below show it falls between 254 and 255: 128 two-byte
    // characters (256 bytes) keep 127 (254 bytes).
    constexpr auto maxBytes = maxUntrustedNameBytes;
    const auto repeated = [] (const char* piece, int times)
    {
        return juce::String::repeatedString (juce::CharPointer_UTF8 (piece), times);
    };

    struct Case
    {
        const char* what;
        juce::String name, read;
    };

    // Cuts fall only between whole characters: "a" plus 85 three-byte characters is 256 bytes and
    // keeps 84 of them (253 bytes); 64 four-byte characters keep 63 (252 bytes). The escapes case
    // uses 5-byte pieces, and its characters are written as references in the chunk, so the bound
    // applies to the name's own bytes, not to its escaped text.
    const Case cases[] = {
        { "a short name", "Hall", "Hall" },
        { "the longest name", repeated ("a", maxBytes), repeated ("a", maxBytes) },
        { "a byte more", repeated ("a", maxBytes + 1), repeated ("a", maxBytes) },
        // Characters a file name may hold that the chunk writes as references, up to the bound.
        { "escapes, longest", repeated ("\xc3\xa9&\"\n", maxBytes / 5), repeated ("\xc3\xa9&\"\n", maxBytes / 5) },
        { "two-byte characters across it", repeated ("\xc3\xa9", 128), repeated ("\xc3\xa9", 127) },
        { "three-byte characters across it", "a" + repeated ("\xe2\x82\xac", 85), "a" + repeated ("\xe2\x82\xac", 84) },
        { "four-byte characters across it", repeated ("\xf0\x9f\x98\x80", 64), repeated ("\xf0\x9f\x98\x80", 63) },
        { "a megabyte", repeated ("Cathedral ", 100000), repeated ("Cathedral ", 26).substring (0, maxBytes) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateTestProcessor source ("Names source"), target ("Names target");

        // Both processors get an envelope, a file slot and a modulation matrix, so every kind of
        // name has a field on each side to be written from and read into.
        for (auto* processor : { &source, &target })
        {
            auto& state = processor->pluginState;
            state.envelopeStages.add (new EnvelopeStages ("Env1"));
            state.fileSlots.add (new RecordingFileSlot ("Table1", true, false));
            // rows[0] is used below, so the matrix state must have at least one row.
            state.matrixState = std::make_unique<ModulationMatrixState> (*processor, 1);
        }

        auto& state = source.pluginState;
        state.presetName = c.name;
        state.bankName = c.name;
        state.sequencerSteps.name = c.name;
        state.envelopeStages[0]->presetName = c.name;
        state.fileSlots[0]->tableName = c.name;
        state.matrixState->rows[0]->sourceName = c.name;
        state.matrixState->rows[0]->destinationName = c.name;
        // size is moved off its default so that the last checks show the rest of the state is
        // still applied while names are cut.
        source.parameter ("size").setValue (0.875f);

        // Saving and restoring through the binary chunk runs the whole path a host uses.
        target.restoreChunk (source.saveChunk());

        const auto& read = target.pluginState;
        EXPECT_TRUE (sameLongText (read.presetName, c.read));
        EXPECT_TRUE (sameLongText (read.bankName, c.read));
        EXPECT_TRUE (sameLongText (read.sequencerSteps.name, c.read));
        EXPECT_TRUE (sameLongText (read.envelopeStages[0]->presetName, c.read));
        EXPECT_TRUE (sameLongText (read.fileSlots[0]->tableName, c.read));
        EXPECT_TRUE (sameLongText (read.matrixState->rows[0]->sourceName, c.read));
        EXPECT_TRUE (sameLongText (read.matrixState->rows[0]->destinationName, c.read));
        // getProgramName(0) is expected to report the preset name as read, under the same bound.
        EXPECT_TRUE (sameLongText (target.getProgramName (0), c.read));
        EXPECT_EQ (target.parameter ("size").getValue(), 0.875f) << "the rest of the state applies";
        // Guards the table itself: no expected name may exceed the bound.
        EXPECT_LE (c.read.getNumBytesAsUTF8(), (size_t) maxBytes);

        // A name that was read unchanged is saved unchanged.
        if (c.read == c.name)
        {
            // For names read unchanged, the target's chunk matches the source's byte for byte.
            EXPECT_EQ (target.saveChunk(), source.saveChunk());
        }
    }
}

TEST (StateXml, RackOrdersGetIdentityTailsAndStringParametersTheirDefaults)
{
    StateTestProcessor processor;
    auto& state = processor.pluginState;
    // A rack order of four entries.
    auto* rack = state.effectRackOrders.add (new EffectRackOrder ("Rack", 4));
    state.addStringParameter ("Skin", "Dark");

    struct StringListener final : public StringParameter::Listener
    {
        void stringParameterLoaded (const juce::String& n, const juce::String& v) override { calls.push_back (n + "=" + v); }
        std::vector<juce::String> calls;
    } stringListener;

    // The listener is told the name and value of the string parameter each time it is loaded.
    state.stringParameters[0]->listeners.add (&stringListener);

    // "2,0" gives only the first two entries. The rest are filled by position, index 2 → 2 and
    // index 3 → 3, giving 2,0,2,3; the repeated 2 is kept.
    state.updateStateFromXML (parse ("<PluginState Rack=\"2,0\" Skin=\"Light\"/>").get());
    EXPECT_EQ (rack->order, (juce::Array<int, juce::CriticalSection> { 2, 0, 2, 3 }));
    EXPECT_EQ (state.stringParameters[0]->value, "Light");

    // With no Rack attribute, the whole order is reset to 0,1,2,3; with no Skin attribute, the
    // string parameter returns to its default "Dark".
    state.updateStateFromXML (parse ("<PluginState/>").get());
    EXPECT_EQ (rack->order, (juce::Array<int, juce::CriticalSection> { 0, 1, 2, 3 }));
    EXPECT_EQ (state.stringParameters[0]->value, "Dark");
    // The listener is told on both reads, including the one that falls back to the default.
    EXPECT_EQ (stringListener.calls, (std::vector<juce::String> { "Skin=Light", "Skin=Dark" }));

    const auto written = state.convertStateToXml();
    EXPECT_EQ (written->getStringAttribute ("Rack"), "0,1,2,3");

    // The listener is a local, so it is removed before it goes out of scope.
    state.stringParameters[0]->listeners.remove (&stringListener);
}

TEST (StateXml, TwoStringParametersOfOneNameShareOneAttribute)
{
    StateTestProcessor processor;
    auto& state = processor.pluginState;
    state.addStringParameter ("Theme", "first");
    state.addStringParameter ("Theme", "second");

    const auto written = state.convertStateToXml();
    // Both parameters write the attribute "Theme"; the later one's value is what remains.
    EXPECT_EQ (written->getStringAttribute ("Theme"), "second");

    state.updateStateFromXML (written.get());
    // On reading, both parameters take the one shared attribute, so the first loses its own value
    // "first".
    EXPECT_EQ (state.stringParameters[0]->value, "second");
    EXPECT_EQ (state.stringParameters[1]->value, "second");
}

TEST (StateXml, EnvelopeStagesAndFloatArraysSurviveARoundTrip)
{
    StateTestProcessor source ("Envelope source"), target ("Envelope target");

    for (auto* processor : { &source, &target })
    {
        processor->pluginState.envelopeStages.add (new EnvelopeStages ("Env1"));
        processor->pluginState.floatArrayParameters.add (new FloatArrayParameter ("Levels", 3, false));
        processor->pluginState.floatArrayGroups.add (new FloatArrayGroup ("Shapes", 2));
    }

    auto& stage = *source.pluginState.envelopeStages[0];
    stage.mode = 7;
    stage.polarity = -1;
    stage.sustain = true;
    stage.presetName = "Pluck";
    stage.times.addArray ({ 0.0f, 0.25f, 1.0f });
    // 1e-7 checks that small amplitudes keep their exponent form in the text.
    stage.amps.addArray ({ 0.0f, 1.0f, 1.0e-7f });
    stage.curveTypes.addArray ({ 0, 2 });
    stage.curves.addArray ({ 0.5f, 0.125f });

    source.pluginState.floatArrayParameters[0]->values[1] = -0.25f;
    // Two members must exist before members[1] can be written.
    source.pluginState.floatArrayGroups[0]->recreateMembers (2);
    source.pluginState.floatArrayGroups[0]->members[1]->values[0] = 0.75f;

    const auto xml = source.pluginState.convertStateToXml();
    const auto* envelope = xml->getChildByName ("Env1");
    ASSERT_NE (envelope, nullptr);
    // Floats are written in short form: 0 and 1 without decimals, 1e-7 as "1e-07".
    EXPECT_EQ (envelope->getStringAttribute ("amps"), "0,1,1e-07");
    // The test fixes the attribute order: LoopStart comes first and Source is at index 12.
    EXPECT_EQ (envelope->getAttributeName (0), "LoopStart");
    EXPECT_EQ (envelope->getAttributeName (12), "Source");

    target.pluginState.updateStateFromXML (xml.get());

    const auto& read = *target.pluginState.envelopeStages[0];
    EXPECT_EQ (read.mode, 7);
    EXPECT_EQ (read.polarity, -1);
    EXPECT_TRUE (read.sustain);
    EXPECT_EQ (read.presetName, "Pluck");
    EXPECT_EQ (read.times, stage.times);
    EXPECT_EQ (read.amps, stage.amps);
    EXPECT_EQ (read.curveTypes, stage.curveTypes);
    EXPECT_EQ (read.curves, stage.curves);
    EXPECT_EQ (target.pluginState.floatArrayParameters[0]->values[1], -0.25f);
    // The target's group started with no members set up and is rebuilt to two from the XML.
    ASSERT_EQ (target.pluginState.floatArrayGroups[0]->members.size(), 2);
    EXPECT_EQ (target.pluginState.floatArrayGroups[0]->members[1]->values[0], 0.75f);
}

TEST (StateXml, AGroupSizeBeyondItsAttributesMakesNoMoreMembersThanAttributes)
{
    StateTestProcessor processor;
    // A group made with 1024.
    auto* group = processor.pluginState.floatArrayGroups.add (new FloatArrayGroup ("Shapes", 1024));

    processor.pluginState.updateStateFromXML (
        parse ("<PluginState><Shapes size=\"2000000000\" Shapes0=\"0.5\"/></PluginState>").get());

    // No more members are made than the attributes can fill, so the claimed size causes no large
    // allocation.
    EXPECT_LE (group->members.size(), 2);
    // The one value present is still read into member 0.
    EXPECT_EQ (group->members[0]->values[0], 0.5f);
}

//==============================================================================
TEST (StateXml, ASampleSlotIsWrittenAsAWavImageAndReadBackIntoStereo)
{
    StateTestProcessor source ("Sample source"), target ("Sample target");
    auto* slot = source.pluginState.sampleSlots.add (new SampleSlot ("Sample1"));
    target.pluginState.sampleSlots.add (new SampleSlot ("Sample1"));

    // A one-channel, 100-sample sine is the source audio.
    juce::AudioBuffer<float> mono (1, 100);

    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample (0, i, std::sin ((float) i * 0.1f) * 0.9f);

    // The slot gets a copy, so mono stays available for the bit-for-bit comparison after the read.
    slot->audio = std::make_unique<juce::AudioBuffer<float>> (mono);
    slot->sampleRate = 48000.0;
    slot->length = 100;
    slot->loopStart = 10;
    slot->loopEnd = 90;
    slot->fileName = "Hit.wav";

    const auto xml = source.pluginState.convertStateToXml();
    const auto* child = xml->getChildByName ("Sample1");
    ASSERT_NE (child, nullptr);
    // The encoded audio is the fifth attribute of the slot's child.
    EXPECT_EQ (child->getAttributeName (4), "AudioBuffer");

    // The image is a WAV file that JUCE reads as 32-bit, one channel, at the slot's rate.
    juce::MemoryBlock image;
    // fromBase64Encoding reads JUCE's own "size.data" text form; failure here means the attribute
    // is not in that form.
    ASSERT_TRUE (image.fromBase64Encoding (child->getStringAttribute ("AudioBuffer")));
    juce::WavAudioFormat wav;
    // The stream does not copy image, which stays alive until the end of the test; passing true
    // makes the reader delete the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (image, false), true));
    ASSERT_NE (reader, nullptr);
    // 32 bits per sample means the samples are written as float, so they can come back unchanged.
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 100);

    target.pluginState.updateStateFromXML (xml.get());
    const auto& read = *target.pluginState.sampleSlots[0];
    ASSERT_NE (read.audio, nullptr);
    // A one-channel image is read into two channels.
    EXPECT_EQ (read.audio->getNumChannels(), 2);
    EXPECT_EQ (read.audio->getNumSamples(), 100);
    // Both channels equal the mono source bit for bit, so the read copies the one channel into
    // each without any change.
    EXPECT_TRUE (orv::test::bitIdentical (mono.getReadPointer (0), read.audio->getReadPointer (0), 100));
    EXPECT_TRUE (orv::test::bitIdentical (mono.getReadPointer (0), read.audio->getReadPointer (1), 100));
    EXPECT_EQ (read.sampleRate, 48000.0);
    EXPECT_EQ (read.loopStart, 10);
    EXPECT_EQ (read.loopEnd, 90);
    EXPECT_EQ (read.fileName, "Hit.wav");
}

// Each case hands the slot a damaged AudioBuffer attribute and checks that the read neither
// allocates the claimed size nor crashes.
TEST (StateXml, DamagedSampleSlotsNeverAllocateBeyondTheirText)
{
    struct Case
    {
        const char* name;
        juce::String audioBuffer;
        const char* length;
        bool keepsOldAudio;
        int expectedSamples;  // -1: no audio
    };

    // The first three cases fail to decode and leave the slot's old audio in place. The last
    // decodes but is not a WAV image: its audio becomes null while FileName and Length are still
    // applied.
    const Case cases[] = {
        { "no dot: not decodable", "AAAA", "100", true, 0 },
        { "size prefix of gigabytes", "4000000000.AAAA", "100", true, 0 },
        { "negative size prefix", "-5.AAAA", "100", true, 0 },
        { "decodes but is no WAV", juce::MemoryBlock ("garbage!", 8).toBase64Encoding(), "100", false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateTestProcessor processor;
        auto* slot = processor.pluginState.sampleSlots.add (new SampleSlot ("Sample1"));
        // An empty two-channel buffer is put in place first, so "kept" (non-null, 0 samples) can
        // be told from "cleared" (null).
        slot->audio = std::make_unique<juce::AudioBuffer<float>> (2, 0);

        juce::XmlElement xml ("PluginState");
        auto* child = xml.createNewChildElement ("Sample1");
        child->setAttribute ("AudioBuffer", c.audioBuffer);
        child->setAttribute ("Length", c.length);
        child->setAttribute ("FileName", "x.wav");
        processor.pluginState.updateStateFromXML (&xml);

        if (c.keepsOldAudio)
        {
            ASSERT_NE (slot->audio, nullptr);
            EXPECT_EQ (slot->audio->getNumSamples(), c.expectedSamples);
        }
        else
        {
            EXPECT_EQ (slot->audio, nullptr);
            EXPECT_EQ (slot->fileName, "x.wav");
            EXPECT_EQ (slot->length, 100);
            // loopEnd comes out as one less than Length: 100 gives 99.
            EXPECT_EQ (slot->loopEnd, 99);
        }
    }
}

TEST (StateXml, OnlyPlainWavImagesReachJucesWavReader)
{
    // A valid image as the writer makes it: RIFF, JUNK, "fmt " and "data" chunks.
    juce::MemoryBlock valid;
    {
        // Sixteen frames of stereo silence are enough to produce every chunk the writer emits.
        juce::AudioBuffer<float> audio (2, 16);
        audio.clear();
        juce::WavAudioFormat wav;
        // The writer appends to valid. Its scope ends at the closing brace, so the writer is
        // destroyed and the image finished before it is read below.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (valid, false), 44100.0,
                                                                              juce::AudioChannelSet::stereo(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, 16);
    }

    // Finds the first occurrence of a four-byte chunk id and returns its byte offset; an id that
    // is not present gives the image size.
    const auto offsetOf = [&valid] (const char* id)
    {
        const auto* bytes = static_cast<const char*> (valid.getData());
        return (size_t) (std::search (bytes, bytes + valid.getSize(), id, id + 4) - bytes);
    };

    // Works on a copy, so each case changes only its own image and valid stays as written.
    const auto patched = [&valid] (size_t offset, std::initializer_list<juce::uint8> newBytes)
    {
        auto image = valid;
        image.copyFrom (std::data (newBytes), (int) offset, newBytes.size());
        return image;
    };

    // Appends one more chunk after the image: the id, a declared length written as a little-endian
    // int, then actualLength zero bytes. The declared and actual lengths can differ.
    const auto withChunk = [&valid] (const char* id, juce::uint32 declaredLength, size_t actualLength)
    {
        juce::MemoryOutputStream out;
        out << valid;
        out.write (id, 4);
        out.writeInt ((int) declaredLength);
        out.writeRepeatedByte (0, actualLength);
        return out.getMemoryBlock();
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock image;
        bool readable;
    };

    // fmt points at the body of the "fmt " chunk, past its four-byte id and four-byte length. In
    // the WAV format, offset 2 there holds the channel count, offset 4 the sample rate and offset
    // 14 the bits per sample.
    const auto fmt = offsetOf ("fmt ") + 8;
    // "PAD " is an unknown chunk whose declared length matches its bytes, and the image is still
    // readable. The other cases each change one thing the check must reject before JUCE's reader
    // sees the image; "data" plus 4 is the data chunk's length field.
    const Case cases[] = {
        { "as written", valid, true },
        { "an unknown chunk of padding", withChunk ("PAD ", 6, 6), true },
        // JUCE's reader would allocate what the metadata chunk claims.
        { "a metadata chunk claiming 4 GB", withChunk ("bext", 0xfffffff0u, 16), false },
        // JUCE's reader would parse the chunk's XML.
        { "an XML metadata chunk", withChunk ("iXML", 12, 12), false },
        // JUCE's reader would loop forever: a frame wider than its buffer.
        { "two thousand channels", patched (fmt + 2, { 0xd0, 0x07 }), false },
        { "twelve bits per sample", patched (fmt + 14, { 12, 0 }), false },
        { "a sample rate of zero", patched (fmt + 4, { 0, 0, 0, 0 }), false },
        { "no RIFF", patched (0, { 'R', 'I', 'F', 'X' }), false },
        { "data chunk longer than the image", patched (offsetOf ("data") + 4, { 0xff, 0xff, 0xff, 0x7f }), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateTestProcessor processor ("Wav images");
        auto* slot = processor.pluginState.sampleSlots.add (new SampleSlot ("S"));

        juce::XmlElement xml ("PluginState");
        auto* child = xml.createNewChildElement ("S");
        child->setAttribute ("AudioBuffer", c.image.toBase64Encoding());
        // Length 16 matches the frames written, so only the image itself decides the outcome.
        child->setAttribute ("Length", 16);
        processor.pluginState.updateStateFromXML (&xml);

        // The only check is whether audio exists: non-null means the image was accepted.
        EXPECT_EQ (slot->audio != nullptr, c.readable);
    }
}

TEST (StateXml, ALengthBeyondTheWavImageIsLimitedToItsSamples)
{
    StateTestProcessor source ("Long source"), target ("Long target");
    auto* slot = source.pluginState.sampleSlots.add (new SampleSlot ("S"));
    target.pluginState.sampleSlots.add (new SampleSlot ("S"));
    // Ten samples of silence, so the written image holds exactly ten frames.
    slot->audio = std::make_unique<juce::AudioBuffer<float>> (2, 10);
    slot->audio->clear();
    slot->length = 10;

    auto xml = source.pluginState.convertStateToXml();
    // The Length is raised to two billion after writing, leaving the image at ten frames.
    xml->getChildByName ("S")->setAttribute ("Length", 2000000000);
    target.pluginState.updateStateFromXML (xml.get());

    ASSERT_NE (target.pluginState.sampleSlots[0]->audio, nullptr);
    // Both the buffer and the slot's length are limited to the ten frames the image actually
    // holds.
    EXPECT_EQ (target.pluginState.sampleSlots[0]->audio->getNumSamples(), 10);
    EXPECT_EQ (target.pluginState.sampleSlots[0]->length, 10);
}

TEST (StateXml, FileSlotsWriteTheirReferenceOrTableAndReadThemBack)
{
    StateTestProcessor source ("Slots source"), target ("Slots target");
    auto* table = new RecordingFileSlot ("Table1", true, false);
    std::vector<float> values { 0.5f, -1.0f, 3.0e-9f };
    // The slot points at the vector's data, so values must stay alive until convertStateToXml has
    // run.
    table->tableData = values.data();
    table->tableSize = 3;
    table->tableName = "Saw";
    source.pluginState.fileSlots.add (table);
    auto* lfo = new RecordingFileSlot ("Lfo1", false, false);
    // The reference is given with a backslash separator.
    lfo->fileReference = "Shapes\\Tri.lfo";
    source.pluginState.fileSlots.add (lfo);

    auto* readTable = new RecordingFileSlot ("Table1", true, false);
    auto* readLfo = new RecordingFileSlot ("Lfo1", false, false);
    auto* readExpansion = new RecordingFileSlot ("Exp1", false, true);
    target.pluginState.fileSlots.add (readTable);
    target.pluginState.fileSlots.add (readLfo);
    target.pluginState.fileSlots.add (readExpansion);

    const auto xml = source.pluginState.convertStateToXml();
    // A file slot without table data is written as a plain attribute holding its reference
    // unchanged.
    EXPECT_EQ (xml->getStringAttribute ("Lfo1"), "Shapes\\Tri.lfo");
    target.pluginState.updateStateFromXML (xml.get());

    EXPECT_EQ (readTable->table, values);
    EXPECT_EQ (readTable->tableName, "Saw");
    // The reference is resolved under the product folder's LFOs folder, with the backslash read as
    // a path separator.
    EXPECT_EQ (readLfo->loadedFile, target.pluginState.productFolder.getChildFile ("LFOs/Shapes/Tri.lfo"));
    EXPECT_FALSE (readLfo->loadedFromExpansions);
    // Exp1 is absent from the written state, yet it is still handed the product's Expansions
    // folder with the expansions flag set.
    EXPECT_EQ (readExpansion->loadedFile, target.pluginState.productFolder.getChildFile ("Expansions"));
    EXPECT_TRUE (readExpansion->loadedFromExpansions);

    // A "size" beyond the decoded bytes hands over only the values there are.
    xml->getChildByName ("Table1")->setAttribute ("size", 1000000);
    // The size attribute now claims a million values, but only three are decoded, so the slot is
    // handed just those three.
    target.pluginState.updateStateFromXML (xml.get());
    EXPECT_EQ (readTable->table, values);
}
