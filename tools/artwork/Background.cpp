/*
 * Paints the panel background once, as layers in a fixed order: a gradient base, a seeded brushed
 * grain written straight into the pixels, the header and footer bars, the section panels, the knob
 * seats with their tick scales and labels, the meter recesses and dB scale, a faint emblem, the
 * preset field and four screws. Every position comes from Layout and the local section rows, so
 * the picture matches the knob and meter strips drawn elsewhere. The helpers share only the
 * Graphics context they are given; those that change opacity or the clip restore it before they
 * return.
 */
#include "Artwork.h"

#include <vector>

namespace artwork
{
namespace
{
// Rows of the section panels: one row above the other, or both rows in one tall panel.
constexpr float upperTop = 76.0f, upperBottom = 292.0f, lowerTop = 302.0f, lowerBottom = 518.0f;
// Corner radius of every section panel; the inner highlight in paintSection uses one pixel less,
// so it follows the outline's curve 1.5 pixels further in.
constexpr float sectionCorner = 10.0f;

// One rounded panel with a title row; title and unit point to string literals, and a null unit
// means no unit is drawn and the hairline runs to the row's right end.
struct Section
{
    const char* title;
    juce::Rectangle<float> area;
    juce::Colour accent;
    const char* unit = nullptr; // shown at the right end of the title row
};

// REVERB and LEVEL run from upperTop to lowerBottom (442 pixels), covering both rows and the
// 10-pixel gap; OUTPUT takes only the upper row, leaving the area below it free for the emblem.
const Section sections[] = {
    { "EARLY REFLECTIONS", { 62.0f, upperTop, 484.0f, upperBottom - upperTop }, Palette::earlyAccent },
    { "INPUT", { 62.0f, lowerTop, 484.0f, lowerBottom - lowerTop }, Palette::accent },
    { "REVERB", { 596.0f, upperTop, 484.0f, lowerBottom - upperTop }, Palette::accent },
    { "OUTPUT", { 1130.0f, upperTop, 216.0f, upperBottom - upperTop }, Palette::accent },
    { "LEVEL", { 1380.0f, upperTop, 180.0f, lowerBottom - upperTop }, Palette::accent, "dB" },
};

//==============================================================================
// Fine horizontal streaks, as on brushed aluminium: slow variation along a row, a small
// random offset per row. Seeded, so every run writes the same picture.
void addBrushedGrain (juce::Image& image)
{
    juce::Random random (0x0b5e55ed);
    const auto width = image.getWidth();
    // row holds the noise and later the blurred result; smooth is the scratch buffer each blur
    // pass writes into.
    std::vector<float> row ((size_t) width), smooth ((size_t) width);
    // Made after the base has been painted and the first Graphics destroyed, so the grain alters
    // the finished gradient pixels.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        // New uniform noise in -1..1 for every row, so the streaks of neighbouring rows do not
        // line up.
        for (auto& v : row)
            v = random.nextFloat() * 2.0f - 1.0f;

        // Two box blurs along the row turn white noise into long, soft streaks.
        for (int pass = 0; pass < 2; ++pass)
        {
            // Running-sum box blur 41 samples wide; the first window covers x = -20..20, with
            // indices outside the row clamped to its end samples.
            constexpr int radius = 20;
            float sum = 0.0f;

            for (int x = -radius; x <= radius; ++x)
                sum += row[(size_t) juce::jlimit (0, width - 1, x)];

            for (int x = 0; x < width; ++x)
            {
                // Each output is the window's mean; the window then slides one step by adding the
                // sample at x + 21 and dropping the one at x - 20, both clamped, so the cost does
                // not grow with the radius.
                smooth[(size_t) x] = sum / (2 * radius + 1);
                sum += row[(size_t) juce::jmin (width - 1, x + radius + 1)] - row[(size_t) juce::jmax (0, x - radius)];
            }

            // Swapping hands this pass's output to the next pass, so after two passes row holds
            // the twice-blurred values.
            std::swap (row, smooth);
        }

        // A random brightness shift of up to 1.6 levels per row, so whole rows come out a little
        // lighter or darker.
        const auto rowOffset = (random.nextFloat() * 2.0f - 1.0f) * 1.6f;

        for (int x = 0; x < width; ++x)
        {
            // Averaging shrinks the noise well below its raw ±1 range, hence the scale of 14; the
            // same delta goes to red, green and blue, so the grain changes brightness without
            // tinting.
            const auto delta = rowOffset + row[(size_t) x] * 14.0f;
            const auto c = pixels.getPixelColour (x, y);
            // Rounds, then clamps to 0..255 so dark or light pixels cannot wrap; a channel of 2
            // shifted by -3.4 gives -1, which becomes 0.
            const auto shift = [delta] (juce::uint8 v)
            { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) v + delta)); };
            pixels.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue())));
        }
    }
}

