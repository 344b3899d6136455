/*
 * Tests Knob, a rotary slider that paints one frame of a film strip chosen from its value's
 * proportion, or draws through its look-and-feel while no strip is set. Synthetic strips encode
 * their frame number in each pixel's colour, so a single centre pixel reveals the frame painted.
 * The tests cover frame choice with plain, skewed and decibel ranges, strip sharing, pixel-exact
 * drawing of the shipped strips, the dark veil when the knob or its parent is disabled, which
 * drags move the knob, snap-back, and the modulation ring a timer draws into modulationImage.
 */
#include "EditorTestSupport.h"

#include "editor/BrascaDefaultLookAndFeel.h"
#include "editor/Knob.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using namespace orv::test;
using tavrine::Knob;

// The same frame count as the shipped strips.
constexpr int numFrames = 128;

/** A strip whose frame i is filled with red = i, green = 255 - i, blue 0x40, frames of w x h. */
juce::Image makeNumberedStrip (int frameWidth, int frameHeight, bool vertical)
{
    // For example, 10 x 8 frames give a 10 x 1024 vertical strip or a 1280 x 8 horizontal one.
    juce::Image strip (juce::Image::ARGB, vertical ? frameWidth : frameWidth * numFrames,
                       vertical ? frameHeight * numFrames : frameHeight, true);
    juce::Graphics g (strip);

    for (int i = 0; i < numFrames; ++i)
    {
        // Red is i and green is 255 - i, so red + green = 255 marks a strip pixel and red alone
        // gives its frame.
        g.setColour (juce::Colour ((juce::uint8) i, (juce::uint8) (255 - i), (juce::uint8) 0x40));
        g.fillRect (vertical ? juce::Rectangle<int> (0, i * frameHeight, frameWidth, frameHeight)
                             : juce::Rectangle<int> (i * frameWidth, 0, frameWidth, frameHeight));
    }

    return strip;
}

/** The frame number painted at the knob's centre. */
int paintedFrame (Knob& knob)
{
    // The centre pixel of the painted knob. Any pixel whose red and green do not sum to 255 did
    // not come from a strip frame.
    const auto pixel = paintToImage (knob).getPixelAt (knob.getWidth() / 2, knob.getHeight() / 2);
    EXPECT_EQ ((int) pixel.getRed() + (int) pixel.getGreen(), 255) << "not a strip frame";
    return pixel.getRed();
}

class KnobTest : public ::testing::Test
{
protected:
    tavrine::BrascaDefaultLookAndFeel lnf;
    juce::Component parent;
    Knob knob;

    void SetUp() override
    {
        parent.setLookAndFeel (&lnf);
        parent.setSize (200, 200);
        parent.addAndMakeVisible (knob);
    }

    void TearDown() override { parent.setLookAndFeel (nullptr); }
};

//==============================================================================
TEST_F (KnobTest, ConstructionDefaults)
{
    // A new knob is 60 x 60, ranges from 0 to 1 in steps of 0.01, and has no text box or children.
    EXPECT_EQ (knob.getWidth(), 60);
    EXPECT_EQ (knob.getHeight(), 60);
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_EQ (knob.getInterval(), 0.01);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getNumChildComponents(), 0);
    EXPECT_EQ (knob.component, &knob);
    EXPECT_FALSE (knob.isButtonWidget);
    EXPECT_TRUE (knob.isRotaryWidget);
    EXPECT_EQ (knob.modulationAmount, nullptr);
    EXPECT_TRUE (knob.modulationIsNormalised);
    EXPECT_TRUE (knob.modulationImage.isValid()) << "sized by the constructor's bounds";
    EXPECT_EQ (knob.modulationImage.getFormat(), juce::Image::ARGB);
}

TEST_F (KnobTest, VerticalStripShowsTruncatedFrameOfTheProportion)
{
    // An interval of 0, because with the default 0.01 step 0.999 would round to 1.0 and land on
    // frame 127.
    knob.setRange (0.0, 1.0, 0.0);
    knob.setBounds (0, 0, 10, 8);
    knob.setFilmStrip (makeNumberedStrip (10, 8, true), numFrames, true);

    const struct
    {
        double value;
        int frame;
    } cases[] = { { 0.0, 0 }, { 0.5, 63 }, { 0.999, 126 }, { 0.9999, 126 }, { 1.0, 127 } };

    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (paintedFrame (knob), c.frame) << "value " << c.value;
    }
}

