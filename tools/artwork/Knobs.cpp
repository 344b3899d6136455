/*
 * Renders one knob's filmstrip: a vertical stack of transparent frames, each showing the knob
 * turned to one of numFrames evenly spaced positions between rotaryStart and rotaryEnd. Each frame
 * draws the value arc first (a dark track plus a lit section up to the angle, left dark in frame
 * 0), then the knob body on top. The body is a ridged skirt, a step ring, a cap and a pointer,
 * where the ridges and pointer turn with the angle. A KnobStyle chooses the accent colour and the
 * skirt and cap radii for the early or main knob.
 */
#include "Artwork.h"

namespace artwork
{
namespace
{
struct KnobStyle
{
    juce::Colour accent;
    // The skirt is the ridged outer disc and the cap the smaller face inside it; the ridges fill
    // the ring between them.
    float skirtRadius;
    float capRadius;
};

constexpr float arcRadius = 55.0f;
constexpr float arcThickness = 4.0f;

// from and to are radians measured clockwise from twelve o'clock, as the library's centred arcs
// use them.
juce::Path arcPath (juce::Point<float> centre, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, from, to, true);
    return arc;
}

void drawValueArc (juce::Graphics& g, juce::Point<float> centre, juce::Colour accent, float angle, bool hasValue)
{
    const juce::PathStrokeType stroke (arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (Palette::recess);
    // The full track from rotaryStart to rotaryEnd is always drawn, so the unlit remainder of the
    // range stays visible.
    g.strokePath (arcPath (centre, rotaryStart, rotaryEnd), stroke);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // A faint 1-pixel copy shifted 1.5 down shows as a lip catching light under the groove.
    g.strokePath (arcPath (centre, rotaryStart, rotaryEnd),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 1.5f));

    // At the minimum the arc stays dark: nothing is lit for a value of zero.
    if (! hasValue)
        return;

    juce::Path lit;
    // Stroking into a path, rather than stroking directly, gives a filled outline that can take
    // both a drop shadow and a gradient.
    stroke.createStrokedPath (lit, arcPath (centre, rotaryStart, angle));
    juce::DropShadow (accent.withAlpha (0.55f), 7, {}).drawForPath (g, lit);
    // The gradient spans the arc's whole circle, centre ± arcRadius, so a given spot on the arc
    // keeps its shade in every frame.
    g.setGradientFill ({ accent.brighter (0.25f), centre.x, centre.y - arcRadius, accent.darker (0.1f), centre.x,
                         centre.y + arcRadius, false });
    g.fillPath (lit);
}

void drawBody (juce::Graphics& g, juce::Point<float> centre, const KnobStyle& style, float angle)
{
    const auto circle = [centre] (float radius)
    { return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre); };

    const auto skirt = circle (style.skirtRadius);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // Grown by 1.5 and dropped 1 pixel, this dark disc is a contact shadow around the skirt.
    g.fillEllipse (skirt.expanded (1.5f).translated (0.0f, 1.0f));
    g.setGradientFill ({ juce::Colour (0xff4a555b), centre.x, skirt.getY(), juce::Colour (0xff131719), centre.x,
                         skirt.getBottom(), false });
    g.fillEllipse (skirt);

    // Grip ridges on the skirt turn with the knob, so its rotation reads even away from the pointer.
    constexpr int numRidges = 36;

    for (int i = 0; i < numRidges; ++i)
    {
        // The 36 ridges sit 10 degrees apart and are offset by the knob's angle, so they move
        // together with the pointer.
        const auto a = angle + juce::MathConstants<float>::twoPi * (float) i / (float) numRidges;
        // In this angle convention a = 0 is straight up, so the topmost ridge gets alpha 0.10 and
        // the bottom one 0.03.
        const auto facing = 0.5f + 0.5f * std::cos (a); // ridges facing the light from above are brighter
        juce::Path ridge;
        // Ridges start 3.5 outside the cap and stop 1.2 inside the skirt edge; for the main style
        // that is radius 35.5 to 43.8.
        ridge.startNewSubPath (centre.getPointOnCircumference (style.capRadius + 3.5f, a));
        ridge.lineTo (centre.getPointOnCircumference (style.skirtRadius - 1.2f, a));
        g.setColour (juce::Colours::white.withAlpha (0.03f + 0.07f * facing));
        g.strokePath (ridge, juce::PathStrokeType (1.0f));
        // A dark copy turned 0.045 radians about the centre sits beside each light line, so each
        // ridge reads as a raised edge with a shadow.
        ridge.applyTransform (juce::AffineTransform::rotation (0.045f, centre.x, centre.y));
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.strokePath (ridge, juce::PathStrokeType (1.0f));
    }

