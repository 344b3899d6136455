/*
 * Pins down what the two look-and-feel classes report and draw. Colours and fonts are read back
 * directly, and draw calls are rendered into images whose single pixels or whole-image tallies are
 * compared with expected colours. OrvLookNFeel is checked against BrascaDefaultLookAndFeel, so the
 * product look is shown to differ only in the accent-driven places tested here. Images come from
 * drawToImage, and comparisons use nearlySameColour, maxAlpha and mostOpaquePixel from the shared
 * test support. The helpers drawMenuItem and ringPixel gather the sampling that several tests
 * repeat.
 */
#include "EditorTestSupport.h"

#include "editor/BrascaDefaultLookAndFeel.h"
#include "editor/OrvLookNFeel.h"

#include <gtest/gtest.h>

namespace
{
using namespace orv::test;
using tavrine::BrascaDefaultLookAndFeel;

// The opaque accent. Several expected colours below reuse its RGB with a lower alpha byte (0x80,
// 0xcc, 0x66), so a change to the accent has to be repeated in those literals as well.
constexpr juce::uint32 gold = 0xffe5cc84;

//==============================================================================
TEST (LookAndFeel, DefaultColourTableIsTheGoldPalette)
{
    BrascaDefaultLookAndFeel lnf;

    // Each row pairs a colour id with the colour expected for it. Rows are checked one by one, so
    // a failure prints the offending id in hex.
    const struct
    {
        int id;
        juce::Colour expected;
    } cases[] = {
        { tavrine::colour1Id, juce::Colour (gold) },
        { tavrine::colour2Id, juce::Colour (gold) },
        { juce::Slider::rotarySliderFillColourId, juce::Colour (0x80e5cc84) },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (gold) },
        { juce::Label::textColourId, juce::Colour (0xcce5cc84) },
        { juce::AlertWindow::backgroundColourId, juce::Colours::black.contrasting (0.2f) },
        { juce::AlertWindow::outlineColourId, juce::Colours::black },
        { juce::TooltipWindow::backgroundColourId, juce::Colours::black.contrasting (0.2f) },
        { juce::TooltipWindow::textColourId, juce::Colours::white },
        { juce::TextButton::textColourOnId, juce::Colour (gold) },
        { juce::TextButton::buttonOnColourId, juce::Colour (gold) },
        { juce::ScrollBar::thumbColourId, juce::Colour (gold) },
        { juce::ScrollBar::backgroundColourId, juce::Colour (0x66e5cc84) },
        { tavrine::modulationColourId, juce::Colour (gold) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lnf.findColour (c.id), c.expected) << "colour id 0x" << juce::String::toHexString (c.id);

    // The custom ids are pinned to fixed numbers, so renumbering them in the header fails here
    // instead of silently moving the colours to other slots.
    EXPECT_EQ (tavrine::colour1Id, 0xd56d);
    EXPECT_EQ (tavrine::colour2Id, 0xd56e);
    EXPECT_EQ (tavrine::modulationColourId, 0x22);

    // Everything else is the stock dark scheme.
    juce::LookAndFeel_V4 stock;
    // This is a single sample of an id the look-and-feel leaves alone, compared with a freshly
    // built LookAndFeel_V4.
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), stock.findColour (juce::PopupMenu::backgroundColourId));
}

// The product look swaps only colour1Id for light green. The loop checks that the other accent and
// derived colours still equal the base look's gold-based values instead of following the new first
// accent.
TEST (LookAndFeel, ProductLookChangesOnlyTheFirstAccent)
{
    OrvLookNFeel orv;
    BrascaDefaultLookAndFeel base;

    EXPECT_EQ (orv.findColour (tavrine::colour1Id), juce::Colours::lightgreen);

    for (const auto id : { (int) tavrine::colour2Id, (int) tavrine::modulationColourId,
                           (int) juce::Slider::rotarySliderFillColourId, (int) juce::Label::textColourId,
                           (int) juce::PopupMenu::highlightedBackgroundColourId, (int) juce::ScrollBar::thumbColourId })
        EXPECT_EQ (orv.findColour (id), base.findColour (id)) << "colour id 0x" << juce::String::toHexString (id);
}

