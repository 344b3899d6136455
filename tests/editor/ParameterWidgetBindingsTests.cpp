/*
 * Exercises how a PluginState binds its parameters to editor widgets and how values then flow both
 * ways. The fixture builds a window → editor → panel hierarchy holding two knobs and an image
 * toggle button, and registers a skewed "size" parameter and an on/off "bypass" parameter. Tests
 * bind widgets by id, then watch host-side traffic with HostRecorder. UI refreshes and click
 * handling are flushed with refreshesHaveRun and clickHandled, which separates what happens at
 * once from what runs later on the message thread. TearDown unbinds every parameter, the fallback
 * included, before the widgets are destroyed.
 */
#include "EditorTestSupport.h"

#include "editor/BrascaDefaultLookAndFeel.h"
#include "editor/ImageToggleButton.h"
#include "editor/Knob.h"
#include "framework/PopupDisplayComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace orv::test;
using tavrine::PellAudioParameter;

/** A top-level window stand-in whose first child plays the editor, holding a panel with the widgets. */
class BindingTest : public ::testing::Test
{
protected:
    // Declared first, so as a member it is destroyed last, after the window that uses it.
    tavrine::BrascaDefaultLookAndFeel lnf;
    StateOwningProcessor processor;
    // Refers into the processor member, so it is valid for the fixture's whole lifetime.
    tavrine::PluginState& state = processor.state;
    PellAudioParameter* size = nullptr;
    PellAudioParameter* bypass = nullptr;

    juce::Component window, editor, panel;
    tavrine::Knob knob, otherKnob;
    tavrine::ImageToggleButton button;

    void SetUp() override
    {
        // Size has default 2 in a 0–10 range with skew 0.5, values the first binding test reads
        // back from the knob. The fixture keeps raw pointers to both parameters and never deletes
        // them.
        size = new PellAudioParameter ("size", "Size", 2.0f, 0.0f, 10.0f, 0.0f, 0.5f);
        bypass = new tavrine::OnOffParameter ("bypass", "Bypass", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        state.addAudioParameter (size);
        state.addAudioParameter (bypass);

        window.setLookAndFeel (&lnf);
        window.setSize (400, 300);
        window.addAndMakeVisible (editor);
        editor.setBounds (window.getLocalBounds());
        editor.addAndMakeVisible (panel);
        panel.setBounds (editor.getLocalBounds());

        // All three widgets sit in the panel, so disabling the panel disables them; the bubble
        // tests rely on this.
        for (auto* c : std::initializer_list<juce::Component*> { &knob, &otherKnob, &button })
            panel.addAndMakeVisible (c);

        knob.setBounds (20, 20, 60, 60);
        otherKnob.setBounds (120, 20, 60, 60);
        button.setBounds (20, 200, 132, 54);
    }

    void TearDown() override
    {
        // As the main panel does before its widgets go.
        for (auto* p : state.parameters)
            p->unBind();

        // Ids that match nothing bind widgets to the fallback parameter, so it is unbound here as
        // well.
        state.fallbackParameter->unBind();
        window.setLookAndFeel (nullptr);
    }

    // Converts the normalised value back into the parameter's range, which is the number a bound
    // knob should display.
    float knobValueFor (PellAudioParameter& p) const { return p.range.convertFrom0to1 (p.getValue()); }
};

//==============================================================================
TEST_F (BindingTest, BindingAKnobHandsItTheParametersRangeValueAndName)
{
    // Both flags are cleared first to show that bind switches popup display and UI notification
    // back on.
    size->popupDisplayEnabled = false;
    size->notifyUI = false;
    state.bind ("size", &knob);

    EXPECT_EQ (size->slider, &knob);
    EXPECT_TRUE (size->popupDisplayEnabled);
    EXPECT_TRUE (size->notifyUI);
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 10.0);
    EXPECT_EQ (knob.getSkewFactor(), 0.5);
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 2.0f);
    EXPECT_EQ (knob.getName(), "Size");
    EXPECT_EQ (knob.getComponentID(), "Size");
    EXPECT_EQ (knob.modulationAmount, nullptr) << "the state holds no modulation amounts";
}

