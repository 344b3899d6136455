/*
 * Draws the opaque button pictures. createButton copies the part of the shared panel background
 * under a button's layout rectangle, insets a rounded body and paints it for the off, hover or on
 * state. It then adds either a chevron (next, previous) or centred content: an icon or LED beside
 * a capitalised label. Each state changes the body gradient, rim, glow and content colour
 * together. The lit colour is the bypass colour for bypass and the accent for every other kind.
 * Content too wide for its body stops generation through fail.
 */
#include "Artwork.h"

namespace artwork
{
namespace
{
constexpr float bodyInset = 4.0f; // keeps the picture's outer rows the panel's own pixels
constexpr float bodyCorner = 7.0f;

// Both the picture's size and the background area copied into it come from this rectangle, so a
// kind left out of the switch falls through to an empty rectangle.
juce::Rectangle<int> boundsOf (ButtonKind kind)
{
    switch (kind)
    {
        case ButtonKind::bypass: return Layout::bypassButton;
        case ButtonKind::reset: return Layout::resetButton;
        case ButtonKind::save: return Layout::saveButton;
        case ButtonKind::next: return Layout::nextButton;
        case ButtonKind::previous: return Layout::previousButton;
    }

    return {};
}

juce::Colour litColourOf (ButtonKind kind)
{
    return kind == ButtonKind::bypass ? Palette::bypassLit : Palette::accent;
}

void drawBody (juce::Graphics& g, juce::Rectangle<float> body, ButtonState state, juce::Colour lit)
{
    // A soft contact shadow, kept inside the picture's margin.
    g.setColour (juce::Colours::black.withAlpha (state == ButtonState::on ? 0.25f : 0.45f));
    // Shifted 1.5 down and grown by 1, the shadow reaches 2.5 pixels below the body and 1 pixel
    // past its sides, all within the 4-pixel bodyInset.
    g.fillRoundedRectangle (body.translated (0.0f, 1.5f).expanded (1.0f), bodyCorner + 1.0f);

    // The off and hover gradients are lit from above; the on state falls out of the switch to the
    // pressed-in pair below.
    const auto [top, bottom] = [state]
    {
        switch (state)
        {
            case ButtonState::off: return std::pair (juce::Colour (0xff3a444a), juce::Colour (0xff262d31));
            case ButtonState::hover: return std::pair (juce::Colour (0xff48545a), juce::Colour (0xff2f383c));
            case ButtonState::on: break;
        }

        // Pressed in: darker, with the light coming from below.
        return std::pair (juce::Colour (0xff171c1f), juce::Colour (0xff252c30));
    }();

    // A vertical linear gradient spanning exactly the body's height, so the two colours land on
    // its top and bottom edges.
    g.setGradientFill ({ top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false });
    g.fillRoundedRectangle (body, bodyCorner);

    if (state == ButtonState::on)
    {
        // A radial glow centred in the body that fades to nothing at its bottom-right corner,
        // tinting the pressed face with the lit colour.
        juce::ColourGradient glow (lit.withAlpha (0.16f), body.getCentreX(), body.getCentreY(),
                                   lit.withAlpha (0.0f), body.getRight(), body.getBottom(), true);
        g.setGradientFill (glow);
        g.fillRoundedRectangle (body, bodyCorner);

        // The clip is restored when this block ends, so the reduced clip applies only to the inner
        // shadow and not to the rim drawn after it.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path shape;
        shape.addRoundedRectangle (body, bodyCorner);
        g.reduceClipRegion (shape);
        // Clipped to the rounded shape, this dark band fades out over the top 7 pixels and reads
        // as the upper edge casting a shadow into the recess.
        g.setGradientFill ({ juce::Colours::black.withAlpha (0.6f), 0.0f, body.getY(),
                             juce::Colours::transparentBlack, 0.0f, body.getY() + 7.0f, false });
        g.fillRect (body);
    }
    else
    {
        // The gradient fades to clear 10 pixels below the top, so only the upper part of the
        // 1-pixel inner ring shows as a bevel highlight; hover makes it brighter.
        g.setGradientFill ({ juce::Colours::white.withAlpha (state == ButtonState::hover ? 0.2f : 0.13f), 0.0f,
                             body.getY(), juce::Colours::transparentWhite, 0.0f, body.getY() + 10.0f, false });
        g.drawRoundedRectangle (body.reduced (1.0f), bodyCorner - 1.0f, 1.0f);
    }

    // The outer rim carries the state: strong lit colour when on, a fainter one on hover, and a
    // near-black edge when off.
    const auto rim = state == ButtonState::on      ? lit.withAlpha (0.75f)
                     : state == ButtonState::hover ? lit.withAlpha (0.45f)
                                                   : juce::Colour (0xff0a0d0f);
    g.setColour (rim);
    g.drawRoundedRectangle (body.reduced (0.5f), bodyCorner, 1.0f);
}

// On returns the lit colour itself, so pressed content matches the glow and rim.
juce::Colour contentColour (ButtonState state, juce::Colour lit)
{
    switch (state)
    {
        case ButtonState::off: return juce::Colour (0xffb4bfc4);
        case ButtonState::hover: return juce::Colours::white;
        case ButtonState::on: break;
    }

    return lit;
}

/** Fills a shape in the content colour; when lit it also glows. */
void fillContent (juce::Graphics& g, const juce::Path& shape, ButtonState state, juce::Colour lit)
{
    const auto colour = contentColour (state, lit);

    // The shadow is drawn first so the fill covers its centre: when lit it is an unshifted 6-pixel
    // halo, otherwise a tight dark drop shadow one pixel down.
    if (state == ButtonState::on)
        juce::DropShadow (lit.withAlpha (0.7f), 6, {}).drawForPath (g, shape);
    else
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 2, { 0, 1 }).drawForPath (g, shape);

