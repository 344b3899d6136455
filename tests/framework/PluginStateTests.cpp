/*
 * Tests build a PluginState over a test processor and check its starting values, where its data
 * folder lies, how parameters are registered, bound to callbacks and looked up by ID, how popup
 * menu results set the MIDI learn state, and how preset listeners are ordered. The fixture
 * declares the processor before the state, so the processor exists when the state takes it and
 * outlives it on teardown. ScopedEnvironmentVariable lets a test change the data-folder variable
 * and puts it back afterwards. The last test checks BPMAndTimeSignature, whose listeners are told
 * from its timer, so that test must spin the message loop.
 */
#include "framework/PluginState.h"
#include "framework/DataFolder.h"
#include "editor/BrascaDefaultLookAndFeel.h"
#include "MessageLoop.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace tavrine;

namespace
{
class PluginStateTest : public ::testing::Test
{
protected:
    // The parameter goes only to addAudioParameter; the fixture keeps no pointer of its own, so
    // the state and processor are where it lives afterwards.
    PellAudioParameter* addParameter (const juce::String& id, float defaultValue = 0.5f)
    {
        auto* parameter = new PellAudioParameter (id, id + " name", defaultValue, 0.0f, 1.0f, 0.0f, 1.0f);
        state.addAudioParameter (parameter);
        return parameter;
    }

    orv::test::TestProcessor processor;
    PluginState state { processor };
};

/** Sets an environment variable for one scope and puts the old value back. */
class ScopedEnvironmentVariable
{
public:
    // The old value is copied into a std::string before setenv or unsetenv runs, because those
    // calls may invalidate the pointer getenv returned.
    ScopedEnvironmentVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        // A null value means the variable is removed for the scope rather than set to empty.
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironmentVariable()
    {
        // A variable that was unset at construction is unset again, not left as an empty string.
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    // Only the pointer is kept, so the caller's name string must outlive this object.
    const char* name;
    std::optional<std::string> previous;
};
} // namespace

//==============================================================================
TEST_F (PluginStateTest, StartsWithTheFrameworksValues)
{
    EXPECT_EQ (state.presetName, "Init");
    EXPECT_EQ (state.bankName, "Arps");
    EXPECT_EQ (state.currentPresetIndex, 0);
    EXPECT_EQ (state.presetExtension, "brasca");
    EXPECT_EQ ((double) state.settings[UI_SCALE_RATIO], 1.0);
    EXPECT_EQ (state.presetVersion, 0);
    EXPECT_EQ (state.processor, &processor);
    EXPECT_TRUE (state.parameters.isEmpty());
    EXPECT_FALSE (state.midiLearnRequested);
    EXPECT_EQ (state.matrixState, nullptr);

    // The fallback parameter is what lookups return for IDs that match nothing, as the lookup
    // tests below show.
    EXPECT_EQ (state.fallbackParameter->paramID, "dummy");
    EXPECT_EQ (state.fallbackParameter->getName (0), "dum");
    EXPECT_EQ (state.fallbackParameter->getValue(), 0.0f);

    // dynamic_cast checks the concrete type behind the base pointer: a null result means another
    // look-and-feel class was made.
    auto* lookAndFeel = dynamic_cast<BrascaDefaultLookAndFeel*> (state.lookAndFeel.get());
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_EQ (lookAndFeel->pluginState, &state);

    EXPECT_EQ (state.sequencerSteps.stepCount, 16);
    EXPECT_EQ (state.sequencerSteps.name, "---");
}

TEST_F (PluginStateTest, DataFolderLiesUnderTheRootAndIsNotCreated)
{
    const auto root = juce::File (juce::SystemStats::getEnvironmentVariable (dataFolderEnvironmentVariable, {}));
    // The test main points the variable at a temporary directory, so these tests never touch the
    // machine-wide folder.
    ASSERT_TRUE (root.isDirectory()) << "the test main sets the data folder variable";

    EXPECT_EQ (state.dataFolder, root.getChildFile ("Application Support").getChildFile ("Tavrine Audio"));
    EXPECT_EQ (state.productFolder, state.dataFolder);
    // Building a PluginState only computes the path; the folder is created later, if at all.
    EXPECT_FALSE (state.dataFolder.exists());
}

TEST (DataFolder, TheEnvironmentVariableReplacesTheMachineWideRootOnlyWhenSet)
{
    {
        ScopedEnvironmentVariable variable (dataFolderEnvironmentVariable, "/some/where");
        EXPECT_EQ (getDataFolderRoot(), juce::File ("/some/where"));
        EXPECT_EQ (getMakerDataFolder(), juce::File ("/some/where/Application Support/Tavrine Audio"));
    }

    // Null, empty and blank values all count as unset. The cast makes the braced list deduce const
    // char* even though its first item is a null pointer.
    for (const auto* unset : { static_cast<const char*> (nullptr), "", "  " })
    {
        ScopedEnvironmentVariable variable (dataFolderEnvironmentVariable, unset);
        EXPECT_EQ (getDataFolderRoot(), juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));
    }
}

