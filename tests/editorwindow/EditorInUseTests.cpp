// The editor as a user meets it: the value bubble inside the stand-alone application's window,
// a click whose listener closes the editor, and a right-click on the bypass button.

#include "EditorWindowTestSupport.h"
#include "framework/PopupDisplayComponent.h"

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
} // namespace