    g.setColour (colour);
    g.fillPath (shape);
}

juce::Path textPath (const juce::String& text, float left, float centreY)
{
    const auto f = fontWithCapHeight ("SemiBold", labelCapHeight, 0.03f);
    juce::GlyphArrangement glyphs;
    // The y given is the baseline. Putting it at centreY plus half of (ascent minus descent)
    // centres the font's full line height on centreY: with ascent 12 and descent 4, the baseline
    // sits 4 below centreY, so the line spans centreY − 8 to centreY + 8.
    glyphs.addLineOfText (f, text, left, centreY + (f.getAscent() - f.getDescent()) * 0.5f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// Turns a line drawing into a filled outline so it can be shadowed and filled like the text; round
// joints and caps soften the corners.
juce::Path strokedIcon (const juce::Path& outline, float thickness)
{
    juce::Path stroked;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroked, outline);
    return stroked;
}

/** A 14-pixel icon for a button's kind, with its top left corner at the origin (drawn larger by its caller). */
juce::Path iconOf (ButtonKind kind)
{
    juce::Path icon;

    if (kind == ButtonKind::save)
    {
        // An arrow coming down into a tray.
        juce::Path outline;
        outline.startNewSubPath (7.0f, 0.5f);
        outline.lineTo (7.0f, 8.5f);
        outline.startNewSubPath (3.5f, 5.5f);
        outline.lineTo (7.0f, 9.0f);
        outline.lineTo (10.5f, 5.5f);
        outline.startNewSubPath (1.0f, 9.5f);
        outline.lineTo (1.0f, 13.0f);
        outline.lineTo (13.0f, 13.0f);
        outline.lineTo (13.0f, 9.5f);
        icon = strokedIcon (outline, 1.8f);
    }
    else if (kind == ButtonKind::reset)
    {
        // A circle, open at the top, whose end turns back towards the start.
        const juce::Point<float> centre (7.0f, 7.5f);
        constexpr float radius = 5.6f;
        // Angles follow the library's convention, measured clockwise from twelve o'clock. Running
        // from 0.45 to 2π − 0.5 leaves a gap of about 0.95 radians around the top.
        constexpr float end = juce::MathConstants<float>::twoPi - 0.5f;
        juce::Path outline;
        outline.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.45f, end, true);
        icon = strokedIcon (outline, 1.8f);

        // The arrowhead is built at the arc's finishing end. getPointOnCircumference puts the
        // point at (sin, −cos) times the radius, so (cos, sin) is the clockwise direction of
        // travel there and (sin, −cos) points radially out.
        const auto tip = centre.getPointOnCircumference (radius, end);
        const juce::Point<float> along (std::cos (end), std::sin (end)), outward (std::sin (end), -std::cos (end));
        const auto base = tip - along * 0.8f;
        // The tip lies 4.2 ahead of the arc end and the base 0.8 behind it, so the head overlaps
        // the stroke's end; the base is 7.6 wide across the stroke.
        icon.addTriangle (tip + along * 4.2f, base + outward * 3.8f, base - outward * 3.8f);
    }

    // Only save and reset produce a shape here; any other kind gets an empty path.
    return icon;
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, ButtonState state, juce::Colour lit)
{
    // A 10-pixel disc sits in the 16-pixel icon slot, centred on the point the caller gives.
    const auto led = juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre);

    if (state == ButtonState::on)
    {
        juce::Path dot;
        dot.addEllipse (led);
        // When lit, an 8-pixel halo goes under a radial fill that is brightest just above the
        // centre, and no dark outline is drawn.
        juce::DropShadow (lit.withAlpha (0.9f), 8, {}).drawForPath (g, dot);
        g.setGradientFill ({ lit.brighter (0.6f), centre.x, centre.y - 2.0f, lit, centre.x, centre.y + 4.0f, true });
        g.fillEllipse (led);
        return;
    }

