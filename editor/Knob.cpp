/*
 * Paints a rotary slider either through the look-and-feel or as one frame of a film strip, with a
 * modulation ring and a disabled veil laid over it. A 33 ms timer reads the shared
 * modulationAmount, redraws the ring into modulationImage and repaints; paint then composites that
 * image through the glow effect. resized must run before the ring can be drawn, since it allocates
 * modulationImage at the component's size.
 */
#include "editor/Knob.h"

#include "editor/BrascaDefaultLookAndFeel.h"

#include <cmath>

namespace tavrine
{
namespace
{
constexpr int defaultSize = 60;
constexpr int timerIntervalMs = 33;
constexpr float modulationOpacity = 0.8f;
constexpr juce::uint32 veilColour = 0x80000000;
constexpr juce::uint32 disabledRingColour = 0x80808080;
} // namespace

Knob::Knob()
    : DragComponent (this, false, true)
{
    glow.setGlowProperties (2.0f, juce::Colours::white);

    setSize (defaultSize, defaultSize);
    // Placeholder range and step until a parameter binding or the meters set their own.
    setRange (0.0, 1.0, 0.01);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRepaintsOnMouseActivity (true);
    startTimer (timerIntervalMs);
}

Knob::~Knob()
{
    // Stopped here so no tick reaches the knob while its members are being destroyed.
    stopTimer();
}

void Knob::setFilmStrip (const juce::Image& strip, int frames, bool vertical)
{
    jassert (frames >= 1);

    if (strip != filmStrip)
        filmStrip = strip;

    // Clamped as well as asserted, so release builds never divide by zero or get a negative last
    // frame.
    numFrames = juce::jmax (1, frames);
    verticalStrip = vertical;
    useLookAndFeel = false;
}

int Knob::getCurrentFrame()
{
    const auto proportion = valueToProportionOfLength (getValue());
    // With 128 frames and a proportion of 0.5, 127 * 0.5 = 63.5 truncates to frame 63; a
    // proportion of 1 gives the last frame, 127.
    return juce::jlimit (0, numFrames - 1, (int) ((double) (numFrames - 1) * proportion));
}

bool Knob::isVisiblyDisabled() const
{
    // Component::isEnabled() also looks at the parents.
    return ! isEnabled();
}

//==============================================================================
void Knob::paint (juce::Graphics& g)
{
    if (useLookAndFeel)
    {
        juce::Slider::paint (g);
    }
    else
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        if (filmStrip.isValid())
        {
            const auto frame = getCurrentFrame();
            const auto stripWidth = filmStrip.getWidth();
            const auto stripHeight = filmStrip.getHeight();

            // Frame rows come from integer division, so a strip height that is not a multiple of
            // numFrames drifts by up to a pixel per frame; only vertical strips honour frameInset.
            if (verticalStrip)
                g.drawImage (filmStrip, frameInset, frameInset, getWidth() - 2 * frameInset, getHeight() - 2 * frameInset,
                             0, frame * stripHeight / numFrames, stripWidth, stripHeight / numFrames);
            else
                g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(),
                             frame * stripWidth / numFrames, 0, stripWidth / numFrames, stripHeight);
        }
    }

    if (modulationAmount != nullptr && modulationImage.isValid())
    {
        const auto c = findColour (modulationColourId);
        // Set on every paint so a colour change in the look-and-feel shows at once.
        glow.setGlowProperties ((float) glowRadius, c.withRotatedHue (0.05f).brighter (0.1f), {});
        glow.applyEffect (modulationImage, g, 1.0f, modulationOpacity);
    }

    if (isVisiblyDisabled())
    {
        g.setColour (juce::Colour (veilColour));
        g.fillEllipse (juce::Rectangle<float> ((float) frameInset, (float) topOffset,
                                               (float) getWidth(), (float) (getHeight() - topOffset)));
    }
}

void Knob::drawModulationToImage()
{
    if (! modulationImage.isValid() || modulationAmount == nullptr)
        return;

    const auto width = getWidth();
    const auto height = getHeight();

    modulationImage.clear ({ 0, 0, width, height });
    juce::Graphics g (modulationImage);

    // For a 142 x 133 knob: min (71, 66) - 3 = 63 pixels.
    const auto r = (float) juce::jmin (width / 2, height / 2) - ringInset;
    const auto rotary = getRotaryParameters();
    // The sweep is pulled in by angleMargin at both ends so the ring stays inside the knob's own
    // arc.
    const auto s = rotary.startAngleRadians + angleMargin;
    const auto e = rotary.endAngleRadians - angleMargin;

    const auto proportion = valueToProportionOfLength (getValue());
    const auto a0 = (float) (s + proportion * (e - s));

    auto m = (double) *modulationAmount;

    // An unnormalised amount is scaled to a fraction of the range: on -12..12, an amount of 6
    // gives 6 / 24 = 0.25 of the sweep.
    if (! modulationIsNormalised)
        m = m / (std::abs (getMinimum()) + getMaximum());

    auto a1 = (float) (a0 + m * (e - s));
    // Keeps the ring's far end within the shortened sweep, whatever the amount's sign or size.
    a1 = juce::jmax (a1, s);
    a1 = juce::jmin (a1, e);

    g.setColour (isVisiblyDisabled() ? juce::Colour (disabledRingColour) : findColour (modulationColourId));

    juce::Path ring;
    ring.addPieSegment ((float) width * 0.5f - r, (float) height * 0.5f - r + (float) topOffset, 2.0f * r, 2.0f * r,
                        a0, a1, ringInnerProportion);
    g.fillPath (ring);
}

void Knob::resized()
{
    juce::Slider::resized();
    // Rebuilt cleared to transparent at each resize; at least 1 x 1 so a zero-sized knob still has
    // a valid image.
    modulationImage = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true,
                                   juce::NativeImageType());
}

void Knob::timerCallback()
{
    if (modulationAmount == nullptr)
        return;

    const auto amount = *modulationAmount;

    // A NaN or zero amount hides the ring; the image is cleared and repainted only once, not on
    // every idle tick.
    if (amount != 0.0f && ! std::isnan (amount))
    {
        modulationShown = true;
        drawModulationToImage();
        repaint();
    }
    else if (modulationShown)
    {
        if (modulationImage.isValid())
            modulationImage.clear ({ 0, 0, getWidth(), getHeight() });

        repaint();
        modulationShown = false;
    }
}

//==============================================================================
void Knob::mouseDown (const juce::MouseEvent& e)
{
    // A popup-menu click belongs to the bound parameter's menu, never to a drag.
    if (blockMouse || e.mods.testFlags (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier))
        return;

    juce::Slider::mouseDown (e);
}

void Knob::sliderValueChanged (juce::Slider*)
{
}

void Knob::sliderDragEnded (juce::Slider*)
{
    // Returns to the middle of the range once the drag ends, notifying listeners asynchronously.
    if (snapBack)
        setValue (proportionOfLengthToValue (0.5), juce::sendNotificationAsync);
}
} // namespace tavrine