TEST_F (KnobTest, FrameFollowsTheSkewedProportion)
{
    knob.setRange (0.0, 100.0, 0.0);
    knob.setSkewFactor (0.5);
    knob.setBounds (0, 0, 10, 8);
    knob.setFilmStrip (makeNumberedStrip (10, 8, true), numFrames, true);

    // With skew 0.5 the proportion of 25 is (25 / 100)^0.5 = 0.5, so trunc (63.5) = 63, not the 31
    // an unskewed range would give.
    knob.setValue (25.0, juce::dontSendNotification); // proportion (0.25)^0.5 = 0.5
    EXPECT_EQ (paintedFrame (knob), 63);
}

TEST_F (KnobTest, MeterOnAHorizontalStripHoldsItsRangeInDecibels)
{
    // 0 dB is 60 / 66 of the way, so trunc (127 x 0.909) = 115. -96 and 6.02 lie outside the range
    // and are clamped, landing on frames 0 and 127.
    knob.setRange (-60.0, 6.0, 0.0);
    knob.setBounds (0, 0, 19, 30);
    knob.setFilmStrip (makeNumberedStrip (19, 30, false), numFrames, false);

    const struct
    {
        double decibels;
        int frame;
    } cases[] = { { -96.0, 0 }, { -60.0, 0 }, { 0.0, 115 }, { 6.0, 127 }, { 6.02, 127 } };

    for (const auto& c : cases)
    {
        knob.setValue (c.decibels, juce::dontSendNotification);
        EXPECT_EQ (paintedFrame (knob), c.frame) << c.decibels << " dB";
    }
}

TEST_F (KnobTest, StripsAreSharedNotCopied)
{
    const auto strip = makeNumberedStrip (10, 8, true);
    Knob other;

    // Both knobs take the same image handle.
    knob.setFilmStrip (strip, numFrames, true);
    other.setFilmStrip (strip, numFrames, true);

    // Three handles on one pixel buffer: the test's, and one per knob.
    EXPECT_EQ (strip.getReferenceCount(), 3);
}

// The shipped main knob strip and meter strip must reach the screen unscaled. Each frame painted
// matches the strip's own pixels to within 1 per channel.
TEST_F (KnobTest, ShippedStripsAreBlittedFrameForFrame)
{
    const struct
    {
        const char* data;
        int size;
        bool vertical;
        juce::Rectangle<int> bounds;
        double minimum, maximum;
    } strips[] = {
        { OrvArtwork::resource_Knob_main_strip_png, OrvArtwork::resource_Knob_main_strip_pngSize, true, { 0, 0, 142, 133 }, 0.0, 1.0 },
        { OrvArtwork::resource_Meter_strip_png, OrvArtwork::resource_Meter_strip_pngSize, false, { 0, 0, 19, 345 }, -60.0, 6.0 },
    };

    for (const auto& s : strips)
    {
        const auto strip = juce::ImageCache::getFromMemory (s.data, s.size);
        ASSERT_TRUE (strip.isValid());

        knob.setRange (s.minimum, s.maximum, 0.0);
        knob.setBounds (s.bounds);
        knob.setFilmStrip (strip, numFrames, s.vertical);

        for (const auto frame : { 0, 63, 127 })
        {
            // Maps frame / 127 back to a value, so the knob selects exactly that frame.
            knob.setValue (knob.proportionOfLengthToValue (frame / 127.0), juce::dontSendNotification);
            const auto painted = paintToImage (knob);
            const auto origin = s.vertical ? juce::Point<int> (0, frame * s.bounds.getHeight())
                                           : juce::Point<int> (frame * s.bounds.getWidth(), 0);

            // Samples every third column and every seventh row, which keeps the check fast on 142
            // x 133 and 19 x 345 frames.
            for (int y = 0; y < s.bounds.getHeight(); y += 7)
                for (int x = 0; x < s.bounds.getWidth(); x += 3)
                    ASSERT_TRUE (nearlySameColour (painted.getPixelAt (x, y), strip.getPixelAt (origin.x + x, origin.y + y), 1))
                        << "frame " << frame << " at " << x << ", " << y;
        }
    }
}

