/*
 * Tests the records a preset is made of: float arrays written as comma-separated text in a compact
 * or a full form, groups of such arrays, envelope stages that fix their flags and render a lookup
 * table after a load, sequencer steps, an effect rack order and the modulation matrix. Most tests
 * set fields directly, call a record's load, render or setter, and compare the fields afterwards.
 * The matrix tests register MatrixRecorder, which turns each listener call into a string, so both
 * which notifications arrive and their order are compared against a list.
 */
#include "framework/StateRecords.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrine;

namespace
{
std::vector<float> valuesOf (const FloatArrayParameter& array)
{
    // Copies exactly length values, leaving out the spare slot after them.
    return { array.values, array.values + array.length };
}

std::vector<float> tableOf (const EnvelopeStages& stage)
{
    return { stage.table.begin(), stage.table.end() };
}

// Counts floatArrayLoaded calls, to show which string loads notify.
struct FloatArrayCounter final : public FloatArrayParameter::Listener
{
    void floatArrayLoaded (FloatArrayParameter&) override { ++calls; }
    int calls = 0;
};
} // namespace

//==============================================================================
TEST (FloatArrayParameter, CompactAndFullTextForms)
{
    struct Case
    {
        bool fullForm;
        std::vector<float> values;
        const char* text;
    };

    // The compact form writes each value times 100 as an integer: -0.255 gives -25.5, written -25,
    // and 0.019 gives 1.9, written 1. The full form writes the float itself, 1e-7 as 1e-07.
    const std::vector<Case> cases {
        { false, { 0.5f, -0.25f, 1.0f }, "50,-25,100" },
        { false, { -0.255f }, "-25" },        // truncated toward zero
        { false, { 0.019f, 3.0f }, "1,300" },
        { true, { 0.1f, 2.0f }, "0.1,2" },
        { true, { -1.5f, 0.0f, 1.0e-7f }, "-1.5,0,1e-07" },
        { false, {}, "0" },                   // an empty array writes its first spare value
        { true, {}, "0" },
    };

    for (const auto& c : cases)
    {
        FloatArrayParameter array ("amounts", (int) c.values.size(), c.fullForm);
        std::copy (c.values.begin(), c.values.end(), array.values);
        EXPECT_EQ (array.getAsString(), c.text);
    }
}

TEST (FloatArrayParameter, CompactValuesReadBackInHundredths)
{
    FloatArrayParameter array ("amounts", 3, false);
    array.values[0] = -0.258f;
    array.values[1] = 0.5f;
    array.values[2] = 1.0f;

    FloatArrayParameter copy ("amounts", 3, false);
    // The compact text keeps only hundredths: -0.258 writes -25 and reads back as -25 times 0.01f.
    copy.setFromString (array.getAsString());

    // The expected values are built as integer times 0.01f, so they equal the read values exactly.
    EXPECT_EQ (valuesOf (copy), (std::vector<float> { -25 * 0.01f, 50 * 0.01f, 100 * 0.01f }));
}