TEST_F (BindingTest, AnUnknownIdBindsTheFallbackParameter)
{
    state.bind ("Size", &otherKnob); // IDs are case-sensitive
    EXPECT_EQ (state.fallbackParameter->slider, &otherKnob);
    EXPECT_EQ (size->slider, nullptr);
    EXPECT_EQ (otherKnob.getName(), "dum");
}

TEST_F (BindingTest, KnobShowsTheModulationAmountTheStateHoldsForItsParameter)
{
    // Index 1 picks the 0.25 slot. The knob keeps a pointer into this vector, so the test clears
    // that pointer before finishing.
    state.modulationAmounts = { 0.0f, 0.25f, 0.0f };
    size->modulationIndex = 1;
    state.bind ("size", &knob);

    ASSERT_NE (knob.modulationAmount, nullptr);
    EXPECT_EQ (*knob.modulationAmount, 0.25f);
    EXPECT_TRUE (knob.modulationIsNormalised);
    knob.modulationAmount = nullptr;
}

TEST_F (BindingTest, HostChangesReachTheKnobThroughOneRefreshWithoutEcho)
{
    state.bind ("size", &knob);
    HostRecorder host (*size);

    // Two host changes come before any flush. The knob still shows the default 2 until a single
    // refresh applies the latest value. That refresh clears updating and is not reported back to
    // the host.
    size->setValue (0.3f);
    size->setValue (0.8f);
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 2.0f) << "the refresh runs later on the message thread";

    ASSERT_TRUE (refreshesHaveRun ({ size }));
    EXPECT_FLOAT_EQ ((float) knob.getValue(), knobValueFor (*size));
    EXPECT_FALSE (size->updating);
    EXPECT_TRUE (host.events.empty()) << host.describe();
}

TEST_F (BindingTest, AKnobDragIsReportedBetweenBeginAndEndGestures)
{
    state.bind ("size", &knob);
    HostRecorder host (*size);

    dragUp (knob, 50.0f);

    // A drag reports begin first, end last, and only value events in between. The final normalised
    // value must match the knob's value.
    ASSERT_GE (host.events.size(), 3u) << host.describe();
    EXPECT_EQ (host.events.front(), "begin");
    EXPECT_EQ (host.events.back(), "end");
    EXPECT_EQ (host.count ("value"), (int) host.events.size() - 2);
    EXPECT_FLOAT_EQ (size->getValue(), size->normalise ((float) knob.getValue()));
    EXPECT_GT (size->getValue(), 0.5f);
}

TEST_F (BindingTest, AHostChangeDuringADragDropsTheNextDragStep)
{
    state.bind ("size", &knob);
    ASSERT_TRUE (refreshesHaveRun ({ size }));
    HostRecorder host (*size);

    const auto start = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEvent (knob, start, juce::ModifierKeys::leftButtonModifier, 1, start));
    knob.mouseDrag (mouseEvent (knob, start.translated (0.0f, -20.0f), juce::ModifierKeys::leftButtonModifier, 1, start));
    ASSERT_TRUE (refreshesHaveRun ({ size }));
    const auto valuesSent = host.count ("value");
    ASSERT_GE (valuesSent, 1) << host.describe();
    EXPECT_FLOAT_EQ (size->getValue(), size->normalise ((float) knob.getValue()));

    // The host value set mid-drag makes the next drag step get discarded instead of overwriting
    // it. The later refresh moves the knob to the host's value, and the gesture still has exactly
    // one begin and one end.
    size->setValue (0.1f); // the host automates while the user still drags

    knob.mouseDrag (mouseEvent (knob, start.translated (0.0f, -60.0f), juce::ModifierKeys::leftButtonModifier, 1, start));
    EXPECT_FLOAT_EQ (size->getValue(), 0.1f) << "the drag step is dropped";
    EXPECT_EQ (host.count ("value"), valuesSent) << host.describe();
    EXPECT_FALSE (size->updating);

    ASSERT_TRUE (refreshesHaveRun ({ size }));
    EXPECT_FLOAT_EQ ((float) knob.getValue(), knobValueFor (*size)) << "the knob jumps back to the host's value";

    knob.mouseUp (mouseEvent (knob, start, {}, 1, start));
    EXPECT_EQ (host.count ("begin"), 1);
    EXPECT_EQ (host.count ("end"), 1);
}

