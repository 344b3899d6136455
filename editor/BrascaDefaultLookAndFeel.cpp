/*
 * Draws the editor's controls around one accent colour: outlined rounded buttons, outlined
 * toggles, popup menus with a filled highlight, combo boxes that show only their label,
 * ring-shaped rotary sliders and a striped corner resizer. The constructor stores the colours, and
 * the draw methods read them back through findColour, so changing colour1Id recolours buttons,
 * menu highlights, combo text and the hovered resizer together. Font heights are fixed constants,
 * capped by each component's size where it matters. drawCornerResizer also copies the UI scale
 * ratio from pluginState into uiScale whenever pluginState is set.
 */
#include "editor/BrascaDefaultLookAndFeel.h"

#include "framework/PluginState.h"

namespace tavrine
{
namespace
{
// The constructor's other e5cc84 colours are this one with a different alpha byte.
constexpr juce::uint32 gold = 0xffe5cc84;
// Fill, outline and pointer colour of a disabled rotary slider, whatever the slider's own colours
// are.
constexpr juce::uint32 disabledGrey = 0x80808080;

// Buttons smaller than this allows get 0.6 of their height (text buttons) or 0.75 (toggles)
// instead.
constexpr float textButtonMaxFontHeight = 15.0f;
// Rows are capped at 40 px by getIdealPopupMenuItemSize, and drawPopupMenuItem shrinks the font to
// row height / 1.3, so a 40 px row draws text about 30.8 px high.
constexpr float popupMenuFontHeight = 40.0f;
constexpr float comboBoxFontHeight = 30.0f;
constexpr float labelFontHeight = 14.0f;
constexpr float buttonCornerSize = 8.0f;
// Inner radius as a share of the outer, so the value arc and track of a large rotary slider are
// rings, not full pies.
constexpr float pieInnerProportion = 0.7f;
} // namespace

BrascaDefaultLookAndFeel::BrascaDefaultLookAndFeel()
{
    // Every accent in the draw methods is read from colour1Id.
    setColour (colour1Id, juce::Colour (gold));
    setColour (colour2Id, juce::Colour (gold));
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x80e5cc84));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (gold));
    setColour (juce::Label::textColourId, juce::Colour (0xcce5cc84));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colours::black.contrasting (0.2f));
    setColour (juce::AlertWindow::outlineColourId, juce::Colours::black);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colours::black.contrasting (0.2f));
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colour (gold));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (gold));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (gold));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x66e5cc84));
    setColour (modulationColourId, juce::Colour (gold));
}

BrascaDefaultLookAndFeel::~BrascaDefaultLookAndFeel() = default;

//==============================================================================
void BrascaDefaultLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto accent = findColour (colour1Id);
    auto colour = accent;

    if (shouldDrawButtonAsHighlighted)
        colour = accent.brighter (0.4f);

    // Checked after the highlight, so a pressed button shows darker even while hovered.
    if (shouldDrawButtonAsDown)
        colour = accent.darker (0.4f);

    g.setColour (colour);
    // Only a 2 px outline is drawn; the background colour passed in is ignored.
    g.drawRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), buttonCornerSize, 2.0f);
}

juce::Font BrascaDefaultLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Example: a 20 px button gets 12 px text; a 30 px one would get 18 and is capped at 15.
    return juce::Font (juce::jmin (textButtonMaxFontHeight, 0.6f * (float) buttonHeight));
}

void BrascaDefaultLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    const auto accent = findColour (colour1Id);
    auto colour = accent;

    if (shouldDrawButtonAsHighlighted)
        colour = accent.brighter (0.8f);

    // Pressed text is slightly less bright than hovered text and wins when both hold.
    if (shouldDrawButtonAsDown)
        colour = accent.brighter (0.6f);

    g.setColour (colour);

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    // Example for a 100 x 20 button: font 12, fontHeight 8, yIndent min(4, 6) = 4, cornerSize 10,
    // leftIndent min(8, 2 + 5) = 7, or 2 + 2 = 4 when connected on the left.
    const auto yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float) height));
    const auto cornerSize = juce::jmin (width, height) / 2;
    const auto fontHeight = juce::roundToInt (0.7f * font.getHeight());
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    // At most two lines, centred in the inset area.
    g.drawFittedText (button.getButtonText(), leftIndent, yIndent, width - leftIndent - rightIndent,
                      height - 2 * yIndent, juce::Justification::centred, 2);
}

void BrascaDefaultLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                 bool, bool shouldDrawButtonAsDown)
{
    const auto accent = findColour (colour1Id);
    const auto bounds = button.getLocalBounds();
    // The disabled dimming covers the outline and the text alike.
    const auto opacity = button.isEnabled() ? 1.0f : 0.5f;

    // Outline tells the state: brighter accent when on, grey when off; a press shows the plain
    // accent.
    auto outline = button.getToggleState() ? accent.brighter (0.5f) : juce::Colours::grey;

    if (shouldDrawButtonAsDown)
        outline = accent;

    g.setFont (juce::Font (juce::jmin (textButtonMaxFontHeight, 0.75f * (float) button.getHeight())));
    g.setColour (outline.withMultipliedAlpha (opacity));
    g.drawRect (bounds, 1);

    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (opacity));
    g.drawFittedText (button.getButtonText(), bounds, juce::Justification::centred, 2);
}

//==============================================================================
void BrascaDefaultLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                           const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    // Corner radius and arrow base grow with the body up to 20 px, so small bubbles keep their
    // shape.
    const auto cornerSize = juce::jmin (20.0f, 0.2f * body.getWidth(), 0.2f * body.getHeight());
    const auto arrowBaseWidth = juce::jmin (20.0f, 0.2f * body.getHeight());

    juce::Path p;
    // The maximum area takes in the tip so the arrow can reach it; the half-pixel reduction keeps
    // the 1 px stroke inside the body.
    p.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)),
                 tip, cornerSize, arrowBaseWidth);

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);

    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

//==============================================================================
void BrascaDefaultLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                  bool hasSubMenu, const juce::String& text,
                                                  const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                  const juce::Colour* textColour)
{
    // A separator is two 1 px lines at mid-height, dark above light, inset 5 px on each side.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::jmax (0, r.getHeight() / 2 - 1));

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own text colour wins unless the row is highlighted.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        const auto accent = findColour (colour1Id);
        g.setColour (accent);
        g.fillRect (r);
        // Text on the accent fill turns black or white by the accent's brightness, so it stays
        // readable if colour1Id changes.
        colour = accent.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    }

    g.setColour (colour);

    // Set after the colour, so the dimming covers text, icon, tick and submenu arrow of an
    // inactive item.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // This space is taken from the left of every row, with or without an icon or tick, so item
    // texts line up.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4)).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the full menu font, not from the shrunk one set above.
        const auto a = getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight (juce::jmin (r.getWidth(), (int) (0.5f * a))).getX();
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, cy - 0.25f * a, x, cy + 0.25f * a, x + 0.25f * a, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // Drawn over the same area as the item text, right-aligned while the text is left-aligned.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void BrascaDefaultLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                           const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Indented 12 px and bottom-aligned within the top 80 % of the area.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font BrascaDefaultLookAndFeel::getPopupMenuFont()
{
    return juce::Font (popupMenuFontHeight);
}

void BrascaDefaultLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool, int,
                                                          int& idealWidth, int& idealHeight)
{
    const auto font = getPopupMenuFont();
    // Height is 1.2 times the font, clamped to 18..40; with the 40 px font it is 48, so 40. The
    // width adds two row heights for the icon and arrow spaces.
    idealHeight = juce::jmin (40, juce::jmax (18, juce::roundToInt (1.2f * font.getHeight())));
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

bool BrascaDefaultLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    // Lets the menu follow the scaling of the component it opens from.
    return true;
}

//==============================================================================
void BrascaDefaultLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // A combo box shows only its text label.
}

juce::Font BrascaDefaultLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (comboBoxFontHeight);
}