TEST (LookAndFeel, FontHeights)
{
    BrascaDefaultLookAndFeel base;
    OrvLookNFeel orv;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;

    const struct
    {
        const char* what;
        float actual, expected;
    } cases[] = {
        { "text button 24 px", base.getTextButtonFont (button, 24).getHeight(), 14.4f },
        { "text button 50 px", base.getTextButtonFont (button, 50).getHeight(), 15.0f },
        { "product text button 24 px", orv.getTextButtonFont (button, 24).getHeight(), 19.2f },
        { "product text button 100 px", orv.getTextButtonFont (button, 100).getHeight(), 50.0f },
        { "popup menu", base.getPopupMenuFont().getHeight(), 40.0f },
        { "combo box", base.getComboBoxFont (box).getHeight(), 30.0f },
        { "label", base.getLabelFont (label).getHeight(), 14.0f },
    };

    // EXPECT_FLOAT_EQ allows for float rounding in the heights, and c.what names the failing row.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.actual, c.expected) << c.what;

    // The popup-menu font must stay at regular weight.
    EXPECT_FALSE (base.getPopupMenuFont().isBold());
}

// Rows are 40 px tall whatever standard height is passed in (17 here). A text row's width is its
// string width in the popup font, rounded up, plus 80 px of padding.
TEST (LookAndFeel, PopupMenuRowsAreFortyPixelsSeparatorsIncluded)
{
    BrascaDefaultLookAndFeel lnf;
    int width = 0, height = 0;

    lnf.getIdealPopupMenuItemSize ("Midi Learn", false, 17, width, height);
    EXPECT_EQ (height, 40);
    EXPECT_EQ (width, (int) std::ceil (lnf.getPopupMenuFont().getStringWidthFloat ("Midi Learn")) + 80);

    // Empty text with the separator flag still gets the full 40 px row.
    lnf.getIdealPopupMenuItemSize ({}, true, 17, width, height);
    EXPECT_EQ (height, 40);

    // Menus are expected to scale with the component they are opened from.
    EXPECT_TRUE (lnf.shouldPopupMenuScaleWithTargetComponent (juce::PopupMenu::Options()));
}

//==============================================================================
TEST (LookAndFeel, TextButtonIsAnAccentOutlineWhateverTheButtonsOwnColours)
{
    // The button's own red background and blue text colours, and the red colour handed to
    // drawButtonBackground, must all be ignored in favour of the accent.
    BrascaDefaultLookAndFeel lnf;
    juce::TextButton button ("b");
    button.setSize (80, 24);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::blue);

    const auto accent = juce::Colour (gold);
    // Pressed wins over highlighted. The row with both set expects the same darker accent as the
    // row with only down set.
    const struct
    {
        bool highlighted, down;
        juce::Colour expected;
    } cases[] = {
        { false, false, accent },
        { true, false, accent.brighter (0.4f) },
        { false, true, accent.darker (0.4f) },
        { true, true, accent.darker (0.4f) },
    };

    for (const auto& c : cases)
    {
        const auto image = drawToImage (80, 24, [&] (juce::Graphics& g)
                                        { lnf.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down); });

        // Row 0 is the top edge where the outline lies. Row 12, at mid-height, must stay fully
        // transparent.
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 0), c.expected)) << "highlighted " << c.highlighted << " down " << c.down;
        EXPECT_EQ (image.getPixelAt (40, 12).getAlpha(), 0) << "outline only, no fill";
    }

    button.setButtonText ("SAVE");
    const auto text = drawToImage (80, 24, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); });
    ASSERT_GT (maxAlpha (text), 0) << "no text drawn";
    // The most opaque pixel is taken so that antialiased glyph edges do not count. Within a
    // tolerance of 8, idle text is the accent and pressed text is the accent brightened by 0.6.
    EXPECT_TRUE (nearlySameColour (mostOpaquePixel (text), accent, 8));

    const auto downText = drawToImage (80, 24, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, true, true); });
    EXPECT_TRUE (nearlySameColour (mostOpaquePixel (downText), accent.brighter (0.6f), 8));
}

// The product button draws only an outline at rest, reaching down to row 1, so it is 4 px thick.
// When hovered it fills its inside with the brightened green at alpha 0x4c. The colour argument is
// empty, so the green comes from the look's own palette.
TEST (LookAndFeel, ProductTextButtonFillsItsHighlight)
{
    OrvLookNFeel lnf;
    juce::TextButton button;
    button.setSize (80, 24);
    const auto green = juce::Colours::lightgreen;

    const auto plain = drawToImage (80, 24, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, {}, false, false); });
    EXPECT_EQ (plain.getPixelAt (40, 12).getAlpha(), 0);
    EXPECT_TRUE (nearlySameColour (plain.getPixelAt (40, 1), green)) << "4-pixel outline";

    const auto hovered = drawToImage (80, 24, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, {}, true, false); });
    EXPECT_TRUE (nearlySameColour (hovered.getPixelAt (40, 12), green.brighter (0.4f).withAlpha ((juce::uint8) 0x4c)));
}