TEST (FloatArrayParameter, ReadingNeverWritesPastTheArrayAndKeepsValuesWithoutToken)
{
    FloatArrayParameter array ("amounts", 3, true);
    FloatArrayCounter counter;
    array.listeners.add (&counter);

    // Tokens past the third are dropped, and the load still notifies once.
    array.setFromString ("1,2,3,4,5");
    EXPECT_EQ (valuesOf (array), (std::vector<float> { 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (array.values[3], 0.0f); // the spare storage stays untouched
    EXPECT_EQ (counter.calls, 1);

    // A single token changes only the first value; the other two keep theirs.
    array.setFromString ("7");
    EXPECT_EQ (valuesOf (array), (std::vector<float> { 7.0f, 2.0f, 3.0f }));
    EXPECT_EQ (counter.calls, 2);

    // An empty string changes nothing and notifies no listener.
    array.setFromString ({});
    EXPECT_EQ (valuesOf (array), (std::vector<float> { 7.0f, 2.0f, 3.0f }));
    EXPECT_EQ (counter.calls, 2);
}

TEST (FloatArrayGroup, LoadsRecreateZeroedFullFormMembers)
{
    FloatArrayGroup group ("Lfo", 4);
    group.recreateMembers (1);
    group.members[0]->values[0] = 5.0f;

    // Recreating replaces every member, so the 5 written into the old first member is gone.
    group.recreateMembers (3);

    ASSERT_EQ (group.members.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        // Each member is named by the group prefix and its index: Lfo0, Lfo1, Lfo2.
        EXPECT_EQ (group.members[i]->name, "Lfo" + juce::String (i));
        EXPECT_TRUE (group.members[i]->fullForm);
        EXPECT_EQ (valuesOf (*group.members[i]), std::vector<float> (4, 0.0f));
    }
}

//==============================================================================
TEST (EnvelopeStages, ModesZeroToThreeFixTheFlagsAfterALoad)
{
    struct Case
    {
        int mode;
        bool sustain, flagA, flagB;
    };

    // Every stage was read with SustainOn 1 and both flags set: modes 0 to 3 overrule that.
    for (const auto& c : { Case { 0, false, false, false }, Case { 1, true, false, false },
                           Case { 2, true, true, false }, Case { 3, false, true, true },
                           Case { 4, true, true, true }, Case { -1, true, true, true } })
    {
        EnvelopeStages stage ("Env1");
        stage.mode = c.mode;
        stage.sustain = stage.modeFlagA = stage.modeFlagB = true;

        // loaded applies the mode: 0 clears all three flags, 1 keeps only sustain, 2 keeps sustain
        // and flag A, 3 sets both flags and clears sustain; 4 and -1 leave the flags as read.
        stage.loaded();

        EXPECT_EQ (stage.sustain, c.sustain) << c.mode;
        EXPECT_EQ (stage.modeFlagA, c.flagA) << c.mode;
        EXPECT_EQ (stage.modeFlagB, c.flagB) << c.mode;
        EXPECT_TRUE (stage.table.isEmpty()) << "no table without the render flag";
    }
}

TEST (EnvelopeStages, TheListenersHearOfALoadBeforeTheTableIsRendered)
{
    struct Listener final : public EnvelopeStages::Listener
    {
        // Holds the stage so the size of its table can be read while the notice arrives.
        explicit Listener (EnvelopeStages& s) : stage (s) {}
        void envelopeLoaded (const juce::String& name) override
        {
            heardName = name;
            tableSizeWhenTold = stage.table.size();
        }
        EnvelopeStages& stage;
        juce::String heardName;
        int tableSizeWhenTold = -1;
    };

    EnvelopeStages stage ("Env2");
    // A table is rendered after a load only when asked for.
    stage.renderAfterLoad = true;
    stage.tableLength = 4;
    stage.times = { 0.0f, 1.0f };
    stage.amps = { 0.0f, 1.0f };
    stage.curves = { 0.5f };

    Listener listener (stage);
    stage.listeners.add (&listener);
    // The listener samples the table size as it is told: 0 then and 4 afterwards show the notice
    // comes before the render.
    stage.loaded();

    EXPECT_EQ (listener.heardName, "Env2");
    EXPECT_EQ (listener.tableSizeWhenTold, 0);
    EXPECT_EQ (stage.table.size(), 4);
}

TEST (EnvelopeStages, RenderedTables)
{
    struct Case
    {
        const char* what;
        int length;
        std::vector<float> times, amps, curves;
        std::vector<float> expected;
    };

    // Point i sits at time i / length, so a table never reaches time 1: length 4 over one segment
    // from 0 to 1 puts points at 0, 0.25, 0.5 and 0.75. A curve of 0.5 keeps a segment straight.
    const std::vector<Case> cases {
        { "a straight segment", 4, { 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.5f }, { 0.0f, 0.25f, 0.5f, 0.75f } },
        { "a falling segment", 4, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.5f }, { 1.0f, 0.75f, 0.5f, 0.25f } },
        { "two segments", 4, { 0.0f, 0.5f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 0.5f, 0.5f }, { 0.0f, 0.5f, 1.0f, 0.5f } },
        { "past the last breakpoint the end value holds", 6, { 0.0f, 0.5f }, { 0.0f, 1.0f }, { 0.5f },
          { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 1.0f, 1.0f } },
        { "one breakpoint gives a flat table", 3, { 0.0f }, { 0.3f }, { 0.5f }, { 0.3f, 0.3f, 0.3f } },
        { "two times without a curve give a flat table", 2, { 0.0f, 1.0f }, { 0.2f, 0.9f }, {}, { 0.2f, 0.2f } },
        { "no breakpoints give zeros", 2, {}, {}, {}, { 0.0f, 0.0f } },
        { "more times than amplitudes stop at the last amplitude", 4, { 0.0f, 0.5f, 1.0f }, { 0.0f, 1.0f }, { 0.5f, 0.5f },
          { 0.0f, 0.5f, 1.0f, 1.0f } },
        { "a length of 0 renders nothing", 0, { 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.5f }, {} },
    };

    for (const auto& c : cases)
    {
        EnvelopeStages stage ("Env");
        stage.tableLength = c.length;
        stage.times.addArray (c.times.data(), (int) c.times.size());
        stage.amps.addArray (c.amps.data(), (int) c.amps.size());
        stage.curves.addArray (c.curves.data(), (int) c.curves.size());

        // With length 6 and the last breakpoint at 0.5, points 0 to 3 fall at times 0, 1/6, 1/3
        // and 1/2 and rise by a third each; points 4 and 5 lie past it and hold 1.
        stage.renderTable();

        const auto table = tableOf (stage);
        // Sizes are checked first, so a wrong length stops the case before indexing.
        ASSERT_EQ (table.size(), c.expected.size()) << c.what;

        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_NEAR (table[i], c.expected[i], 1.0e-6f) << c.what << ", point " << i;
    }
}

TEST (EnvelopeStages, CurvesBendTheSegmentTowardsTheirSide)
{
    EnvelopeStages fast ("Fast"), slow ("Slow");

    for (auto* stage : { &fast, &slow })
    {
        stage->tableLength = 8;
        stage->times = { 0.0f, 1.0f };
        stage->amps = { 0.0f, 1.0f };
    }

    // Curves below 0.5 bend the segment up and curves above it down: point 4 of 8 sits at time
    // 0.5, where a straight line would give exactly 0.5.
    fast.curves = { 0.2f };
    slow.curves = { 0.8f };
    fast.renderTable();
    slow.renderTable();

    EXPECT_GT (fast.table[4], 0.5f);
    EXPECT_LT (slow.table[4], 0.5f);
}

//==============================================================================
TEST (SequencerSteps, StartsEmptyWithItsDefaultsAndCollectsSteps)
{
    SequencerSteps sequencer;
    EXPECT_EQ (sequencer.formatVersion, 2);
    EXPECT_EQ (sequencer.stepCount, 16);
    EXPECT_EQ (sequencer.speed, 0.0);
    EXPECT_EQ (sequencer.arpMode, 0);
    EXPECT_EQ (sequencer.name, "---");
    EXPECT_FALSE (sequencer.humanise);
    EXPECT_TRUE (sequencer.steps.isEmpty());

    // The arguments fill first, second, value and flag, in that order.
    sequencer.addStep (3, -2, 0.75f, true);
    sequencer.addStep (0, 1, -0.5f, false);

    ASSERT_EQ (sequencer.steps.size(), 2);
    EXPECT_EQ (sequencer.steps[0]->first, 3);
    EXPECT_EQ (sequencer.steps[0]->second, -2);
    EXPECT_EQ (sequencer.steps[0]->value, 0.75f);
    EXPECT_TRUE (sequencer.steps[0]->flag);
    EXPECT_FALSE (sequencer.steps[1]->flag);

    sequencer.clearSteps();
    EXPECT_TRUE (sequencer.steps.isEmpty());
}

TEST (EffectRackOrder, StartsInTheIdentityOrder)
{
    EffectRackOrder order ("Rack", 4);
    // Each slot starts holding its own index.
    EXPECT_EQ (order.order, (juce::Array<int, juce::CriticalSection> { 0, 1, 2, 3 }));
}

//==============================================================================
namespace
{
struct MatrixRecorder final : public ModulationMatrixState::Listener
{
    // Each call becomes one string, so the order of notifications can be compared as a list.
    void rowChanged (int row, bool byEdit) override { calls.add ("row " + juce::String (row) + (byEdit ? " edit" : " load")); }
    void sourceUseChanged (int source, bool inUse, bool rowEnabled) override
    {
        calls.add ("source " + juce::String (source) + (inUse ? " used" : " unused") + (rowEnabled ? " on" : " off"));
    }
    void loadBegins() override { calls.add ("load"); }
    void destinationTaken (int row) override { calls.add ("dest " + juce::String (row)); }

    juce::StringArray calls;
};

class MatrixTest : public ::testing::Test
{
protected:
    // Registered at construction, so every notification from a test's first change on is recorded.
    MatrixTest() { matrix.listeners.add (&recorder); }

    // Declared before matrix, which is built from it, so it exists first.
    orv::test::TestProcessor processor;
    // Three rows, indices 0 to 2.
    ModulationMatrixState matrix { processor, 3 };
    MatrixRecorder recorder;
};
} // namespace

TEST_F (MatrixTest, SetRowEnablesTheRowAndTellsTheListenersInOrder)
{
    // The arguments are row, source, destination, source name and destination name.
    matrix.setRow (1, 2, 5, "LFO 1", "Size");

    const auto& row = *matrix.rows[1];
    EXPECT_TRUE (row.enabled);
    EXPECT_EQ (row.source, 2);
    EXPECT_EQ (row.destination, 5);
    EXPECT_EQ (row.sourceName, "LFO 1");
    EXPECT_EQ (row.destinationName, "Size");
    EXPECT_EQ (row.index, 1);
    EXPECT_EQ (row.lastDestination, 5);
    // The source-use notice comes first, then the row change marked as an edit, then the
    // destination taken.
    EXPECT_EQ (recorder.calls, (juce::StringArray { "source 2 used on", "row 1 edit", "dest 1" }));
}

TEST_F (MatrixTest, NoneNamesDisableOrKeepTheRow)
{
    matrix.setRow (0, 2, 5, "LFO 1", "Size");

    // "---" as source keeps enabled flag, source and destination but takes the names.
    matrix.setRow (0, 7, 9, "---", "Mix");
    EXPECT_TRUE (matrix.rows[0]->enabled);
    EXPECT_EQ (matrix.rows[0]->source, 2);
    EXPECT_EQ (matrix.rows[0]->destination, 5);
    EXPECT_EQ (matrix.rows[0]->destinationName, "Mix");

    // Clearing a row reports the source it names: in use while another row still has it,
    // unused once the last row with it is cleared.
    matrix.setRow (1, 2, 6, "LFO 1", "Width");
    // Row 1 also uses source 2, so clearing row 0 still reports that source in use.
    recorder.calls.clear();
    matrix.setRow (0, 2, 5, "LFO 1", "---");
    EXPECT_FALSE (matrix.rows[0]->enabled);
    EXPECT_EQ (matrix.rows[0]->source, 0);
    EXPECT_EQ (matrix.rows[0]->destination, 0);
    EXPECT_EQ (matrix.rows[0]->lastDestination, 0);
    // The notice names source 2, the source given in the call, even though the row's source is now
    // 0.
    EXPECT_EQ (recorder.calls, (juce::StringArray { "source 2 used off", "row 0 edit", "dest 0" }));

    recorder.calls.clear();
    matrix.setRow (1, 2, 6, "LFO 1", "---");
    EXPECT_EQ (recorder.calls, (juce::StringArray { "source 2 unused off", "row 1 edit", "dest 1" }));
}

TEST_F (MatrixTest, RowNumbersOutsideTheRowsAreIgnored)
{
    // -1 lies below the rows, and 3 and 100 lie past the last one.
    for (const auto row : { -1, 3, 100 })
    {
        matrix.setRow (row, 1, 1, "LFO 1", "Size");
        matrix.setDestinationForRow (row, 0, "Size");
    }

    EXPECT_TRUE (recorder.calls.isEmpty());

    // A row count above the rows there are reads and writes only the existing rows.
    matrix.rowCount = 10;
    // Seven attributes for each of the 3 rows, 21 in all.
    EXPECT_EQ (matrix.getStateAsXml()->getNumAttributes(), 3 * 7);
    matrix.setStateFromXml (nullptr);
    // One load notice and one row notice for each of the 3 rows.
    EXPECT_EQ (recorder.calls.size(), 1 + 3);
}

TEST_F (MatrixTest, SetDestinationForRowDisablesIt)
{
    matrix.setRow (2, 4, 6, "Env", "Width");
    recorder.calls.clear();

    // The 99 is not kept: changing only the destination disables the row, zeroes the destination
    // and keeps the name and source, and sends no source-use notice.
    matrix.setDestinationForRow (2, 99, "Mix");

    const auto& row = *matrix.rows[2];
    EXPECT_FALSE (row.enabled);
    EXPECT_EQ (row.destination, 0);
    EXPECT_EQ (row.destinationName, "Mix");
    EXPECT_EQ (row.source, 4);
    EXPECT_EQ (recorder.calls, (juce::StringArray { "row 2 edit", "dest 2" }));
}

TEST_F (MatrixTest, StateXmlNamesSevenAttributesPerRowAndReadsBack)
{
    matrix.setRow (0, 2, 5, "LFO 1", "Size");
    matrix.rows[0]->amount = 0.3f;
    matrix.rows[1]->amount = 1.0f / 3.0f;

    const auto xml = matrix.getStateAsXml();
    ASSERT_EQ (xml->getTagName(), "Matrix");

    // Attributes come row by row, seven per row in this order, so the eighth is the first of row
    // 1.
    const juce::StringArray expectedNames { "Row0source", "Row0sourceName", "Row0dest", "Row0destName",
                                            "Row0enabled", "Row0modAmt", "Row0index", "Row1source" };
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expectedNames[i]);

    EXPECT_EQ (xml->getStringAttribute ("Row0enabled"), "1");
    // A row never set keeps "---" as its destination name.
    EXPECT_EQ (xml->getStringAttribute ("Row1destName"), "---");

    ModulationMatrixState other (processor, 3);
    other.setStateFromXml (xml.get());

    EXPECT_TRUE (other.rows[0]->enabled);
    EXPECT_EQ (other.rows[0]->source, 2);
    EXPECT_EQ (other.rows[0]->destinationName, "Size");
    EXPECT_EQ (other.rows[0]->amount, 0.3f);
    // 1/3 reads back exactly, so the amount is written with enough digits to restore the float.
    EXPECT_EQ (other.rows[1]->amount, 1.0f / 3.0f);
}

TEST_F (MatrixTest, LoadingWithoutAMatrixElementResetsRowsButKeepsTheirSources)
{
    matrix.setRow (1, 2, 5, "LFO 1", "Size");
    matrix.rows[1]->amount = 0.25f;
    recorder.calls.clear();

    // With no element every row is disabled and its destination cleared, while its source and
    // source name stay.
    matrix.setStateFromXml (nullptr);

    const auto& row = *matrix.rows[1];
    EXPECT_EQ (row.source, 2);
    EXPECT_EQ (row.sourceName, "LFO 1");
    EXPECT_FALSE (row.enabled);
    EXPECT_EQ (row.destination, 0);
    EXPECT_EQ (row.destinationName, "---");
    // The amount goes back to 1, not to what the row held.
    EXPECT_EQ (row.amount, 1.0f);
    // One "load" notice, then one per row in index order.
    EXPECT_EQ (recorder.calls, (juce::StringArray { "load", "row 0 load", "row 1 load", "row 2 load" }));
}

TEST_F (MatrixTest, APartialMatrixElementKeepsWhatItLacks)
{
    matrix.setRow (0, 2, 5, "LFO 1", "Size");

    juce::XmlElement partial ("Matrix");
    partial.setAttribute ("Row0modAmt", 0.5);
    // Only Row0modAmt is present; the row's other fields keep their values.
    matrix.setStateFromXml (&partial);

    EXPECT_TRUE (matrix.rows[0]->enabled);
    EXPECT_EQ (matrix.rows[0]->source, 2);
    EXPECT_EQ (matrix.rows[0]->amount, 0.5f);
}
