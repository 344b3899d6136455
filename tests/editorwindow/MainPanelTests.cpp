// The main panel: its children in place and z-order with their artwork, the parameter bindings
// made when it opens and undone before its widgets go, the push buttons, and its painting.

#include "EditorWindowTestSupport.h"

#include <BinaryData.h>

namespace
{
using namespace orv::test;

// Decodes a named embedded resource through the JUCE image cache. An unknown name gives a null
// image rather than a failure. Images compare equal only when they share pixel data, so the checks
// below rely on the cache returning the same image the widgets were given.
juce::Image artwork (const char* resourceName)
{
    // Filled in by getNamedResource with the resource's byte count; it is only read when data is
    // not null.
    int size = 0;
    const auto* data = OrvArtwork::getNamedResource (resourceName, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

/** The largest difference of any channel between two images of the same size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // Starts at zero, so two empty images report no difference at all.
    int largest = 0;

    // Walks only a's dimensions, so b must be at least as large; callers pass images of the same
    // size.
    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);

            // Compares all four channels as signed ints. For example, red 200 against 198 gives 2,
            // which is the most the knob check accepts.
            for (auto d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(),
                            p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                largest = juce::jmax (largest, std::abs (d));
        }
    }

    return largest;
}

using MainPanel = FreshProductFolderTest;

//==============================================================================
TEST_F (MainPanel, ChildrenSitAtTheirDesignBoundsInCreationOrder)
{
    Processor processor;
    OpenEditor editor (processor);
    // Every check below goes through the editor's main panel.
    auto& panel = *editor->mainUI;

    struct Child
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // Row order is the expected child index, which is the creation order that sets z-order. Each
    // rectangle is the child's bounds in the panel's own pixels.
    const Child children[] = {
        { panel.bypassButton.get(), { 1242, 593, 132, 54 } },
        { panel.predelayKnob.get(), { 99, 331, 142, 133 } },
        { panel.sizeKnob.get(), { 633, 107, 142, 133 } },
        { panel.bandKnob.get(), { 366, 331, 142, 133 } },
        { panel.widthKnob.get(), { 900, 107, 142, 133 } },
        { panel.dampKnob.get(), { 633, 331, 142, 133 } },
        { panel.mixKnob.get(), { 1167, 107, 142, 133 } },
        { panel.modKnob.get(), { 900, 331, 142, 133 } },
        { panel.earlySizeKnob.get(), { 99, 107, 142, 133 } },
        { panel.earlyLevelKnob.get(), { 366, 107, 142, 133 } },
        { panel.previousPresetButton.get(), { 101, 593, 54, 54 } },
        { panel.nextPresetButton.get(), { 553, 593, 54, 54 } },
        { panel.presetNameButton.get(), { 164, 595, 380, 50 } },
        { panel.savePresetButton.get(), { 665, 593, 132, 54 } },
        { panel.resetButton.get(), { 803, 593, 132, 54 } },
        { panel.inputMeter.get(), { 1424, 116, 19, 345 } },
        { panel.outputMeter.get(), { 1498, 116, 19, 345 } },
        { panel.hiddenButton.get(), { 616, -64, 16, 24 } },
    };

    // Stops here if the count differs, because the index checks in the loop would then be
    // meaningless.
    ASSERT_EQ (panel.getNumChildComponents(), (int) std::size (children));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (1594, 661));

    for (int i = 0; i < (int) std::size (children); ++i)
    {
        // Traces the 1-based row, so a failure names the entry that broke.
        SCOPED_TRACE (i + 1);
        EXPECT_EQ (panel.getIndexOfChildComponent (children[i].component), i);
        EXPECT_EQ (children[i].component->getBounds(), children[i].bounds);
        EXPECT_TRUE (children[i].component->isVisible());
        // Compared by address: every child must share the plugin state's look-and-feel object, not
        // a copy.
        EXPECT_EQ (&children[i].component->getLookAndFeel(), processor.pluginState.lookAndFeel.get());
    }

    // Out of sight and see-through, in case it ever showed.
    auto& hidden = *panel.hiddenButton;
    // The hidden button runs from y -64 to -40, entirely above the panel's top edge.
    EXPECT_FALSE (panel.getLocalBounds().intersects (hidden.getBounds()));
    EXPECT_TRUE (hidden.getButtonText().isEmpty());

    // Each colour must be set on the button itself and be transparent; a transparent colour
    // inherited from the look-and-feel would fail isColourSpecified.
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        EXPECT_TRUE (hidden.isColourSpecified (id) && hidden.findColour (id).isTransparent());

    for (auto* meter : { panel.inputMeter.get(), panel.outputMeter.get() })
    {
        // The meters span -60 to +6 with interval 0, so values are continuous rather than snapped.
        EXPECT_EQ (meter->getMinimum(), -60.0);
        EXPECT_EQ (meter->getMaximum(), 6.0);
        EXPECT_EQ (meter->getInterval(), 0.0);

        // Silent until the level meter sends its first values.
        EXPECT_EQ (meter->getValue(), -60.0);
        // Frame 0 goes with the minimum value of -60.
        EXPECT_EQ (meter->getCurrentFrame(), 0);
    }

    EXPECT_EQ (panel.presetNameButton->getButtonText(), "Init");
}

TEST_F (MainPanel, EveryWidgetShowsItsOwnArtwork)
{
    Processor processor;
    OpenEditor editor (processor);
    auto& panel = *editor->mainUI;

    struct Pictures
    {
        tavrine::ImageToggleButton* button;
        const char *off, *hover, *on;
    };

    const Pictures buttons[] = {
        { panel.bypassButton.get(), "resource_Bypass_off_png", "resource_Bypass_hover_png", "resource_Bypass_on_png" },
        { panel.previousPresetButton.get(), "resource_Previous_off_png", "resource_Previous_hover_png", "resource_Previous_on_png" },
        { panel.nextPresetButton.get(), "resource_Next_off_png", "resource_Next_hover_png", "resource_Next_on_png" },
        { panel.savePresetButton.get(), "resource_Save_off_png", "resource_Save_hover_png", "resource_Save_on_png" },
        { panel.resetButton.get(), "resource_Reset_off_png", "resource_Reset_hover_png", "resource_Reset_on_png" },
    };

    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.off);
        // False means the button draws its three pictures instead of the look-and-feel's default
        // drawing.
        EXPECT_FALSE (b.button->useDefaultLook);
        EXPECT_TRUE (b.button->offImage.isValid());
        EXPECT_EQ (b.button->offImage, artwork (b.off));
        EXPECT_EQ (b.button->hoverImage, artwork (b.hover));
        EXPECT_EQ (b.button->onImage, artwork (b.on));
        // The off picture is exactly the button's size, so it is drawn without scaling.
        EXPECT_EQ (b.button->offImage.getBounds(), b.button->getLocalBounds());
    }

    // The preset name button is the exception: it keeps the default look.
    EXPECT_TRUE (panel.presetNameButton->useDefaultLook);

    struct Strip
    {
        tavrine::Knob* knob;
        const char* strip;
        bool vertical;
    };

    // Knobs read frames from vertical strips and meters from horizontal ones; the flag picks the
    // direction for each.
    const Strip knobs[] = {
        { panel.earlySizeKnob.get(), "resource_Knob_early_strip_png", true },
        { panel.earlyLevelKnob.get(), "resource_Knob_early_strip_png", true },
        { panel.predelayKnob.get(), "resource_Knob_main_strip_png", true },
        { panel.sizeKnob.get(), "resource_Knob_main_strip_png", true },
        { panel.bandKnob.get(), "resource_Knob_main_strip_png", true },
        { panel.widthKnob.get(), "resource_Knob_main_strip_png", true },
        { panel.dampKnob.get(), "resource_Knob_main_strip_png", true },
        { panel.mixKnob.get(), "resource_Knob_main_strip_png", true },
        { panel.modKnob.get(), "resource_Knob_main_strip_png", true },
        { panel.inputMeter.get(), "resource_Meter_strip_png", false },
        { panel.outputMeter.get(), "resource_Meter_strip_png", false },
    };

    // Sets the meters to these levels first, so each meter is compared at the frame those levels
    // select rather than only at silence.
    editor->updateLevelMetersUI (0.1f, 0.7f);

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.knob->getName() + " " + k.strip);
        const auto strip = artwork (k.strip);
        const auto frame = k.knob->getCurrentFrame();
        const auto w = k.knob->getWidth(), h = k.knob->getHeight();
        // The current frame picks one tile of the strip. For example, frame 3 of a 142x133 knob on
        // a vertical strip is the tile at y 399.
        const auto source = k.vertical ? strip.getClippedImage ({ 0, frame * h, w, h })
                                       : strip.getClippedImage ({ frame * w, 0, w, h });

        // Allows up to 2 per channel for rounding when the widget paints its frame.
        EXPECT_LE (largestDifference (paintToImage (*k.knob), source), 2);
    }
}

TEST_F (MainPanel, PaintsTheBackgroundArtworkOrAFlatColourWithoutIt)
{
    Processor processor;
    OpenEditor editor (processor);
    auto& panel = *editor->mainUI;

    const auto background = artwork ("resource_MainUI_background_png");
    // Asserted rather than expected: without the same image, the pixel comparisons below would be
    // meaningless.
    ASSERT_EQ (panel.backgroundImage, background);

    // Spots no child covers.
    const juce::Point<int> spots[] = { { 5, 5 }, { 800, 20 }, { 1580, 640 }, { 50, 500 } };

    const auto painted = paintToImage (panel);

    for (auto spot : spots)
        EXPECT_EQ (painted.getPixelAt (spot.x, spot.y), background.getPixelAt (spot.x, spot.y));

    // With no background image, paint falls back to a flat fill.
    panel.backgroundImage = {};
    const auto flat = paintToImage (panel);

    // Each uncovered spot must equal that opaque colour exactly.
    for (auto spot : spots)
        EXPECT_EQ (flat.getPixelAt (spot.x, spot.y), juce::Colour (0xff252e32));
}

//==============================================================================
TEST_F (MainPanel, KnobsAndBypassAreBoundToTheirParametersByID)
{
    Processor processor;
    OpenEditor editor (processor);
    auto& panel = *editor->mainUI;

    struct Binding
    {
        const char* id;
        tavrine::Knob* knob;
    };

    const Binding bindings[] = {
        { PREDELAY, panel.predelayKnob.get() }, { SIZE, panel.sizeKnob.get() },
        { BANDWIDTH, panel.bandKnob.get() }, { DAMPING, panel.dampKnob.get() },
        { WIDTH, panel.widthKnob.get() }, { MIX, panel.mixKnob.get() },
        { MODULATION, panel.modKnob.get() }, { EARLY_LEVEL, panel.earlyLevelKnob.get() },
        { EARLY_SIZE, panel.earlySizeKnob.get() },
    };

    for (const auto& b : bindings)
    {
        SCOPED_TRACE (b.id);
        auto& p = parameter (processor, b.id);
        // The parameter keeps a pointer to the widget bound to it; that pointer is what the
        // binding check reads.
        EXPECT_EQ (p.slider, b.knob);
        EXPECT_EQ (b.knob->getName(), p.name);
        EXPECT_EQ (b.knob->getMinimum(), p.range.start);
        EXPECT_EQ (b.knob->getMaximum(), p.range.end);
        // The parameter holds a normalised 0..1 value, and the knob works in range units. The
        // tolerance is relative, so a value of 0 must match exactly.
        const auto valueInUnits = p.range.convertFrom0to1 (p.getValue());
        EXPECT_NEAR (b.knob->getValue(), valueInUnits, 1.0e-6 * std::abs (valueInUnits));

        // A knob turned by the user moves its own parameter, and the host hears of it once.
        HostRecorder host (p);
        // Heads for whichever end differs from the current value, so the knob always moves and
        // sends exactly one notification.
        const auto toMaximum = p.getValue() < 1.0f;
        b.knob->setValue (toMaximum ? b.knob->getMaximum() : b.knob->getMinimum(), juce::sendNotificationSync);
        EXPECT_EQ (p.getValue(), toMaximum ? 1.0f : 0.0f);
        EXPECT_EQ (host.count ("value"), 1) << host.describe();
        // Pending refreshes must finish before the next binding is tested, so one parameter's
        // updates cannot reach the next.
        ASSERT_TRUE (refreshesHaveRun ({ &p }));
    }

    auto& bypass = parameter (processor, BYPASS);
    EXPECT_EQ (bypass.button, panel.bypassButton.get());
    EXPECT_EQ (panel.bypassButton->getName(), bypass.name);

    // The meters only display levels; no parameter may hold either of them as its slider.
    for (auto* meter : { panel.inputMeter.get(), panel.outputMeter.get() })
        for (auto* p : processor.pluginState.parameters)
            EXPECT_NE (p->slider, meter);
}

TEST_F (MainPanel, OpeningWithBypassOnShowsItWithoutTellingTheParameterOrTheHost)
{
    Processor processor;
    auto& bypass = parameter (processor, BYPASS);
    bypass.setValue (1.0f);
    // The refresh is drained before the editor opens, so the editor reads a value that has
    // settled.
    ASSERT_TRUE (refreshesHaveRun ({ &bypass }));

    // The recorder is attached before the editor opens, so any value the binding pushed would show
    // up as an event.
    HostRecorder host (bypass);
    OpenEditor editor (processor);
    auto& button = *editor->mainUI->bypassButton;

    EXPECT_TRUE (button.getToggleState());
    // The button shows its on picture straight away, with no click.
    EXPECT_EQ (button.getImageToShow (false), button.onImage);
    EXPECT_EQ (bypass.getValue(), 1.0f);
    EXPECT_TRUE (host.events.empty()) << host.describe();
    // The processor's own bypass flag agrees with the parameter.
    EXPECT_TRUE ((bool) processor.bypassed);
}

TEST_F (MainPanel, PushButtonsNeverToggleWhileBypassTogglesAndItsParameterFollows)
{
    Processor processor;
    OpenEditor editor (processor);
    auto& panel = *editor->mainUI;

    for (auto* button : { panel.previousPresetButton.get(), panel.nextPresetButton.get(), panel.presetNameButton.get(),
                          panel.savePresetButton.get(), panel.resetButton.get() })
        EXPECT_FALSE (button->getClickingTogglesState());

    // Those whose click opens no modal dialog are clicked for real.
    for (auto* button : { panel.previousPresetButton.get(), panel.nextPresetButton.get(), panel.resetButton.get() })
    {
        // The click is handled asynchronously, so the test waits for clickHandled before reading
        // the toggle state.
        button->triggerClick();
        ASSERT_TRUE (clickHandled (processor.pluginState.parameters));
        EXPECT_FALSE (button->getToggleState());
        // The picture is back to off after the click, so the button never stays lit.
        EXPECT_EQ (button->getImageToShow (false), button->offImage);
    }

    auto& bypass = parameter (processor, BYPASS);
    panel.bypassButton->triggerClick();
    // Each bypass click flips the toggle, and the parameter follows: first to 1.
    ASSERT_TRUE (clickHandled ({ &bypass }));
    EXPECT_TRUE (panel.bypassButton->getToggleState());
    EXPECT_EQ (bypass.getValue(), 1.0f);

    panel.bypassButton->triggerClick();
    ASSERT_TRUE (clickHandled ({ &bypass }));
    EXPECT_FALSE (panel.bypassButton->getToggleState());
    // The second click brings both back, the parameter to 0.
    EXPECT_EQ (bypass.getValue(), 0.0f);
}

TEST_F (MainPanel, ClosingUnbindsEveryParameterAndReopeningBindsEachOnce)
{
    Processor processor;
    auto& mix = parameter (processor, MIX);

    {
        OpenEditor first (processor);
        // Closing must clear every slider and button pointer before the widgets are destroyed.
        first.close();

        for (auto* p : processor.pluginState.parameters)
        {
            SCOPED_TRACE (p->paramID);
            EXPECT_EQ (p->slider, nullptr);
            EXPECT_EQ (p->button, nullptr);
        }

        // A change while no editor is open touches no widget.
        mix.setValue (0.9f);
        ASSERT_TRUE (refreshesHaveRun ({ &mix }));
    }

    OpenEditor second (processor);
    auto& panel = *second->mainUI;
    // The reopened knob starts at the value that was set while no editor was open.
    EXPECT_NEAR (panel.mixKnob->getValue(), mix.range.convertFrom0to1 (0.9f), 1.0e-6);

    HostRecorder host (mix);
    // 0.5 is in the knob's range units, not normalised; the host must still hear of it exactly
    // once, so the second binding is not doubled.
    panel.mixKnob->setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (host.count ("value"), 1) << host.describe();
    ASSERT_TRUE (refreshesHaveRun ({ &mix }));

    // And the knob follows the parameter again, whoever changes it.
    mix.setValue (0.1f);
    ASSERT_TRUE (refreshesHaveRun ({ &mix }));
    EXPECT_NEAR (panel.mixKnob->getValue(), mix.range.convertFrom0to1 (0.1f), 1.0e-6);
}

TEST (MainPanelWithoutParameters, WidgetsBoundToTheFallbackAreReleasedToo)
{
    // A state in which no ID is registered: every widget binds to the fallback parameter.
    StateOwningProcessor processor;
    // Every lookup by ID lands on this one parameter, so several widgets bind to it in turn.
    auto& fallback = *processor.state.fallbackParameter;

    {
        // Built straight from the state with no editor, inside a scope, so its destructor runs
        // before the checks below.
        MainUI panel (processor.state);
        EXPECT_EQ (fallback.button, panel.bypassButton.get());
        // Only that some slider is bound; which knob was bound last is left unchecked.
        EXPECT_NE (fallback.slider, nullptr);
    }

    EXPECT_EQ (fallback.button, nullptr);
    EXPECT_EQ (fallback.slider, nullptr);

    // Moves the value to the opposite end, so the refresh really has work to do while no widget is
    // bound.
    fallback.setValue (fallback.getValue() > 0.5f ? 0.0f : 1.0f);
    ASSERT_TRUE (refreshesHaveRun ({ &fallback }));
}
} // namespace