TEST (LookAndFeel, ToggleButtonOutlineFollowsTheStateAndDimsWhenDisabled)
{
    // The button gets a parent so that disabling the parent later also disables the button.
    BrascaDefaultLookAndFeel lnf;
    juce::Component parent;
    juce::ToggleButton button;
    parent.addAndMakeVisible (button);
    button.setSize (60, 20);

    // The lambda redraws on every call, so state changes made between calls show up in the sampled
    // top-edge pixel.
    auto outline = [&] (bool down)
    {
        return drawToImage (60, 20, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, button, false, down); }).getPixelAt (30, 0);
    };

    // An untoggled button shows grey at rest and gold while pressed. Once toggled on, it shows
    // gold brightened by 0.5, and being disabled halves the alpha to about 128.
    EXPECT_TRUE (nearlySameColour (outline (false), juce::Colours::grey));
    EXPECT_TRUE (nearlySameColour (outline (true), juce::Colour (gold)));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (nearlySameColour (outline (false), juce::Colour (gold).brighter (0.5f)));

    parent.setEnabled (false);
    EXPECT_NEAR (outline (false).getAlpha(), 128, 1);
}

// The product toggle draws no outline, only its text in the light green accent, even with both
// highlighted and down set.
TEST (LookAndFeel, ProductToggleButtonIsBareAccentText)
{
    OrvLookNFeel lnf;
    juce::ToggleButton button ("Init");
    button.setSize (380, 50);

    const auto image = drawToImage (380, 50, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, button, true, true); });
    EXPECT_EQ (image.getPixelAt (190, 0).getAlpha(), 0) << "no outline";
    ASSERT_GT (maxAlpha (image), 0) << "no text drawn";
    EXPECT_TRUE (nearlySameColour (mostOpaquePixel (image), juce::Colours::lightgreen, 8));
}

//==============================================================================
struct MenuItemLook
{
    // The counts cover a whole rendered row. They hold opaque near-black pixels, opaque near-white
    // low-saturation pixels, and the highest alpha seen anywhere.
    int darkPixels = 0, lightPixels = 0, maxAlpha = 0;
};

// Renders one 300 × 40 non-separator "Midi Learn" row, with no shortcut, icon or colour, and
// tallies every pixel. A pixel counts only if its alpha exceeds 200. It is dark below brightness
// 0.2, and light when saturation is under 0.1 and brightness is over 0.9.
MenuItemLook drawMenuItem (juce::LookAndFeel& lnf, bool active, bool highlighted, bool ticked, bool subMenu)
{
    const auto image = drawToImage (300, 40, [&] (juce::Graphics& g)
                                    { lnf.drawPopupMenuItem (g, { 0, 0, 300, 40 }, false, active, highlighted, ticked, subMenu,
                                                             "Midi Learn", {}, nullptr, nullptr); });
    MenuItemLook look;

    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 300; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            look.maxAlpha = juce::jmax (look.maxAlpha, (int) p.getAlpha());
            look.darkPixels += (p.getAlpha() > 200 && p.getBrightness() < 0.2f) ? 1 : 0;
            look.lightPixels += (p.getAlpha() > 200 && p.getSaturation() < 0.1f && p.getBrightness() > 0.9f) ? 1 : 0;
        }
    }

    return look;
}

TEST (LookAndFeel, HighlightedMenuItemTextContrastsWithTheAccent)
{
    BrascaDefaultLookAndFeel light; // gold: perceived brightness above one half
    BrascaDefaultLookAndFeel dark;
    // A dark accent set on a second instance lets the same drawing code be seen choosing the
    // opposite text colour.
    dark.setColour (tavrine::colour1Id, juce::Colour (0xff203040));

    // A highlighted row is filled with the accent. On gold the text must come out dark with no
    // white pixels, and on the dark accent it must come out white with no dark pixels.
    const auto onLight = drawMenuItem (light, true, true, false, false);
    EXPECT_GT (onLight.darkPixels, 0);
    EXPECT_EQ (onLight.lightPixels, 0);

    const auto onDark = drawMenuItem (dark, true, true, false, false);
    EXPECT_GT (onDark.lightPixels, 0);
    EXPECT_EQ (onDark.darkPixels, 0);
}