TEST_F (BindingTest, ADoubleClickResetsToTheDefaultWithoutGestures)
{
    state.bind ("size", &knob);
    size->setValue (0.9f);
    ASSERT_TRUE (refreshesHaveRun ({ size }));
    HostRecorder host (*size);

    // The double click, click count 2, goes to the parameter itself. The reset applies when
    // clickHandled flushes, as a single value with no gesture around it, printed with 3 decimals.
    size->mouseDown (mouseEvent (knob, { 30.0f, 30.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_TRUE (clickHandled ({ size }));

    EXPECT_FLOAT_EQ (size->getValue(), size->getDefaultValue());
    EXPECT_EQ (host.count ("begin") + host.count ("end"), 0) << host.describe();
    ASSERT_EQ (host.count ("value"), 1) << host.describe();
    EXPECT_EQ (host.events.front(), "value " + juce::String (size->getDefaultValue(), 3));
}

//==============================================================================
TEST_F (BindingTest, BindingAButtonTakesTheParametersStateSilently)
{
    // The value is set and flushed before binding, so the button takes it over at bind time.
    // Binding neither changes the value nor tells the host.
    bypass->setValue (1.0f);
    ASSERT_TRUE (refreshesHaveRun ({ bypass }));
    HostRecorder host (*bypass);

    state.bind ("bypass", &button);

    EXPECT_EQ (bypass->button, &button);
    EXPECT_EQ (button.getName(), "Bypass");
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_TRUE (host.events.empty()) << host.describe();
}

TEST_F (BindingTest, ButtonRefreshDoesNotEchoAndAClickIsSentWithoutGesture)
{
    state.bind ("bypass", &button);
    HostRecorder host (*bypass);

    bypass->setValue (1.0f);
    ASSERT_TRUE (refreshesHaveRun ({ bypass }));
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_TRUE (host.events.empty()) << "the refresh is not reported back: " << host.describe();

    // A click flips the toggle and sends one value without begin or end, unlike the combo-box edit
    // further down.
    button.triggerClick();
    ASSERT_TRUE (clickHandled ({ bypass }));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (bypass->getValue(), 0.0f);
    EXPECT_EQ (host.describe(), "value 0.000");
}

//==============================================================================
TEST_F (BindingTest, ComboBoxesFollowAndEditTheParameter)
{
    // Mode has default 2 in a 1–4 range with step 1. The combo item ids 1–4 match these values, so
    // a default of 2 selects id 2 and normalised 1.0 selects id 4.
    auto* mode = new PellAudioParameter ("mode", "Mode", 2.0f, 1.0f, 4.0f, 1.0f, 1.0f);
    state.addAudioParameter (mode);

    juce::ComboBox box, linked;
    for (auto* b : { &box, &linked })
        b->addItemList ({ "One", "Two", "Three", "Four" }, 1);

    HostRecorder host (*mode);
    mode->bind (&box, true);
    // The linked box only follows the parameter. It is refreshed along with the main box.
    mode->bindLinked (&linked);
    ASSERT_TRUE (refreshesHaveRun ({ mode }));
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (linked.getSelectedId(), 2);
    EXPECT_EQ (box.getName(), "Mode");
    EXPECT_TRUE (host.events.empty()) << "binding tells the host nothing: " << host.describe();

    // A synchronous selection change on the main box is reported as a full begin, value, end
    // gesture.
    box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (mode->getValue(), 1.0f);
    EXPECT_EQ (host.describe(), "begin, value 1.000, end");

    ASSERT_TRUE (refreshesHaveRun ({ mode }));
    EXPECT_EQ (linked.getSelectedId(), 4);
    EXPECT_EQ (mode->getText (0.0f, 0), "Four");

    mode->setValue (0.0f);
    ASSERT_TRUE (refreshesHaveRun ({ mode }));
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (linked.getSelectedId(), 1);
    EXPECT_EQ (host.describe(), "begin, value 1.000, end") << "refreshes are not echoed";

    // A binding without notification stops the refreshes altogether.
    mode->unBind();
    // Binding with false leaves notifyUI off. setValue then posts nothing, and the box stays at id
    // 1 even after all posted messages have run.
    mode->bind (&box, false);
    EXPECT_FALSE (mode->notifyUI);
    mode->setValue (1.0f);
    EXPECT_FALSE (mode->isUpdatePending()) << "no refresh is posted, so none can come later";
    ASSERT_TRUE (orvtest::runPostedMessages());
    EXPECT_EQ (box.getSelectedId(), 1);

    // The boxes are locals destroyed before TearDown runs, so the parameter has to let go of them
    // here.
    mode->unBind();
}

TEST_F (BindingTest, AfterUnBindNoWidgetFollowsAndNoWidgetEdits)
{
    state.bind ("size", &knob);
    state.bind ("bypass", &button);
    size->unBind();
    bypass->unBind();

    // Unbinding clears the widget pointers but leaves notifyUI on and the state's own listener
    // attached. Host changes reach no widget, and widget edits reach neither the parameter nor the
    // host.
    EXPECT_EQ (size->slider, nullptr);
    EXPECT_EQ (bypass->button, nullptr);
    EXPECT_TRUE (size->notifyUI);
    EXPECT_EQ (size->listeners.size(), 1) << "the state still listens";

    const auto knobBefore = knob.getValue();
    size->setValue (0.95f);
    bypass->setValue (1.0f);
    ASSERT_TRUE (refreshesHaveRun ({ size, bypass }));
    EXPECT_EQ (knob.getValue(), knobBefore);
    EXPECT_FALSE (button.getToggleState());

    HostRecorder host (*size);
    dragUp (knob, 40.0f);
    button.triggerClick();
    ASSERT_TRUE (clickHandled ({ size, bypass }));
    EXPECT_FLOAT_EQ (size->getValue(), 0.95f);
    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_TRUE (host.events.empty()) << host.describe();
}

//==============================================================================
TEST_F (BindingTest, HoverBubbleShowsNameAndValueAboveThePanel)
{
    state.bind ("size", &knob);
    // Entering the bound knob creates the bubble under the top level's first child. Its text reads
    // name, colon, then the value with two decimals.
    size->mouseEnter (mouseEvent (knob, { 5.0f, 5.0f }, {}));

    ASSERT_NE (size->popupDisplay, nullptr);
    auto& bubble = *size->popupDisplay;
    EXPECT_EQ (bubble.getParentComponent(), &editor) << "without a plug-in editor, the top level's first child shows it";
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_TRUE (bubble.isAlwaysOnTop());
    EXPECT_EQ (bubble.text, "Size: 2.00");
    EXPECT_EQ (&bubble.getLookAndFeel(), &lnf);

    int w = 0, h = 0;
    bubble.getContentSize (w, h);
    // The bubble is the text width rounded up plus 12 px wide, and 1.5 times the font height,
    // truncated, tall.
    EXPECT_EQ (w, (int) std::ceil (bubble.font.getStringWidthFloat (bubble.text)) + 12);
    EXPECT_EQ (h, (int) (bubble.font.getHeight() * 1.5f));

    // The bubble follows edits made on the knob.
    knob.setValue (10.0, juce::sendNotificationSync);
    EXPECT_EQ (bubble.text, "Size: 10.00");

    // Leaving the knob destroys the bubble.
    size->mouseExit (mouseEvent (knob, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (size->popupDisplay, nullptr);
}

TEST_F (BindingTest, NoBubbleForADisabledKnobAnotherComponentOrWhenSwitchedOff)
{
    state.bind ("size", &knob);

    // Each of three conditions alone must prevent the bubble: a disabled ancestor, an event from a
    // component other than the bound knob, and popupDisplayEnabled being off.
    panel.setEnabled (false);
    size->mouseEnter (mouseEvent (knob, {}, {}));
    EXPECT_EQ (size->popupDisplay, nullptr) << "disabled parent";
    panel.setEnabled (true);

    size->mouseEnter (mouseEvent (otherKnob, {}, {}));
    EXPECT_EQ (size->popupDisplay, nullptr) << "not the bound knob";

    size->popupDisplayEnabled = false;
    size->mouseEnter (mouseEvent (knob, {}, {}));
    EXPECT_EQ (size->popupDisplay, nullptr) << "switched off";
}

TEST_F (BindingTest, ABubbleLeftByAClosedEditorLetsGoOfTheLookAndFeel)
{
    state.bind ("size", &knob);
    size->mouseEnter (mouseEvent (knob, {}, {}));
    ASSERT_NE (size->popupDisplay, nullptr);

    // The bubble takes its look-and-feel from its parents. Once removed from the editor, as when
    // the editor closes, it no longer refers to the fixture's look-and-feel.
    editor.removeChildComponent (size->popupDisplay.get());
    EXPECT_NE (&size->popupDisplay->getLookAndFeel(), &lnf);
}

//==============================================================================
struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled, ticked, header, separator, hasSubMenu;
};

// Flattens only the top level of a menu into comparable records; submenus are not entered.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader,
                             item.isSeparator, item.subMenu != nullptr });
    }

    return entries;
}

