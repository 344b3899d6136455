// The editor as a user meets it: the value bubble inside the stand-alone application's window,
// a click whose listener closes the editor, a right-click on the bypass button, the keys a host's
// window receives after a click on the panel, and a host's state with a name of megabytes.

#include "EditorWindowTestSupport.h"
#include "editor/PresetBrowsing.h"
#include "framework/PopupDisplayComponent.h"
#include "framework/UntrustedXml.h"

#include <vector>

namespace
{
using namespace orv::test;

using EditorInUse = FreshProductFolderTest;

//==============================================================================
TEST_F (EditorInUse, TheValueBubbleShowsInTheEditorInsideAStandAloneWindow)
{
    Processor processor;
    OpenEditor editor (processor);

    // The stand-alone application's window: a document window with its title-bar buttons, which are
    // its first children. It is not put on the desktop, so no display is needed; the component tree
    // the bubble is placed in is the same.
    juce::DocumentWindow window ("Orv Reverb", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setContentNonOwned (editor.editor, true);
    ASSERT_NE (dynamic_cast<juce::Button*> (window.getChildComponent (0)), nullptr);

    auto& size = parameter (processor, SIZE);
    auto& knob = *editor->mainUI->sizeKnob;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    size.mouseEnter (mouseEvent (knob, centre, {}));

    ASSERT_NE (size.popupDisplay, nullptr);
    auto& bubble = *size.popupDisplay;
    EXPECT_EQ (bubble.getParentComponent(), editor.editor);
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.text, size.getDisplayText());

    // Wholly inside the editor, next to the knob as the scaled panel shows it.
    const auto knobInEditor = editor->getLocalArea (&knob, knob.getLocalBounds());
    EXPECT_FALSE (bubble.getBounds().isEmpty());
    EXPECT_TRUE (editor->getLocalBounds().contains (bubble.getBounds())) << bubble.getBounds().toString();
    EXPECT_TRUE (bubble.getBounds().expanded (30).intersects (knobInEditor))
        << bubble.getBounds().toString() << " knob " << knobInEditor.toString();

    // And the window shows it: its pixels there change when the bubble goes.
    const auto bubbleInWindow = window.getLocalArea (editor.editor, bubble.getBounds());
    const auto withBubble = paintToImage (window).getClippedImage (bubbleInWindow);

    size.mouseExit (mouseEvent (knob, centre, {}));
    EXPECT_EQ (size.popupDisplay, nullptr);

    const auto withoutBubble = paintToImage (window).getClippedImage (bubbleInWindow);
    int changedPixels = 0;

    for (int y = 0; y < withBubble.getHeight(); ++y)
        for (int x = 0; x < withBubble.getWidth(); ++x)
            changedPixels += withBubble.getPixelAt (x, y) != withoutBubble.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changedPixels, withBubble.getWidth() * withBubble.getHeight() / 4);
}

//==============================================================================
/** Closes the editor from inside a click, as a host may while the preset menu or the save dialog
    runs its modal loop inside the click. */
class ClosesTheEditor final : public juce::Button::Listener
{
public:
    explicit ClosesTheEditor (OpenEditor& e) : editor (e) {}

    void buttonClicked (juce::Button*) override
    {
        editor.close();
        closed = true;
    }

    OpenEditor& editor;
    bool closed = false;
};

TEST_F (EditorInUse, AButtonWhoseClickClosesTheEditorIsNotTouchedAfterwards)
{
    // Run under AddressSanitizer, a write into the deleted button fails this test.
    for (const auto clickOnPress : { false, true })
    {
        SCOPED_TRACE (clickOnPress ? "click on press" : "click on release");
        Processor processor;
        OpenEditor editor (processor);
        ClosesTheEditor listener (editor);

        auto& button = *editor->mainUI->previousPresetButton;
        button.setTriggeredOnMouseDown (clickOnPress);
        button.addListener (&listener);

        const auto centre = button.getLocalBounds().getCentre().toFloat();
        const auto press = mouseEvent (button, centre, juce::ModifierKeys::leftButtonModifier, 1, centre);
        button.mouseDown (press);

        if (! listener.closed)
            button.mouseUp (press);

        EXPECT_TRUE (listener.closed);
        EXPECT_EQ (editor.editor, nullptr);
    }
}