//==============================================================================
TEST_F (KnobTest, DrawsThroughTheLookAndFeelUntilAStripIsSet)
{
    // No strip is set, so the knob must draw through the parent's look-and-feel.
    knob.setBounds (0, 0, 60, 60);
    knob.setValue (1.0, juce::dontSendNotification);

    const auto drawn = paintToImage (knob);
    EXPECT_GT (maxAlpha (drawn), 0);

    juce::Image expected (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (expected);
        const auto rotary = knob.getRotaryParameters();
        // The reference is drawn by the same look-and-feel at proportion 1.0 over the full bounds.
        // The knob must match it exactly at every sampled pixel.
        lnf.drawRotarySlider (g, 0, 0, 60, 60, 1.0f, rotary.startAngleRadians, rotary.endAngleRadians, knob);
    }

    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 60; x += 3)
            ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (KnobTest, DisabledKnobOrParentGetsTheDarkVeil)
{
    knob.setBounds (0, 0, 10, 8);
    knob.setFilmStrip (makeNumberedStrip (10, 8, true), numFrames, true);
    knob.setValue (1.0, juce::dontSendNotification);

    const auto enabled = paintToImage (knob).getPixelAt (5, 4);
    // Value 1.0 shows frame 127, which is (127, 128, 0x40).
    EXPECT_EQ (enabled, juce::Colour (127, 128, 0x40));

    parent.setEnabled (false);
    const auto veiled = paintToImage (knob).getPixelAt (5, 4);
    // Disabling the parent halves red and green and leaves the pixel opaque.
    EXPECT_NEAR (veiled.getRed(), 127 / 2, 1);
    EXPECT_NEAR (veiled.getGreen(), 128 / 2, 1);
    EXPECT_EQ (veiled.getAlpha(), 255);
    parent.setEnabled (true);

    // A disabled knob under an enabled parent gets the same veil.
    knob.setEnabled (false);
    EXPECT_EQ (paintToImage (knob).getPixelAt (5, 4), veiled);
}

TEST_F (KnobTest, KnobWithoutAStripStillGetsTheVeil)
{
    knob.setBounds (0, 0, 60, 60);
    const auto centreAlphaEnabled = paintToImage (knob).getPixelAt (30, 30).getAlpha();
    EXPECT_EQ (centreAlphaEnabled, 0) << "the rotary track leaves the centre empty";

    parent.setEnabled (false);
    // Over the empty centre the veil alone shows: black at alpha 0x80.
    EXPECT_EQ (paintToImage (knob).getPixelAt (30, 30), juce::Colour (0x80000000));
}

//==============================================================================
TEST_F (KnobTest, OnlyAPlainLeftDragMovesTheKnob)
{
    // An interval of 0, so a small drag cannot round back to 0.5.
    knob.setRange (0.0, 1.0, 0.0);

    const struct
    {
        const char* what;
        juce::ModifierKeys mods;
        bool blocked, moves;
    } cases[] = {
        { "left drag", juce::ModifierKeys::leftButtonModifier, false, true },
        { "right drag", juce::ModifierKeys::rightButtonModifier, false, false },
        { "ctrl drag", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), false, false },
        { "left drag with the mouse blocked", juce::ModifierKeys::leftButtonModifier, true, false },
    };

    for (const auto& c : cases)
    {
        knob.setValue (0.5, juce::dontSendNotification);
        // blockMouse stops even a plain left drag.
        knob.blockMouse = c.blocked;
        dragUp (knob, 50.0f, c.mods);
        EXPECT_EQ (knob.getValue() != 0.5, c.moves) << c.what << ": " << knob.getValue();
    }
}

TEST_F (KnobTest, SnapBackReturnsToTheMiddleAfterADrag)
{
    knob.setRange (-1.0, 1.0, 0.0);
    knob.addListener (&knob);

    dragUp (knob, 50.0f);
    // The value starts at 0, and a 50-pixel drag is a fifth of the 250-pixel extent, so it moves 2
    // / 5 of the width-2 range: 0.4.
    EXPECT_NEAR (knob.getValue(), 0.4, 1.0e-9) << "a fifth of the 250-pixel drag extent";

    knob.snapBack = true;
    dragUp (knob, 50.0f);
    // With snapBack set, the release puts the value back at the middle of the -1 to 1 range, 0.
    EXPECT_EQ (knob.getValue(), 0.0);

    knob.removeListener (&knob);
}