//==============================================================================
TEST_F (PluginStateTest, RegistrationHandsTheParameterToTheProcessorInOrder)
{
    auto* first = addParameter ("first");
    auto* second = addParameter ("second");

    ASSERT_EQ (processor.getParameters().size(), 2);
    EXPECT_EQ (processor.getParameters()[0], first);
    EXPECT_EQ (processor.getParameters()[1], second);
    // Indices follow registration order, so the second parameter gets index 1.
    EXPECT_EQ (second->getParameterIndex(), 1);
    EXPECT_EQ (state.parameters, (juce::Array<PellAudioParameter*> { first, second }));

    // The state adds itself as each parameter's only listener, which is how bindings hear about
    // changes.
    ASSERT_EQ (first->listeners.size(), 1);
    EXPECT_EQ (first->listeners[0], &state);
}

TEST_F (PluginStateTest, ABindingIsCalledAtOnceInUnitsAndOnEveryChange)
{
    auto* damping = new FrequencyParameter ("damp", "Damping", 7000.0f, 1500.0f, 15000.0f, 0.0f);
    damping->inverted = true;
    state.addAudioParameter (damping);

    std::vector<float> received;
    // The callback runs once during bindToFunction, with the current value in hertz rather than
    // the normalised one. For this inverted parameter, the default 7000 is mirrored across the
    // 1500 to 15000 range: 1500 + 15000 − 7000 = 9500.
    state.bindToFunction ("damp", [&] (float hz) { received.push_back (hz); });

    ASSERT_EQ (received.size(), 1u);
    EXPECT_NEAR (received[0], 9500.0f, 0.01f);

    // A normalised value of 1.0 on an inverted parameter gives the bottom of the range, 1500 Hz.
    damping->setValue (1.0f);
    ASSERT_EQ (received.size(), 2u);
    EXPECT_NEAR (received[1], 1500.0f, 0.01f);

    // Setting the same value again does not call the binding, so bindings fire only on a real
    // change.
    damping->setValue (1.0f);
    EXPECT_EQ (received.size(), 2u);
}

TEST_F (PluginStateTest, LookupsMatchIDsExactlyAndFindTheFirstOfDuplicates)
{
    auto* first = addParameter ("size", 0.25f);

    // JUCE refuses a second parameter of one ID on a processor (in a debug build), so the
    // duplicate is put on the state's list only, after the first, where a lookup meets it.
    PellAudioParameter duplicateParameter ("size", "size name", 0.75f, 0.0f, 1.0f, 0.0f, 1.0f);
    auto* duplicate = &duplicateParameter;
    state.parameters.add (duplicate);
    // The guard is declared after duplicateParameter, so it runs first and takes the stack object
    // off the list before the object is destroyed.
    const juce::ScopeGuard unlist { [&] { state.parameters.removeFirstMatchingValue (duplicate); } };

    EXPECT_EQ (&state.getParameterForID ("size"), first);
    // Matching is case-sensitive, and an empty ID also falls back.
    EXPECT_EQ (&state.getParameterForID ("Size"), state.fallbackParameter.get());
    EXPECT_EQ (&state.getParameterForID (""), state.fallbackParameter.get());

    std::vector<float> received;
    // The binding attaches to the first match: it reports 0.25 at once, ignores the duplicate's
    // change to 0.1 and reports the first parameter's 0.9.
    state.bindToFunction ("size", [&] (float v) { received.push_back (v); });
    duplicate->setValue (0.1f);
    first->setValue (0.9f);

    EXPECT_EQ (received, (std::vector<float> { 0.25f, 0.9f }));
}

TEST_F (PluginStateTest, ABindingToAnUnknownIDGoesToTheFallback)
{
    addParameter ("size");

    std::vector<float> received;
    state.bindToFunction ("SIZE", [&] (float v) { received.push_back (v); });

    // The fallback starts at 0.0, so a binding to an unknown ID reports 0.0 at once and then
    // follows the fallback.
    EXPECT_EQ (received, (std::vector<float> { 0.0f }));

    state.fallbackParameter->setValue (0.5f);
    EXPECT_EQ (received, (std::vector<float> { 0.0f, 0.5f }));
}