TEST (LookAndFeel, DisabledMenuItemDrawsTextTickAndArrowAtThirtyPercent)
{
    BrascaDefaultLookAndFeel lnf;

    // With a tick and a submenu arrow, an active row reaches nearly full alpha. Disabled, every
    // pixel stays at or under 77, about 30% of 255.
    EXPECT_GT (drawMenuItem (lnf, true, false, true, true).maxAlpha, 250);
    EXPECT_LE (drawMenuItem (lnf, false, false, true, true).maxAlpha, 77);
}

TEST (LookAndFeel, MenuSeparatorIsTwoLinesNearTheMiddleOfItsRow)
{
    BrascaDefaultLookAndFeel lnf;
    // The separator flag is true and the text is empty, so only the divider is drawn.
    const auto image = drawToImage (200, 40, [&] (juce::Graphics& g)
                                    { lnf.drawPopupMenuItem (g, { 0, 0, 200, 40 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });

    // The divider is a dark line at row 19 and a light line at row 20. The rectangles check rows
    // 0–18, rows 21–39 and the 5 left columns for emptiness.
    EXPECT_EQ (image.getPixelAt (100, 19), juce::Colour (0x33000000));
    EXPECT_TRUE (nearlySameColour (image.getPixelAt (100, 20), juce::Colour (0x66ffffff)));
    EXPECT_EQ (maxAlpha (image, { 0, 0, 200, 19 }), 0);
    EXPECT_EQ (maxAlpha (image, { 0, 21, 200, 19 }), 0);
    EXPECT_EQ (maxAlpha (image, { 0, 0, 5, 40 }), 0) << "5-pixel margins";
}

//==============================================================================
TEST (LookAndFeel, LabelDrawsOnlyItsTextAndComboBoxShowsOnlyItsLabel)
{
    BrascaDefaultLookAndFeel lnf;
    juce::Label label ({}, "Hall");
    label.setLookAndFeel (&lnf);
    label.setSize (100, 30);
    // Background and outline colours set on the label itself must not be drawn.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setColour (juce::Label::outlineColourId, juce::Colours::blue);

    const auto image = drawToImage (100, 30, [&] (juce::Graphics& g) { lnf.drawLabel (g, label); });
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "no background";
    EXPECT_EQ (image.getPixelAt (0, 15).getAlpha(), 0) << "no outline";
    ASSERT_GT (maxAlpha (image), 0);
    const auto textPixel = mostOpaquePixel (image);
    // The text colour is compared with alpha removed, then alpha is checked on its own. The label
    // colour's 0xcc alpha has to survive, with one unit allowed for rounding.
    EXPECT_TRUE (nearlySameColour (textPixel.withAlpha (1.0f), juce::Colour (0xffe5cc84), 8)) << textPixel.toString();
    EXPECT_LE (textPixel.getAlpha(), 0xcc + 1) << "the label colour's own alpha";
    label.setLookAndFeel (nullptr);

    juce::ComboBox box;
    box.setLookAndFeel (&lnf);
    box.setBounds (0, 0, 200, 40);
    box.addItem ("One", 1);

    // The box is expected to hold exactly one child, its label. That label fills the whole box, is
    // centred, takes the gold text colour and uses the 30 px combo-box font.
    ASSERT_EQ (box.getNumChildComponents(), 1);
    auto* text = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (0, 0, 200, 40));
    EXPECT_EQ (text->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (text->findColour (juce::Label::textColourId), juce::Colour (gold));
    EXPECT_FLOAT_EQ (text->getFont().getHeight(), 30.0f);

    box.setLookAndFeel (nullptr);
}

//==============================================================================
juce::Colour ringPixel (const juce::Image& image, float radius, float angle, juce::Point<float> centre)
{
    // The sample point is truncated to whole pixels. JUCE measures the angle clockwise from 12
    // o'clock, so 1.2π to 2.8π is a 288° sweep through the top of the dial.
    const auto p = centre.getPointOnCircumference (radius, angle);
    return image.getPixelAt ((int) p.x, (int) p.y);
}

TEST (LookAndFeel, UniRotarySliderFillsFromTheMiddle)
{
    BrascaDefaultLookAndFeel lnf;
    juce::Slider slider;
    slider.setSize (100, 100);
    // The same start and end angles are used for every draw, so 0.1, 0.4 and 0.6 of the range are
    // fixed points on the arc.
    const auto start = 1.2f * juce::MathConstants<float>::pi;
    const auto end = 2.8f * juce::MathConstants<float>::pi;
    const juce::Point<float> centre (50.0f, 50.0f);

    auto draw = [&] (float position)
    {
        return drawToImage (100, 100, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 100, 100, position, start, end, slider); });
    };

    // radius 45: the value arc spans 31.5..45 pixels from the centre.
    const auto ring = 38.0f;
    const auto nearStart = start + 0.1f * (end - start);
    const auto justBelowMiddle = start + 0.4f * (end - start);
    const auto justAboveMiddle = start + 0.6f * (end - start);

    // Without the "uni" property the value arc grows from the start angle. At 0.25 the 10% point
    // is lit and the 40% point is not.
    const auto plain = draw (0.25f);
    EXPECT_GT (ringPixel (plain, ring, nearStart, centre).getAlpha(), 150);
    EXPECT_LT (ringPixel (plain, ring, justBelowMiddle, centre).getAlpha(), 60);

    // With "uni" set, the arc grows from the middle instead. At 0.25 it covers 25–50% of the
    // range, so the 40% point lights and the 10% point goes dark; at 0.75 it covers 50–75%.
    slider.getProperties().set ("uni", true);
    const auto below = draw (0.25f);
    EXPECT_LT (ringPixel (below, ring, nearStart, centre).getAlpha(), 60);
    EXPECT_GT (ringPixel (below, ring, justBelowMiddle, centre).getAlpha(), 150);

    const auto above = draw (0.75f);
    EXPECT_GT (ringPixel (above, ring, justAboveMiddle, centre).getAlpha(), 150);
    EXPECT_LT (ringPixel (above, ring, justBelowMiddle, centre).getAlpha(), 60);
}