//==============================================================================
TEST_F (KnobTest, ModulationRingIsDrawnWhileTheAmountIsNonZeroAndErasedOnce)
{
    // The knob reads the amount through this pointer on its timer.
    float amount = 0.0f;
    knob.setBounds (0, 0, 60, 60);
    knob.setValue (0.0, juce::dontSendNotification);
    knob.modulationAmount = &amount;

    const auto beforeRing = paintToImage (knob);

    amount = 0.5f;
    // Waits for the timer to read the non-zero amount and draw the ring.
    ASSERT_TRUE (orvtest::runMessageLoopUntil ([this] { return knob.modulationShown; }));
    EXPECT_GT (maxAlpha (knob.modulationImage), 0);

    // From the start angle, half the (margin-trimmed) sweep: the upper-left of the knob, not its right side.
    const juce::Point<float> centre (30.0f, 30.0f);
    const auto rotary = knob.getRotaryParameters();
    const auto s = rotary.startAngleRadians + knob.angleMargin;
    const auto e = rotary.endAngleRadians - knob.angleMargin;
    // From value 0, an amount of 0.5 covers half the trimmed sweep. A point a quarter of the way
    // along lies on the ring at radius 26.2, and one three-quarters of the way lies past its end.
    const auto onRing = centre.getPointOnCircumference (26.2f, s + 0.25f * (e - s)).toInt();
    const auto pastRing = centre.getPointOnCircumference (26.2f, s + 0.75f * (e - s)).toInt();
    EXPECT_GT (knob.modulationImage.getPixelAt (onRing.x, onRing.y).getAlpha(), 200);
    EXPECT_EQ (knob.modulationImage.getPixelAt (pastRing.x, pastRing.y).getAlpha(), 0);
    EXPECT_TRUE (nearlySameColour (knob.modulationImage.getPixelAt (onRing.x, onRing.y).withAlpha (1.0f), juce::Colour (0xffe5cc84), 3));

    const auto withRing = paintToImage (knob);
    EXPECT_GT (withRing.getPixelAt (onRing.x, onRing.y).getAlpha(), beforeRing.getPixelAt (onRing.x, onRing.y).getAlpha());

    // A NaN amount is treated as zero: the ring is erased and the flag cleared.
    amount = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE (orvtest::runMessageLoopUntil ([this] { return ! knob.modulationShown; })) << "NaN counts as zero";
    EXPECT_EQ (maxAlpha (knob.modulationImage), 0);

    // The amount is a local that dies with the test while the fixture's knob lives on, so the
    // pointer is cleared first.
    knob.modulationAmount = nullptr;
}

TEST_F (KnobTest, ModulationRingTurnsGreyUnderADisabledParent)
{
    float amount = -0.3f;
    knob.setBounds (0, 0, 60, 60);
    knob.setValue (1.0, juce::dontSendNotification);
    knob.modulationAmount = &amount;
    parent.setEnabled (false);

    // Draws the ring directly instead of waiting for the timer.
    knob.drawModulationToImage();
    const auto grey = mostOpaquePixel (knob.modulationImage);
    // With the parent disabled, the ring is mid-grey at half alpha, not the accent colour.
    EXPECT_TRUE (nearlySameColour (grey, juce::Colour (0x80808080), 3)) << grey.toString();

    knob.modulationAmount = nullptr;
}

TEST_F (KnobTest, WithoutAnAmountTheTimerDoesNothingAndNoGlowIsPainted)
{
    knob.setBounds (0, 0, 60, 60);
    knob.setValue (0.4, juce::dontSendNotification);
    const auto before = paintToImage (knob);

    // A knob made later ticks with the same period after this one: once its ring shows, this
    // knob's timer has run at least once.
    float witnessAmount = 0.5f;
    // A second knob whose non-zero amount shows when its timer has run.
    Knob witness;
    parent.addChildComponent (witness);
    witness.setBounds (0, 0, 60, 60);
    witness.modulationAmount = &witnessAmount;
    ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return witness.modulationShown; }));
    witness.modulationAmount = nullptr;

    EXPECT_FALSE (knob.modulationShown);
    EXPECT_EQ (maxAlpha (knob.modulationImage), 0);

    const auto after = paintToImage (knob);
    // With no amount set, the painting is unchanged at every sampled pixel, so no glow was added.
    for (int y = 0; y < 60; y += 2)
        for (int x = 0; x < 60; x += 2)
            ASSERT_EQ (before.getPixelAt (x, y), after.getPixelAt (x, y));
}
} // namespace