// Returns the submenu of the first item whose text matches, or null. Callers dereference the
// result, so the name must exist.
const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();

    return nullptr;
}

TEST_F (BindingTest, RightClickMenuOffersMidiLearnAndUnlearnOnlyWithAController)
{
    state.bind ("size", &knob);

    // The base menu has three entries: an "Options" header, "Midi Learn" with id 1, and "Midi
    // Unlearn" with id 2. Unlearn is disabled until a MIDI controller is assigned, 7 here.
    auto entries = entriesOf (size->createPopupMenu (&knob));
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "Options");
    EXPECT_EQ (entries[1].id, 1);
    EXPECT_EQ (entries[1].text, "Midi Learn");
    EXPECT_TRUE (entries[1].enabled);
    EXPECT_FALSE (entries[1].ticked);
    EXPECT_EQ (entries[2].id, 2);
    EXPECT_EQ (entries[2].text, "Midi Unlearn");
    EXPECT_FALSE (entries[2].enabled);

    size->midiController = 7;
    EXPECT_TRUE (entriesOf (size->createPopupMenu (&knob))[2].enabled);
}

TEST_F (BindingTest, AMenuChoiceGoesToTheListenersAndClosesTheBubble)
{
    state.bind ("size", &knob);
    size->mouseEnter (mouseEvent (knob, {}, {}));

    // Result 0 is a dismissed menu. It requests nothing but still closes the bubble. Result 2
    // requests unlearn and records this parameter as the target.
    size->handlePopupMenuResult (0);
    EXPECT_FALSE (state.midiLearnRequested || state.midiUnlearnRequested) << "a dismissed menu tells nobody";
    EXPECT_EQ (size->popupDisplay, nullptr);

    size->handlePopupMenuResult (2);
    EXPECT_TRUE (state.midiUnlearnRequested);
    EXPECT_EQ (state.midiLearnParameter, size);
}