TEST (LookAndFeel, RotarySliderOfRadiusTenTakesTheSmallForm)
{
    BrascaDefaultLookAndFeel lnf;
    juce::Slider slider;
    const juce::Point<float> centre (15.0f, 15.0f);
    const auto start = 1.2f * juce::MathConstants<float>::pi;
    const auto end = 2.8f * juce::MathConstants<float>::pi;
    // The sample angle is a quarter of the way along the range, while the slider is drawn at
    // position 0.
    const auto besidePointer = start + 0.25f * (end - start);

    // 30 x 30 gives radius 15 - 5 = 10: a thin ring at 8 pixels and a pointer, no pie track at 9.5.
    const auto small = drawToImage (30, 30, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 30, 30, 0.0f, start, end, slider); });
    // At 9.6 px the small form leaves the pixel empty where the large form would draw its track.
    // The 8 px sample hits the thin ring.
    EXPECT_EQ (ringPixel (small, 9.6f, besidePointer, centre).getAlpha(), 0);
    EXPECT_GT (ringPixel (small, 8.0f, besidePointer, centre).getAlpha(), 0);

    // 32 x 32 gives radius 11: the large form's track covers 7.7..11 pixels.
    const juce::Point<float> largeCentre (16.0f, 16.0f);
    // Two pixels more of component size cross into the large form, whose track covers the same 9.6
    // px sample.
    const auto large = drawToImage (32, 32, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 32, 32, 0.0f, start, end, slider); });
    EXPECT_GT (ringPixel (large, 9.6f, besidePointer, largeCentre).getAlpha(), 0);
}

//==============================================================================
TEST (LookAndFeel, CornerResizerReadsTheScaleAndLightsUpUnderTheMouse)
{
    StateOwningProcessor processor;
    // The look-and-feel comes from the processor's state and must point back at that state,
    // because drawCornerResizer reads UI_SCALE_RATIO from it.
    auto& lnf = dynamic_cast<BrascaDefaultLookAndFeel&> (*processor.state.lookAndFeel);
    ASSERT_EQ (lnf.pluginState, &processor.state);

    processor.state.settings.set (tavrine::UI_SCALE_RATIO, 0.5);

    const auto idle = drawToImage (20, 20, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 20, 20, false, false); });
    // uiScale is checked only after a draw, since drawing is where the setting is picked up.
    EXPECT_FLOAT_EQ (lnf.uiScale, 0.5f);

    // Lines from (20 i, 21) to (21, 20 i): the one for i = 0.3 crosses (13, 13).
    EXPECT_TRUE (nearlySameColour (idle.getPixelAt (13, 13), juce::Colours::darkgrey, 40));
    EXPECT_GT (idle.getPixelAt (13, 13).getAlpha(), 200);
    // The top-left corner lies outside every line and stays transparent.
    EXPECT_EQ (idle.getPixelAt (2, 2).getAlpha(), 0);

    const auto over = drawToImage (20, 20, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 20, 20, true, false); });
    // Under the mouse the lines take the accent. Alpha is normalised before comparing, so
    // antialiasing coverage does not affect the match.
    EXPECT_TRUE (nearlySameColour (over.getPixelAt (13, 13).withAlpha (1.0f), juce::Colour (gold), 40));
}
} // namespace
