#include "editor/ImageToggleButton.h"

#include "editor/BrascaDefaultLookAndFeel.h"

namespace tavrine
{
namespace
{
constexpr juce::uint8 glowCentreAlpha = 0x66;

void replaceIfDifferent (juce::Image& slot, const juce::Image& image)
{
    if (slot != image)
        slot = image;
}
} // namespace

ImageToggleButton::ImageToggleButton()
    : DragComponent (this, true, false)
{
    setRepaintsOnMouseActivity (true);
    addListener (this);
    setButtonText ("Off");

    // Keys belong to the host: a focused button would take Return for a click of its own.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

ImageToggleButton::~ImageToggleButton()
{
    removeListener (this);
    hoverImage = {};
    offImage = {};
    onImage = {};
}

void ImageToggleButton::setImages (const juce::Image& off, const juce::Image& hover, const juce::Image& on)
{
    replaceIfDifferent (offImage, off);
    replaceIfDifferent (hoverImage, hover);
    replaceIfDifferent (onImage, on);
    useDefaultLook = false;
}

const juce::Image& ImageToggleButton::getImageToShow (bool pointerIsOver) const
{
    if (getToggleState())
        return onImage;

    // A press shows the off picture until it is released.
    if (! pointerIsOver || mouseIsDown || ! hoverImage.isValid())
        return offImage;

    return hoverImage;
}

//==============================================================================
void ImageToggleButton::paint (juce::Graphics& g)
{
    paintForPointer (g, isMouseOver (false));
}

void ImageToggleButton::paintForPointer (juce::Graphics& g, bool pointerIsOver)
{
    if (! useDefaultLook)
    {
        const auto& image = getImageToShow (pointerIsOver);

        if (image.isValid())
            g.drawImage (image, getLocalBounds().toFloat());

        return;
    }

    if (pointerIsOver)
    {
        const auto useSecondAccent = (bool) getProperties().getWithDefault ("Colour2", false);
        const auto accent = findColour (useSecondAccent ? colour2Id : colour1Id);

        g.setGradientFill (juce::ColourGradient (accent.withAlpha (glowCentreAlpha),
                                                 (float) (getWidth() / 2), (float) (getHeight() / 2),
                                                 juce::Colours::transparentWhite,
                                                 0.9f * (float) getWidth(), 0.8f * (float) getHeight(), true));
        g.fillAll();
    }

    juce::Button::paint (g);
}

//==============================================================================
void ImageToggleButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ImageToggleButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ImageToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // None of the product's buttons has a right-click meaning: a right-click neither presses nor clicks.
    if (e.mods.isPopupMenu())
        return;

    // A click on press may reach a listener that deletes this button (the host closing the editor).
    const juce::Component::SafePointer<ImageToggleButton> self (this);
    juce::Button::mouseDown (e);

    if (self == nullptr)
        return;

    mouseIsDown = true;
    repaint();
}

void ImageToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && ! mouseIsDown)
        return;

    juce::Button::mouseDrag (e);
}

void ImageToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && ! mouseIsDown)
        return;

    // The click runs in here, and its listener may delete this button: a preset menu or a save
    // dialog runs a modal loop inside the click, during which the host may close the editor.
    const juce::Component::SafePointer<ImageToggleButton> self (this);
    juce::Button::mouseUp (e);

    if (self != nullptr)
        mouseIsDown = false;
}

void ImageToggleButton::buttonClicked (juce::Button* b)
{
    if (showOnOffText)
        b->setButtonText (b->getToggleState() ? "On" : "Off");
}
} // namespace tavrine
