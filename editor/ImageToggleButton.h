#pragma once

#include "editor/DragComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrine
{
/**
    The editor's button.

    Given pictures, it draws only the one that matches its toggle state and the pointer (off,
    hover, on), stretched over its bounds. Without pictures it draws a soft radial glow in the
    look-and-feel's accent while the pointer is over it, under the look-and-feel's toggle button.

    A right-click does nothing: it neither presses nor clicks the button.
*/
class ImageToggleButton : public juce::ToggleButton,
                          public DragComponent,
                          private juce::Button::Listener
{
public:
    ImageToggleButton();
    ~ImageToggleButton() override;

    /** Switches to the picture look; the images are shared, not copied. A null image clears its slot. */
    void setImages (const juce::Image& off, const juce::Image& hover, const juce::Image& on);

    /** The picture that paint () shows, for a pointer over the button or not. */
    const juce::Image& getImageToShow (bool pointerIsOver) const;

    /** What paint () draws, with the pointer state given rather than asked of the mouse. */
    void paintForPointer (juce::Graphics&, bool pointerIsOver);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    bool showOnOffText = false;
    bool mouseIsDown = false;
    bool useDefaultLook = true;

    juce::Image onImage;
    juce::Image offImage;
    juce::Image hoverImage;

private:
    void buttonClicked (juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};
} // namespace tavrine