void paintBase (juce::Graphics& g)
{
    const juce::Rectangle<float> panel (0.0f, 0.0f, (float) panelWidth, (float) panelHeight);
    g.setGradientFill ({ Palette::panelTop, 0.0f, 0.0f, Palette::panelBottom, 0.0f, (float) panelHeight, false });
    g.fillRect (panel);

    // A soft light from above the middle of the panel, falling off towards the corners.
    juce::ColourGradient light (juce::Colours::white.withAlpha (0.035f), panelWidth * 0.5f, 120.0f,
                                juce::Colours::transparentWhite, panelWidth * 0.5f, 900.0f, true);
    // The last argument makes the gradient radial: it is centred 120 pixels down the middle of the
    // panel and fades out at a radius of 780 pixels, reaching y = 900.
    g.setGradientFill (light);
    g.fillRect (panel);
}

// A one-pixel dark line at y with a faint light line one pixel below it (lightBelow) or above it,
// giving the edge a bevelled look.
void paintBevel (juce::Graphics& g, float y, bool lightBelow)
{
    g.setColour (Palette::outline);
    g.fillRect (0.0f, y, (float) panelWidth, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (0.0f, lightBelow ? y + 1.0f : y - 1.0f, (float) panelWidth, 1.0f);
}

void paintScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
{
    constexpr float radius = 6.5f;
    const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The shadow disc is 1.5 pixels larger all round and one pixel lower, so it shows mostly under
    // the screw.
    g.fillEllipse (disc.expanded (1.5f).translated (0.0f, 1.0f));
    g.setGradientFill ({ juce::Colour (0xff5b666c), centre.x, disc.getY(), juce::Colour (0xff1f2427), centre.x,
                         disc.getBottom(), false });
    g.fillEllipse (disc);

    juce::Path slot;
    // The slot is built around the origin, so the rotation turns it about its own middle before
    // the translation moves it onto the screw.
    slot.addRoundedRectangle (-radius * 0.72f, -0.9f, radius * 1.44f, 1.8f, 0.9f);
    slot.applyTransform (juce::AffineTransform::rotation (slotAngle).translated (centre));
    g.setColour (juce::Colour (0xff121517));
    g.fillPath (slot);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (disc.reduced (0.5f), 0.8f);
}

void paintLogoMark (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
{
    // A source with its reflections spreading out: three arcs opening to the right.
    g.setColour (colour);
    // A 7-pixel dot, then arcs of radius 8, 13.5 and 19; each runs from 0.22π to 0.78π clockwise
    // from 12 o'clock, centred on 3 o'clock.
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre));

    for (int i = 0; i < 3; ++i)
    {
        const auto radius = 8.0f + 5.5f * (float) i;
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.22f * juce::MathConstants<float>::pi,
                           0.78f * juce::MathConstants<float>::pi, true);
        // Alpha factors of 1, 0.72 and 0.44, so the outer arcs fade.
        g.setColour (colour.withMultipliedAlpha (1.0f - 0.28f * (float) i));
        g.strokePath (arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void paintHeader (juce::Graphics& g)
{
    const auto height = (float) Layout::headerHeight;
    g.setGradientFill ({ Palette::barTop.brighter (0.08f), 0.0f, 0.0f, Palette::barBottom, 0.0f, height, false });
    // At 92% opacity the grain shows faintly through the bar; opacity goes back to 1 so later
    // fills are not faded.
    g.setOpacity (0.92f);
    g.fillRect (0.0f, 0.0f, (float) panelWidth, height);
    g.setOpacity (1.0f);
    paintBevel (g, height, true);

    // The mark sits at x = 72, vertically centred in the 66-pixel bar.
    paintLogoMark (g, { 72.0f, height * 0.5f }, Palette::accent);

    // The product name "Orv Reverb": the first word heavy, the second lighter and in the accent
    // (not the light cut, whose hairlines break up at a third of the size).
    const auto firstFont = fontWithCapHeight ("Bold", 21.0f, 0.01f);
    const auto secondFont = fontWithCapHeight ("Regular", 21.0f, 0.01f);
    const juce::String first ("Orv"), second (" Reverb");
    const auto x = 104.0f;
    const auto firstWidth = firstFont.getStringWidthFloat (first);
    const auto secondWidth = secondFont.getStringWidthFloat (second);
    const juce::Rectangle<float> line (x, 0.0f, 400.0f, height);

    drawCaption (g, first, line, firstFont, juce::Colour (0xffeef2f3), juce::Justification::centredLeft);
    // The second word starts where the first one's measured width ends, so the two weights read as
    // one name.
    drawCaption (g, second, line.withTrimmedLeft (firstWidth), secondFont, Palette::accent,
                 juce::Justification::centredLeft);

    // The divider sits 18 pixels after the whole name and the subtitle 17 pixels after the
    // divider; the divider is 26 pixels tall, centred in the bar.
    const auto dividerX = x + firstWidth + secondWidth + 18.0f;
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillRect (dividerX, height * 0.5f - 13.0f, 1.0f, 26.0f);
    drawCaption (g, "STEREO PLATE REVERB", { dividerX + 17.0f, 0.0f, 420.0f, height },
                 fontWithCapHeight ("Medium", labelCapHeight, 0.12f), Palette::caption,
                 juce::Justification::centredLeft);

    // Right-justified in a box from x 1146 to 1546, so the text ends 48 pixels before the panel's
    // right edge.
    drawCaption (g, "Tavrine Audio", { 1146.0f, 0.0f, 400.0f, height },
                 fontWithCapHeight ("SemiBold", labelCapHeight, 0.02f), juce::Colour (0xffaab5ba),
                 juce::Justification::centredRight);
}

void paintFooter (juce::Graphics& g)
{
    const auto top = (float) Layout::footerTop;
    g.setGradientFill ({ Palette::barTop, 0.0f, top, Palette::barBottom, 0.0f, (float) panelHeight, false });
    // Footer runs from y 540 to the bottom (121 pixels), at 90% opacity so the grain shows
    // through; opacity is reset afterwards.
    g.setOpacity (0.9f);
    g.fillRect (0.0f, top, (float) panelWidth, (float) panelHeight - top);
    g.setOpacity (1.0f);
    paintBevel (g, top, true);

    // Takes the previous button's x (101), so the label lines up with the first footer button and
    // sits above the buttons at y 593.
    drawCaption (g, "PRESET", Layout::previousButton.toFloat().withY (556.0f).withSize (200.0f, 28.0f),
                 fontWithCapHeight ("SemiBold", labelCapHeight, 0.16f), Palette::caption,
                 juce::Justification::centredLeft);
}

void paintRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // A faint light copy, one pixel lower and half a pixel larger, leaves a thin highlight along
    // the recess's lower edge.
    g.fillRoundedRectangle (area.translated (0.0f, 1.0f).expanded (0.5f), corner);
    g.setGradientFill ({ juce::Colour (0xff080a0b), 0.0f, area.getY(), Palette::recess, 0.0f, area.getBottom(),
                         false });
    g.fillRoundedRectangle (area, corner);

    // Shade under the top edge, as if the field were sunk into the panel.
    juce::Graphics::ScopedSaveState clip (g);
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);
    // Clipping to the rounded shape keeps the rectangular shade inside the corners.
    g.reduceClipRegion (shape);
    // The shade fades from 55% black to nothing over the top 6 pixels.
    g.setGradientFill ({ juce::Colours::black.withAlpha (0.55f), 0.0f, area.getY(), juce::Colours::transparentBlack,
                         0.0f, area.getY() + 6.0f, false });
    g.fillRect (area);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

void paintPresetField (juce::Graphics& g)
{
    paintRecess (g, Layout::presetName.toFloat(), 6.0f);
}

void paintSection (juce::Graphics& g, const Section& section)
{
    const auto area = section.area;

    // Drawn before the panel so the panel covers it; offset 4 pixels down with radius 12, and
    // DropShadow needs an integer rectangle.
    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 12, { 0, 4 }).drawForRectangle (g, area.toNearestInt());
    g.setGradientFill ({ Palette::sectionTop, 0.0f, area.getY(), Palette::sectionBottom, 0.0f, area.getBottom(),
                         false });
    // At 78% opacity the grain and the soft light still show through the section.
    g.setOpacity (0.78f);
    g.fillRoundedRectangle (area, sectionCorner);
    g.setOpacity (1.0f);

    g.setColour (Palette::outline);
    g.drawRoundedRectangle (area.reduced (0.5f), sectionCorner, 1.0f);
    // A white sheen that fades out over the top 40 pixels, so only the upper part of the inner
    // outline is lit.
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.09f), 0.0f, area.getY(), juce::Colours::transparentWhite,
                         0.0f, area.getY() + 40.0f, false });
    g.drawRoundedRectangle (area.reduced (1.5f), sectionCorner - 1.0f, 1.0f);

    // Title: a small accent square, the name, a hairline, and the unit (if any) at the right edge.
    // The row stays above the knobs and meters, which start 31 pixels below the section's top.
    const auto titleFont = fontWithCapHeight ("SemiBold", labelCapHeight, 0.14f);
    // The title row is 28 pixels tall, centred 17 pixels below the top; it starts 30 pixels in,
    // after the square at 18, and stops 14 pixels before the right edge.
    const auto titleCentreY = area.getY() + 17.0f;
    const auto row = juce::Rectangle<float> (area.getX() + 30.0f, titleCentreY - 14.0f, area.getWidth() - 44.0f, 28.0f);
    g.setColour (section.accent.withAlpha (0.9f));
    g.fillRoundedRectangle (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ area.getX() + 18.0f, titleCentreY }),
                            2.0f);
    drawCaption (g, section.title, row, titleFont, section.accent.withAlpha (0.9f), juce::Justification::centredLeft);

    auto lineEnd = row.getRight();

    if (section.unit != nullptr)
    {
        const auto unitFont = fontWithCapHeight ("Medium", labelCapHeight, 0.04f);
        drawCaption (g, section.unit, row, unitFont, Palette::caption, juce::Justification::centredRight);
        // The hairline stops 12 pixels short of the unit's measured width.
        lineEnd -= unitFont.getStringWidthFloat (section.unit) + 12.0f;
    }

    // The hairline starts 12 pixels after the title text and is drawn only if room remains, so a
    // title that fills the row gets no line.
    const auto lineX = row.getX() + titleFont.getStringWidthFloat (section.title) + 12.0f;

    if (lineEnd > lineX)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (lineX, titleCentreY, lineEnd - lineX, 1.0f);
    }
}