//==============================================================================
TEST_F (EditorInUse, ARightClickOnBypassDoesNothing)
{
    Processor processor;
    OpenEditor editor (processor);
    HostSide host (processor);
    auto& bypass = *editor->mainUI->bypassButton;
    const auto centre = bypass.getLocalBounds().getCentre().toFloat();

    // The release carries the button that was held, as JUCE delivers it.
    const auto click = [&] (juce::ModifierKeys button)
    {
        bypass.mouseDown (mouseEvent (bypass, centre, button, 1, centre));
        bypass.mouseUp (mouseEvent (bypass, centre, button, 1, centre));
    };

    click (juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (bypass.getToggleState());
    EXPECT_EQ (bypass.getState(), juce::Button::buttonNormal);
    EXPECT_FALSE (bypass.mouseIsDown);
    EXPECT_EQ (parameter (processor, BYPASS).getValue(), 0.0f);
    EXPECT_EQ (host.changes, 0);

    // The left button still toggles it.
    click (juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (bypass.getToggleState());
    EXPECT_EQ (parameter (processor, BYPASS).getValue(), 1.0f);
    EXPECT_EQ (host.changes, 1);
}

//==============================================================================
/** A host's window without a display: JUCE's own paths for the mouse and the keyboard (the focus
    a click gives, the key that goes to the focused component) run through it as through a real
    window, so what a click and a key do can be seen without a screen. */
class HeadlessPeer final : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& component, int styleFlags) : juce::ComponentPeer (component, styleFlags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

/** The window a host puts the editor in, on the desktop through a HeadlessPeer. */
class HostWindow final : public juce::Component
{
public:
    explicit HostWindow (juce::Component& editor)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        setVisible (true);
        addToDesktop (0);
    }

    ~HostWindow() override
    {
        // The editor is the host's to close, after its window.
        removeAllChildren();
        removeFromDesktop();
    }

    juce::ComponentPeer& peer() const { return *getPeer(); }

    /** A left click at the point of `target`, in the window's coordinates, as the window system sends it. */
    void click (juce::Component& target, juce::Point<float> pointInTarget)
    {
        const auto position = getLocalPoint (&target, pointInTarget);
        // Far apart in time, so no two clicks count as a double click.
        time += 1000;
        send (position, juce::ModifierKeys::leftButtonModifier, time);
        send (position, {}, time + 100);
    }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new HeadlessPeer (*this, styleFlags); }

private:
    void send (juce::Point<float> position, juce::ModifierKeys buttons, juce::int64 when)
    {
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, when);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (EditorInUse, KeysAfterAClickOnThePanelGoToTheHostAndPressNothing)
{
    Processor processor;
    OpenEditor editor (processor);
    HostSide host (processor);
    auto& panel = *editor->mainUI;
    auto& size = parameter (processor, SIZE);
    const auto& parameters = processor.pluginState.parameters;

    const auto currentValues = [&]
    {
        std::vector<float> values;

        for (auto* p : parameters)
            values.push_back (p->getValue());

        return values;
    };

    // A value that a second press of reset would change.
    const auto moveSize = [&]
    {
        size.setValueNotifyingHost (0.875f);
        return refreshesHaveRun (parameters);
    };

    struct Target
    {
        const char* what;
        juce::Component* component;
        juce::Point<float> point;
        tavrine::PellAudioParameter* changedByTheClick;
    };

    const auto centreOf = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };

    const Target targets[] = {
        { "bypass", panel.bypassButton.get(), centreOf (*panel.bypassButton), &parameter (processor, BYPASS) },
        { "reset", panel.resetButton.get(), centreOf (*panel.resetButton), &size },
        { "size knob", panel.sizeKnob.get(), centreOf (*panel.sizeKnob), nullptr },
        { "input meter", panel.inputMeter.get(), centreOf (*panel.inputMeter), nullptr },
        { "panel background", &panel, { 800.0f, 40.0f }, nullptr },
    };

    const juce::KeyPress keys[] = { juce::KeyPress (juce::KeyPress::returnKey),
                                    juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '),
                                    juce::KeyPress (juce::KeyPress::upKey) };

    HostWindow window (*editor);

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.what);
        juce::Component::unfocusAllComponents();
        ASSERT_TRUE (moveSize());

        const auto changedBefore = target.changedByTheClick != nullptr ? target.changedByTheClick->getValue() : 0.0f;
        const auto beforeClick = currentValues();
        window.click (*target.component, target.point);
        ASSERT_TRUE (clickHandled (parameters));

        if (target.changedByTheClick != nullptr)
        {
            EXPECT_NE (target.changedByTheClick->getValue(), changedBefore) << "the click itself works";
        }
        else
        {
            EXPECT_EQ (currentValues(), beforeClick);
        }

        if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); window.isParentOf (focused))
            ADD_FAILURE() << "the click gave the keyboard focus to \"" << focused->getName() << "\" at "
                          << focused->getBounds().toString();

        ASSERT_TRUE (moveSize());
        const auto afterClick = currentValues();
        const auto changesTold = host.changes;

        for (const auto& key : keys)
        {
            SCOPED_TRACE (key.getTextDescription());
            EXPECT_FALSE (window.peer().handleKeyPress (key)) << "the key did not go on to the host";
            window.peer().handleKeyUpOrDown (false);
        }

        ASSERT_TRUE (clickHandled (parameters));
        EXPECT_EQ (currentValues(), afterClick);
        EXPECT_EQ (host.changes, changesTold);
    }
}