juce::Label* BrascaDefaultLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the returned label.
    return new juce::Label ({}, {});
}

void BrascaDefaultLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box, since drawComboBox draws nothing under it.
    label.setColour (juce::Label::textColourId, findColour (colour1Id));
    label.setJustificationType (juce::Justification::centred);
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void BrascaDefaultLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto font = label.getFont();
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);

    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    // As many lines as the font height fits into the text area, at least one.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

juce::Font BrascaDefaultLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (labelFontHeight);
}

//==============================================================================
void BrascaDefaultLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                 juce::Slider& slider)
{
    // Integer halves of width and height are taken before the 5 px margin.
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - 5);
    const auto centreX = (float) x + 0.5f * (float) width;
    const auto centreY = (float) y + 0.5f * (float) height;
    const auto rw = 2.0f * radius;

    // With the slider's "uni" property true, the value arc starts from the middle of the range:
    // for angles -2.5 to 2.5 it starts at 0 and grows either way.
    const auto uni = (bool) slider.getProperties().getWithDefault ("uni", false);
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto from = uni ? rotaryStartAngle + 0.5f * (rotaryEndAngle - rotaryStartAngle) : rotaryStartAngle;

    const auto enabled = slider.isEnabled();
    const auto over = slider.isMouseOverOrDragging() && enabled;
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    // Radii above 10 px get the ring with value arc and track; smaller sliders get a rotated
    // pointer.
    if (radius > 10.0f)
    {
        const auto fillColour = enabled ? fill.brighter (0.2f).withAlpha ((juce::uint8) (over ? 0xff : 204))
                                        : juce::Colour (disabledGrey);
        const auto rx = centreX - radius;
        const auto ry = centreY - radius;

        juce::Path value;
        value.addPieSegment (rx, ry, rw, rw, from, angle, pieInnerProportion);
        g.setColour (fillColour);
        g.fillPath (value);

        juce::Path track;
        // The full-range track is filled faintly behind the value arc and then outlined, more
        // thickly while hovered or dragged.
        track.addPieSegment (rx, ry, rw, rw, rotaryStartAngle, rotaryEndAngle, pieInnerProportion);
        track.closeSubPath();
        g.setColour (fillColour.withAlpha ((juce::uint8) 0x1a));
        g.fillPath (track);

        g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderOutlineColourId) : juce::Colour (disabledGrey));
        g.strokePath (track, juce::PathStrokeType (! enabled ? 0.3f : (over ? 2.0f : 1.2f)));
    }
    else
    {
        g.setColour (enabled ? fill.withAlpha (over ? 1.0f : 0.8f) : juce::Colour (disabledGrey));

        juce::Path ring;
        // A ring around the origin, stroked into an outline, plus a line from the centre up to
        // -0.8 radius; rotating by the slider angle and moving to the centre points it at the
        // value.
        ring.addEllipse (-0.8f * radius, -0.8f * radius, 1.6f * radius, 1.6f * radius);

        juce::Path pointer;
        juce::PathStrokeType (0.1f * radius, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (pointer, ring);
        pointer.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, 0.1f * rw - radius), 0.2f * radius);

        g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    }
}

//==============================================================================
void BrascaDefaultLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Refreshed on each draw, so uiScale follows the stored setting.
    if (pluginState != nullptr)
        uiScale = (float) pluginState->settings[UI_SCALE_RATIO];

    g.setColour (isMouseOver || isMouseDragging ? findColour (colour1Id) : juce::Colours::darkgrey);

    const auto width = (float) w;
    const auto height = (float) h;
    // Four diagonal strokes 10 % of the smaller side thick; at i = 0 the stroke spans the whole
    // diagonal, at 0.9 it sits near the bottom-right corner.
    const auto thickness = (float) juce::jmin (w, h) * 0.1f;

    for (const auto i : { 0.0f, 0.3f, 0.6f, 0.9f })
        g.drawLine (width * i, height + 1.0f, width + 1.0f, height * i, thickness);
}
} // namespace tavrine