void paintKnobSeat (juce::Graphics& g, const Layout::Knob& knob)
{
    // The middle of the knob's frame; EARLY SIZE at (99, 107) gives (170, 173.5).
    const juce::Point<float> centre ((float) knob.x + knobFrameWidth * 0.5f, (float) knob.y + knobFrameHeight * 0.5f);

    // The knob's shadow on the panel; the strip itself stays free of it, so it compresses well.
    const auto shadowRadius = knob.early ? 50.0f : 54.0f;
    // A radial shade 6 pixels below the centre, from 60% black to clear at shadowRadius; the 35%
    // stop at 0.72 makes the edge fall off sharply.
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.6f), centre.x, centre.y + 6.0f,
                                 juce::Colours::transparentBlack, centre.x + shadowRadius, centre.y + 6.0f, true);
    shadow.addColour (0.72, juce::Colours::black.withAlpha (0.35f));
    g.setGradientFill (shadow);
    g.fillEllipse (juce::Rectangle<float> (shadowRadius * 2.0f, shadowRadius * 2.0f)
                       .withCentre (centre.translated (0.0f, 6.0f)));

    // Scale: eleven ticks around the value arc, the two ends longer.
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks over the 1.6π rotary range, one every 0.16π; end ticks start at radius 60
        // instead of 61.5, so they are 4.5 pixels long against 3.
        const auto angle = rotaryStart + (rotaryEnd - rotaryStart) * (float) i / 10.0f;
        const auto isEnd = i == 0 || i == 10;
        const auto inner = isEnd ? 60.0f : 61.5f;
        juce::Path tick;
        tick.startNewSubPath (centre.getPointOnCircumference (inner, angle));
        tick.lineTo (centre.getPointOnCircumference (64.5f, angle));
        g.setColour (isEnd ? Palette::label.withAlpha (0.7f) : Palette::scale);
        g.strokePath (tick, juce::PathStrokeType (isEnd ? 1.6f : 1.3f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    // Under the knob, clear of its frame, inside the section.
    const auto labelArea = juce::Rectangle<float> (240.0f, 28.0f)
                               .withCentre ({ centre.x, (float) (knob.y + knobFrameHeight) + 19.0f });
    drawCaption (g, knob.label, labelArea, fontWithCapHeight ("SemiBold", labelCapHeight, 0.08f), Palette::label);
}

void paintMeterScale (juce::Graphics& g)
{
    for (const auto& meter : { Layout::inputMeter, Layout::outputMeter })
        paintRecess (g, meter.toFloat().expanded (3.0f), 4.0f);

    // The figures fill the gap between the meters; the ticks sit on the meters' outer sides.
    const auto left = (float) Layout::inputMeter.getRight() + 3.0f;
    const auto right = (float) Layout::outputMeter.getX() - 3.0f;
    const auto outerLeft = (float) Layout::inputMeter.getX() - 5.0f;
    const auto outerRight = (float) Layout::outputMeter.getRight() + 5.0f;
    const auto scaleFont = fontWithCapHeight ("Medium", labelCapHeight);

    // Twelve marks, +6 down to -60 in 6 dB steps.
    for (int dB = (int) meterMaxDb; dB >= (int) meterMinDb; dB -= 6)
    {
        // Row just below the level's boundary, so the tick lines up with the strip's first lit row.
        const auto y = (float) Layout::inputMeter.getY() + meterRowForDb ((float) dB);
        // The 0, +6 and -60 marks get 7-pixel ticks in the brighter label colour; the others get 5
        // pixels.
        const auto isMajor = dB == 0 || dB == (int) meterMaxDb || dB == (int) meterMinDb;
        const auto tickLength = isMajor ? 7.0f : 5.0f;
        g.setColour (isMajor ? Palette::label.withAlpha (0.75f) : Palette::scale);
        g.fillRect (outerLeft - tickLength, y, tickLength, 1.0f);
        g.fillRect (outerRight, y, tickLength, 1.0f);

        // Positive levels get a plus sign, negative ones the given dash before their absolute
        // value, and zero a plain "0"; the 0 figure is drawn in the brighter colour.
        const auto text = dB > 0 ? "+" + juce::String (dB)
                                 : (dB < 0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")) + juce::String (-dB)
                                           : juce::String ("0"));
        drawCaption (g, text, { left, y - 14.0f, right - left, 28.0f }, scaleFont,
                     dB == 0 ? Palette::label : Palette::caption);
    }

    // The unit is in the section's title row: here "IN" and "OUT" need all the width there is.
    const auto labelFont = fontWithCapHeight ("SemiBold", labelCapHeight, 0.06f);
    // The labels sit 8 pixels below the meters (y 469), in boxes widened 24 pixels each side, 67
    // pixels wide in all.
    const auto labelY = (float) Layout::inputMeter.getBottom() + 8.0f;
    drawCaption (g, "IN", Layout::inputMeter.toFloat().withY (labelY).withHeight (28.0f).expanded (24.0f, 0.0f),
                 labelFont, Palette::label);
    drawCaption (g, "OUT", Layout::outputMeter.toFloat().withY (labelY).withHeight (28.0f).expanded (24.0f, 0.0f),
                 labelFont, Palette::label);
}

void paintEmblem (juce::Graphics& g)
{
    // The free corner under the mix knob carries the product's mark, large and quiet.
    const juce::Point<float> centre (1218.0f, 410.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre));

    for (int i = 0; i < 3; ++i)
    {
        const auto radius = 26.0f + 18.0f * (float) i;
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.22f * juce::MathConstants<float>::pi,
                           0.78f * juce::MathConstants<float>::pi, true);
        g.setColour (juce::Colours::white.withAlpha (0.07f - 0.015f * (float) i));
        g.strokePath (arc, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
} // namespace

//==============================================================================
juce::Image createBackground()
{
    // An opaque RGB image, cleared first.
    juce::Image image (juce::Image::RGB, panelWidth, panelHeight, true);

    {
        // This Graphics is scoped so it is gone before the grain changes the pixels directly, and
        // the grain then lies under every later layer.
        juce::Graphics g (image);
        paintBase (g);
    }

    addBrushedGrain (image);

    juce::Graphics g (image);
    paintHeader (g);
    paintFooter (g);

    // Later layers cover earlier ones: sections go over the grained base and bars, and the knob
    // seats' shades land on the section panels.
    for (const auto& section : sections)
        paintSection (g, section);

    for (const auto& knob : Layout::knobs)
        paintKnobSeat (g, knob);

    paintMeterScale (g);
    paintEmblem (g);
    paintPresetField (g);

    // Four screws 22 pixels in from the sides; the slot angle depends on x, so left and right
    // screws turn differently (0.786 rad at x 22).
    for (const auto& screw : { juce::Point<float> (22.0f, 33.0f), { 1572.0f, 33.0f }, { 22.0f, 620.0f },
                               { 1572.0f, 620.0f } })
        paintScrew (g, screw, 0.5f + screw.x * 0.013f);

    return image;
}
} // namespace artwork