//==============================================================================
TEST_F (EditorInUse, AHostsStateWithANameOfMegabytesOpensPaintsAndSavesLikeAnyOther)
{
    Processor processor;
    juce::MemoryBlock own;
    processor.getStateInformation (own);

    // The processor's own state with a preset and bank name of two megabytes and "size" moved.
    const auto hugeName = juce::String::repeatedString ("Cathedral ", (2 << 20) / 10);
    const auto name = hugeName.substring (0, tavrine::maxUntrustedNameBytes);
    auto state = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (state, nullptr);
    state->setAttribute ("preset", hugeName);
    state->setAttribute ("bank", hugeName);
    state->setAttribute (SIZE, 0.875);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state, chunk);

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    // Compared by size first: a failure would otherwise print megabytes.
    ASSERT_EQ (processor.pluginState.presetName.length(), name.length());
    EXPECT_EQ (processor.pluginState.presetName, name);
    ASSERT_EQ (processor.pluginState.bankName.length(), name.length());
    EXPECT_EQ (processor.pluginState.bankName, name);
    EXPECT_EQ (processor.getProgramName (0), name);
    EXPECT_EQ (parameter (processor, SIZE).getValue(), 0.875f) << "the rest of the state applies";

    OpenEditor editor (processor);
    auto& nameButton = *editor->mainUI->presetNameButton;
    EXPECT_EQ (nameButton.getButtonText(), name);

    // The first paint of the window, the name bar in it.
    const auto image = paintToImage (*editor);
    EXPECT_GT (maxAlpha (image, editor->getLocalArea (&nameButton, nameButton.getLocalBounds())), 0);

    // SAVE, answered with a cancel: the dialog would start at the name, not megabytes of it.
    juce::File startFile;
    presetBrowsing::SaveQuestions questions;
    questions.chooseFile = [&startFile] (const juce::File& start)
    {
        startFile = start;
        return juce::File();
    };
    questions.mayReplace = [] (const juce::File&) { return false; };
    presetBrowsing::savePreset (processor.pluginState, nameButton, questions);

    EXPECT_EQ (startFile, productFolder().getChildFile ("Presets").getChildFile (name + ".orv"));
    EXPECT_EQ (nameButton.getButtonText(), name);

    // The host's next save is as small as an ordinary one with these names.
    juce::MemoryBlock next;
    processor.getStateInformation (next);
    EXPECT_LE (next.getSize(), own.getSize() + 2 * (size_t) tavrine::maxUntrustedNameBytes);
}
} // namespace