TEST_F (PluginStateTest, MenuResultsRecordLearnAndUnlearnRequests)
{
    auto* a = addParameter ("a");
    auto* b = addParameter ("b");

    // Result 1 records a learn request and result 2 an unlearn request. Each sets
    // midiLearnParameter, so the later call leaves it at b; results 0 and 3 change nothing.
    state.popupMenuResult (*a, 1);
    state.popupMenuResult (*b, 2);

    EXPECT_TRUE (state.midiLearnRequested);
    EXPECT_TRUE (state.midiUnlearnRequested);
    EXPECT_EQ (state.midiLearnParameter, b);

    state.popupMenuResult (*a, 0);
    state.popupMenuResult (*a, 3);
    EXPECT_EQ (state.midiLearnParameter, b);
}

TEST_F (PluginStateTest, ListenersAreAddedOnceAndToldFromTheLastToTheFirst)
{
    struct Recorder final : public PluginState::Listener
    {
        Recorder (std::vector<int>& o, int i) : order (o), id (i) {}
        // Only presetLoaded is recorded; beforePresetLoaded keeps the base class body, so calling
        // it adds nothing.
        void presetLoaded() override { order.push_back (id); }
        std::vector<int>& order;
        int id;
    };

    std::vector<int> order;
    Recorder one (order, 1), two (order, 2);

    state.addListener (&one);
    state.addListener (&two);
    // Adding a listener that is already registered has no effect: one is still told once.
    state.addListener (&one);
    state.listeners.call ([] (PluginState::Listener& l) { l.beforePresetLoaded(); l.presetLoaded(); });
    // Listeners are called from the last added to the first, so 2 comes before 1.
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));

    state.removeListener (&two);
    order.clear();
    state.listeners.call ([] (PluginState::Listener& l) { l.presetLoaded(); });
    EXPECT_EQ (order, (std::vector<int> { 1 }));
}

TEST_F (PluginStateTest, StringParametersAreAppendedNeverReplaced)
{
    state.addStringParameter ("UIWidth", "900");
    // A second value under the same key makes a new entry; the first keeps its value and its
    // default.
    state.addStringParameter ("UIWidth", "1200");

    ASSERT_EQ (state.stringParameters.size(), 2);
    EXPECT_EQ (state.stringParameters[0]->value, "900");
    EXPECT_EQ (state.stringParameters[0]->defaultValue, "900");
    EXPECT_EQ (state.stringParameters[1]->value, "1200");
}

//==============================================================================
TEST (TempoHolder, TellsItsListenersOnlyAfterAChangeAndCopesWithOneLeaving)
{
    struct Recorder final : public BPMAndTimeSignature::Listener
    {
        Recorder (BPMAndTimeSignature& t, std::vector<juce::String>& c, const char* n, bool leave)
            : tempo (t), calls (c), name (n), leaveWhenTold (leave) {}

        // The time signature is printed second/first, so a second of 8 and a first of 6 read
        // "8/6".
        void tempoChanged (double bpm, int second, int first) override
        {
            calls.push_back (juce::String (name) + " " + juce::String (bpm) + " " + juce::String (second) + "/" + juce::String (first));

            // Removing itself from inside the callback checks that the holder keeps notifying the
            // others safely.
            if (leaveWhenTold)
                tempo.removeListener (this);
        }

        BPMAndTimeSignature& tempo;
        std::vector<juce::String>& calls;
        const char* name;
        bool leaveWhenTold;
    };

    BPMAndTimeSignature tempo;

    // A holder made later ticks with the same period after the first one: once it has told its
    // listener of a change, the first holder's timer has looked at least once.
    BPMAndTimeSignature witness;
    std::vector<juce::String> witnessCalls;
    Recorder witnessRecorder (witness, witnessCalls, "witness", false);
    witness.addListener (&witnessRecorder);
    // Marking the witness changed makes its timer tell witnessRecorder on its next tick.
    witness.changed = true;

    EXPECT_EQ (tempo.bpm, 120.0);
    EXPECT_EQ (tempo.bpmReciprocal, 1.0 / 120.0);

    std::vector<juce::String> calls;
    Recorder stays (tempo, calls, "stays", false), leaves (tempo, calls, "leaves", true);
    tempo.addListener (&stays);
    tempo.addListener (&leaves);

    // The witness has ticked, so tempo's timer has looked at least once. No tempo calls at that
    // point shows that merely adding listeners, with nothing changed, notifies nobody.
    ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return ! witnessCalls.empty(); }));
    EXPECT_TRUE (calls.empty());

    tempo.bpm = 90.0;
    tempo.timeSignatureFirst = 6;
    tempo.timeSignatureSecond = 8;
    // Setting the fields does nothing on its own; raising changed is what makes the next timer
    // tick notify.
    tempo.changed = true;
    ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return calls.size() >= 2; }));

    // leaves was added last, so it is told first and removes itself; stays is still told
    // afterwards. Afterwards the timer has cleared changed.
    EXPECT_EQ (calls, (std::vector<juce::String> { "leaves 90 8/6", "stays 90 8/6" }));
    EXPECT_FALSE (tempo.changed);
}