    g.setColour (juce::Colour (0xff07090a));
    g.drawEllipse (skirt.reduced (0.5f), 1.0f);

    // A step between skirt and cap: dark above, catching light below.
    const auto step = circle (style.capRadius + 2.0f);
    g.setGradientFill ({ juce::Colour (0xff15191b), centre.x, step.getY(), juce::Colour (0xff5d686e), centre.x,
                         step.getBottom(), false });
    // The step disc is 2 pixels larger than the cap, and the cap drawn over it leaves only a
    // 2-pixel ring whose gradient runs opposite to the cap's.
    g.fillEllipse (step);

    const auto cap = circle (style.capRadius);
    g.setGradientFill ({ juce::Colour (0xff4f5a60), centre.x, cap.getY(), juce::Colour (0xff262c2f), centre.x,
                         cap.getBottom(), false });
    g.fillEllipse (cap);

    // Machined rings on the cap face, then a soft highlight from the upper left.
    for (auto r = 3.0f; r < style.capRadius - 1.0f; r += 2.5f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.018f));
        g.drawEllipse (circle (r), 0.8f);
    }

    // A radial highlight centred up and to the left of the middle, fading out at 1.1 times the cap
    // radius.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.13f), centre.x - 9.0f, centre.y - 15.0f,
                                juce::Colours::transparentWhite, centre.x - 9.0f + style.capRadius * 1.1f,
                                centre.y - 15.0f, true);
    g.setGradientFill (sheen);
    g.fillEllipse (cap);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawEllipse (cap.reduced (0.5f), 1.0f);

    // Pointer: a bright line across the cap with a slight shadow to its lower side.
    juce::Path pointer;
    // The pointer runs from 30% of the cap radius to 4.5 inside its edge; for the main cap that is
    // 9.6 to 27.5.
    pointer.startNewSubPath (centre.getPointOnCircumference (style.capRadius * 0.3f, angle));
    pointer.lineTo (centre.getPointOnCircumference (style.capRadius - 4.5f, angle));
    const juce::PathStrokeType pointerStroke (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (pointer, pointerStroke, juce::AffineTransform::translation (0.0f, 1.2f));
    g.setColour (Palette::pointer);
    g.strokePath (pointer, pointerStroke);
}

juce::Image createFrame (const KnobStyle& style, int frame)
{
    juce::Image image (juce::Image::ARGB, knobFrameWidth, knobFrameHeight, true);
    juce::Graphics g (image);

    // The knob shows frame trunc (127 x proportion), so frame f stands for the proportion f / 127.
    const auto proportion = (float) frame / (float) (numFrames - 1);
    // The angle is linear in the frame index: frame 0 sits at rotaryStart and frame numFrames − 1
    // at rotaryEnd.
    const auto angle = rotaryStart + proportion * (rotaryEnd - rotaryStart);
    const juce::Point<float> centre (knobFrameWidth * 0.5f, knobFrameHeight * 0.5f);

    // Frame 0 alone leaves the arc unlit. The arc is drawn before the body, and at radius 55 it
    // lies outside either skirt.
    drawValueArc (g, centre, style.accent, angle, frame > 0);
    drawBody (g, centre, style, angle);
    return image;
}
} // namespace

juce::Image createKnobStrip (bool early)
{
    // The early knob is smaller, with skirt 41 and cap 29 against 45 and 32, and uses its own
    // accent.
    const KnobStyle style = early ? KnobStyle { Palette::earlyAccent, 41.0f, 29.0f }
                                  : KnobStyle { Palette::accent, 45.0f, 32.0f };

    juce::Image strip (juce::Image::ARGB, knobFrameWidth, knobFrameHeight * numFrames, true);
    juce::Graphics g (strip);

    for (int frame = 0; frame < numFrames; ++frame)
        g.drawImageAt (createFrame (style, frame), 0, frame * knobFrameHeight);

    return strip;
}
} // namespace artwork