    // Unlit, a faint white copy one step lower shows as a lip under the dark lens, and hover tints
    // the lens with a dim version of the lit colour.
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillEllipse (led.translated (0.0f, 0.8f));
    g.setColour (state == ButtonState::hover ? lit.withMultipliedBrightness (0.32f) : juce::Colour (0xff14181a));
    g.fillEllipse (led);
    g.setColour (juce::Colour (0xff07090a));
    g.drawEllipse (led, 1.0f);
}

void drawLabelledContent (juce::Graphics& g, juce::Rectangle<float> body, ButtonKind kind, ButtonState state,
                          juce::Colour lit)
{
    // Only bypass, save and reset reach here, since next and previous go to drawArrow; anything
    // else would be labelled as reset.
    const auto text = kind == ButtonKind::bypass ? juce::String ("BYPASS")
                      : kind == ButtonKind::save ? juce::String ("SAVE")
                                                 : juce::String ("RESET");
    constexpr float iconSize = 16.0f;
    constexpr float gap = 8.0f;

    auto label = textPath (text, 0.0f, body.getCentreY());
    const auto textWidth = label.getBounds().getWidth();
    const auto contentWidth = iconSize + gap + textWidth;

    // The content must leave at least 6 pixels on each side. A 40-pixel label gives 16 + 8 + 40 =
    // 64, which needs a body at least 76 wide; anything narrower aborts the run instead of drawing
    // cramped art.
    if (contentWidth > body.getWidth() - 12.0f)
    {
        fail ("\"" + text + "\" does not fit its button: " + juce::String (contentWidth) + " pixels");
    }

    // The icon-plus-label block is centred as a whole: with a width of 64, left is 32 pixels
    // before the body's centre.
    const auto left = body.getCentreX() - contentWidth * 0.5f;
    // The glyph ink starts a little right of the x given to textPath. Subtracting the bounds' x
    // makes the label's ink begin exactly one gap after the icon slot.
    label.applyTransform (juce::AffineTransform::translation (left + iconSize + gap - label.getBounds().getX(), 0.0f));

    if (kind == ButtonKind::bypass)
    {
        drawLed (g, { left + iconSize * 0.5f, body.getCentreY() }, state, lit);
    }
    else
    {
        auto icon = iconOf (kind);
        // The 14-unit icon is scaled to 16 pixels, then its top left is moved to the slot's left
        // edge and 8 pixels above the centre line.
        icon.applyTransform (juce::AffineTransform::scale (iconSize / 14.0f)
                                 .translated (left, body.getCentreY() - iconSize * 0.5f));
        fillContent (g, icon, state, lit);
    }

    fillContent (g, label, state, lit);
}

void drawArrow (juce::Graphics& g, juce::Rectangle<float> body, bool pointsRight, ButtonState state,
                juce::Colour lit)
{
    constexpr float halfHeight = 7.5f;
    constexpr float depth = 7.0f;
    // The chevron is nudged 1.5 pixels toward the way it points, which offsets the visual weight
    // of its open side.
    const auto centre = body.getCentre().translated (pointsRight ? 1.5f : -1.5f, 0.0f);
    const auto direction = pointsRight ? 1.0f : -1.0f;

    juce::Path chevron;
    // The arms end half the depth behind the centre and the apex half the depth ahead, giving a
    // shape 7 wide and 15 tall; direction mirrors it for previous.
    chevron.startNewSubPath (centre.x - direction * depth * 0.5f, centre.y - halfHeight);
    chevron.lineTo (centre.x + direction * depth * 0.5f, centre.y);
    chevron.lineTo (centre.x - direction * depth * 0.5f, centre.y + halfHeight);
    fillContent (g, strokedIcon (chevron, 2.6f), state, lit);
}
} // namespace

juce::Image createButton (const juce::Image& background, ButtonKind kind, ButtonState state)
{
    const auto bounds = boundsOf (kind);
    // Left uncleared because the background copy below covers every pixel.
    juce::Image image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
    juce::Graphics g (image);

    // The picture is opaque, so it carries the panel it covers: no seam at its edges.
    g.drawImage (background, 0, 0, bounds.getWidth(), bounds.getHeight(), bounds.getX(), bounds.getY(),
                 bounds.getWidth(), bounds.getHeight());

    // With a button of, say, 100 by 40, the body is the 92 by 32 rectangle at (4, 4).
    const auto body = image.getBounds().toFloat().reduced (bodyInset);
    const auto lit = litColourOf (kind);
    drawBody (g, body, state, lit);

    // next draws a right-pointing chevron and previous a left-pointing one; every other kind gets
    // an icon or LED plus a label.
    if (kind == ButtonKind::next || kind == ButtonKind::previous)
        drawArrow (g, body, kind == ButtonKind::next, state, lit);
    else
        drawLabelledContent (g, body, kind, state, lit);

    return image;
}
} // namespace artwork