TEST_F (BindingTest, APopupClickDoesNothingWhileTheMenuIsSwitchedOff)
{
    state.bind ("size", &knob);
    size->popupMenuEnabled = false;
    size->mouseEnter (mouseEvent (knob, {}, {}));

    // A right click and a ctrl + left click are both tried. With popupMenuEnabled off, neither
    // opens a menu nor hides the bubble.
    for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        size->mouseDown (mouseEvent (knob, { 30.0f, 30.0f }, mods));
        EXPECT_NE (size->popupDisplay, nullptr) << "no menu was shown, the bubble stays";
        EXPECT_FALSE (state.midiLearnRequested);
    }
}

//==============================================================================
class RowRecorder : public tavrine::ModulationMatrixState::Listener
{
public:
    // Only row changes are recorded, and the other callbacks do nothing.
    void rowChanged (int row, bool) override { changedRows.add (row); }
    void sourceUseChanged (int, bool, bool) override {}
    void loadBegins() override {}
    void destinationTaken (int) override {}

    juce::Array<int> changedRows;
};

TEST_F (BindingTest, LinkedMatrixAddsModulationEntriesThatEditItsRows)
{
    // Four rows, with "---" at index 0 of both name lists. Row 2 already routes LFO 1 to Size.
    tavrine::ModulationMatrixState matrix (processor, 4);
    matrix.sourceNames = { "---", "LFO 1", "LFO 2", "Env" };
    matrix.destinationNames = { "---", "Size" };
    matrix.setRow (2, 1, 1, "LFO 1", "Size");
    RowRecorder rows;
    matrix.listeners.add (&rows);

    // Linking the parameter to the matrix as destination 1 adds the modulation section to its
    // menu.
    size->modulationState = &matrix;
    size->modulationIndex = 1;

    const auto menu = size->createPopupMenu (&knob);
    const auto entries = entriesOf (menu);
    // With one row targeting Size, the menu has 10 entries. After the three base entries come a
    // separator, a header, one submenu per row, another separator, then Add, Remove and Remove
    // All.
    ASSERT_EQ (entries.size(), 10u);
    EXPECT_TRUE (entries[3].separator);
    EXPECT_TRUE (entries[4].header);
    EXPECT_EQ (entries[4].text, "Modulation Sources");
    EXPECT_EQ (entries[5].text, "LFO 1");
    EXPECT_TRUE (entries[6].separator);
    EXPECT_EQ (entries[7].text, "Add Modulation Source");
    EXPECT_EQ (entries[8].text, "Remove Modulation Source");
    EXPECT_TRUE (entries[8].enabled);
    EXPECT_EQ (entries[9].text, "Remove All Modulation Sources");
    EXPECT_EQ (entries[9].id, 9);
    EXPECT_TRUE (entries[9].enabled);

    const auto rowEntries = entriesOf (*subMenuOf (menu, "LFO 1"));
    ASSERT_EQ (rowEntries.size(), 2u);
    // Ids run in order: 3 and 4 switch the row on and off, 5–7 pick the three real sources in Add,
    // 8 is the single Remove entry and 9 is Remove All.
    EXPECT_EQ (rowEntries[0].id, 3);
    EXPECT_TRUE (rowEntries[0].ticked) << "the row is on";
    EXPECT_EQ (rowEntries[1].id, 4);
    EXPECT_FALSE (rowEntries[1].ticked);

    const auto addEntries = entriesOf (*subMenuOf (menu, "Add Modulation Source"));
    ASSERT_EQ (addEntries.size(), 3u);
    EXPECT_EQ (addEntries[0].id, 5);
    EXPECT_EQ (addEntries[2].text, "Env");
    EXPECT_EQ (addEntries[2].id, 7);
    EXPECT_EQ (entriesOf (*subMenuOf (menu, "Remove Modulation Source"))[0].id, 8);

    // Choosing 4 switches row 2 off and notifies the listener with row 2.
    size->handlePopupMenuResult (4);
    EXPECT_FALSE (matrix.rows[2]->enabled);
    EXPECT_EQ (rows.changedRows.getLast(), 2);

    // Choosing 7 adds Env, which lands enabled in row 0 with destination 1.
    size->handlePopupMenuResult (7);
    EXPECT_EQ (matrix.rows[0]->sourceName, "Env");
    EXPECT_EQ (matrix.rows[0]->destination, 1);
    EXPECT_TRUE (matrix.rows[0]->enabled);

    // Two rows now target the parameter: "Remove All" has moved to 3 + 2 * 2 + 3 + 2 = 12.
    const auto moved = entriesOf (size->createPopupMenu (&knob));
    EXPECT_EQ (moved.back().id, 12);
    // Remove All leaves every row, not only those aimed at Size, with destination name "---".
    size->handlePopupMenuResult (12);

    for (auto* row : matrix.rows)
        EXPECT_EQ (row->destinationName, "---");

    const auto empty = entriesOf (size->createPopupMenu (&knob));
    // With no rows targeting the parameter, both Remove entries are disabled.
    ASSERT_EQ (empty.size(), 7u) << "no row entries, no second separator";
    EXPECT_EQ (empty[4].text, "Add Modulation Source");
    EXPECT_EQ (empty[5].text, "Remove Modulation Source");
    EXPECT_FALSE (empty[5].enabled);
    EXPECT_FALSE (empty[6].enabled);

    // The matrix is a local that dies before the parameter, so the link and the listener are
    // dropped first.
    size->modulationState = nullptr;
    matrix.listeners.remove (&rows);
}
} // namespace
