/*
 * Checks which picture ImageToggleButton paints for each mix of toggle state, pointer and press;
 * its construction flags; how a press and release or a posted click toggles it; its optional
 * On/Off text; and its default look's glow and toggle outline. The fixture gives the button a
 * parent that carries OrvLookNFeel, and centreShown paints through paintForPointer, so the pointer
 * is chosen without real mouse events. Solid pictures make the centre pixel tell which picture was
 * drawn.
 */
#include "EditorTestSupport.h"
#include "MessageLoop.h"

#include "editor/BrascaDefaultLookAndFeel.h"
#include "editor/ImageToggleButton.h"
#include "editor/OrvLookNFeel.h"

#include <gtest/gtest.h>

namespace
{
using namespace orv::test;
using tavrine::ImageToggleButton;

// A 4 x 4 opaque picture of one colour: wherever it is drawn, the button's centre shows that
// colour.
juce::Image solid (juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 4, 4, false);
    image.clear (image.getBounds(), colour);
    return image;
}

// Three distinct colours, one per picture, so a centre pixel names the state that was drawn.
const auto offColour = juce::Colour (0xff102030);
const auto hoverColour = juce::Colour (0xff405060);
const auto onColour = juce::Colour (0xff708090);

class ImageToggleButtonTest : public ::testing::Test
{
protected:
    OrvLookNFeel lnf;
    juce::Component parent;
    ImageToggleButton button;

    void SetUp() override
    {
        parent.setLookAndFeel (&lnf);
        parent.setSize (200, 100);
        parent.addAndMakeVisible (button);
        button.setBounds (10, 10, 132, 54);
    }

    void TearDown() override { parent.setLookAndFeel (nullptr); }

    // Reads the pixel at the button's centre, (66, 27) for its 132 x 54 size.
    juce::Colour centreShown (bool pointerOver)
    {
        const auto image = drawToImage (button.getWidth(), button.getHeight(),
                                        [&] (juce::Graphics& g) { button.paintForPointer (g, pointerOver); });
        return image.getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
    }
};

TEST_F (ImageToggleButtonTest, ConstructionDefaults)
{
    // A fresh button is off, labelled "Off", uses the default look until pictures are set, and
    // reports itself as a button widget.
    EXPECT_EQ (button.getButtonText(), "Off");
    EXPECT_TRUE (button.useDefaultLook);
    EXPECT_FALSE (button.showOnOffText);
    EXPECT_FALSE (button.mouseIsDown);
    EXPECT_EQ (button.component, &button);
    EXPECT_TRUE (button.isButtonWidget);
    EXPECT_FALSE (button.isRotaryWidget);
}

TEST_F (ImageToggleButtonTest, PictureFollowsToggleStatePointerAndPress)
{
    button.setImages (solid (offColour), solid (hoverColour), solid (onColour));
    EXPECT_FALSE (button.useDefaultLook);

    // A press shows the off picture even with the pointer over the button. Once toggled on, the on
    // picture shows whatever the pointer does.
    const struct
    {
        const char* what;
        bool toggled, pointerOver, pressed;
        juce::Colour expected;
    } cases[] = {
        { "off, pointer away", false, false, false, offColour },
        { "off, pointer over", false, true, false, hoverColour },
        { "off, pressed", false, true, true, offColour },
        { "on, pointer away", true, false, false, onColour },
        { "on, pointer over", true, true, false, onColour },
    };

    for (const auto& c : cases)
    {
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // Sets the pressed flag directly to simulate a press without mouse events.
        button.mouseIsDown = c.pressed;
        EXPECT_EQ (centreShown (c.pointerOver), c.expected) << c.what;
    }
}

TEST_F (ImageToggleButtonTest, WithoutAHoverPictureThePointerShowsTheOffPicture)
{
    // An empty hover picture falls back to the off picture.
    button.setImages (solid (offColour), {}, solid (onColour));
    EXPECT_EQ (centreShown (true), offColour);
}

TEST_F (ImageToggleButtonTest, APressAndReleaseTogglesAndShowsTheOnPicture)
{
    button.setImages (solid (offColour), solid (hoverColour), solid (onColour));
    const auto centre = button.getLocalBounds().getCentre().toFloat();

    button.mouseDown (mouseEvent (button, centre));
    EXPECT_TRUE (button.mouseIsDown);
    EXPECT_EQ (centreShown (true), offColour) << "pressed";

    // The release carries no modifiers, as a real button-up would.
    button.mouseUp (mouseEvent (button, centre, {}));
    EXPECT_FALSE (button.mouseIsDown);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (centreShown (true), onColour);
}

TEST_F (ImageToggleButtonTest, HoveringDoesNotChangeTheButtonState)
{
    // Entering with the pointer changes what is painted, not the Button state.
    button.mouseEnter (mouseEvent (button, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
}

TEST_F (ImageToggleButtonTest, OnOffTextFollowsClicksWhenAskedFor)
{
    // A click is posted to the message loop; each one flips the toggle state once handled.
    const auto click = [this]
    {
        // triggerClick only posts the click. The loop runs until the toggle flips, and ASSERT_TRUE
        // fails if it never does.
        const auto before = button.getToggleState();
        button.triggerClick();
        return orvtest::runMessageLoopUntil ([&] { return button.getToggleState() != before; });
    };

    ASSERT_TRUE (click());
    // The first click turns the button on, but the text is left alone while showOnOffText is
    // false.
    EXPECT_EQ (button.getButtonText(), "Off") << "texts are the owner's unless asked for";

    button.showOnOffText = true;
    // With showOnOffText set, the second click turns it off ("Off") and the third turns it on
    // ("On").
    ASSERT_TRUE (click());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "Off");

    ASSERT_TRUE (click());
    EXPECT_EQ (button.getButtonText(), "On");
}

//==============================================================================
TEST_F (ImageToggleButtonTest, DefaultLookGlowsInTheAccentOnlyUnderThePointer)
{
    // No text, so only the glow is drawn.
    button.setButtonText ({});

    EXPECT_EQ (centreShown (false).getAlpha(), 0);

    const auto glow = drawToImage (132, 54, [&] (juce::Graphics& g) { button.paintForPointer (g, true); });
    const auto centre = glow.getPixelAt (66, 27);
    // Under the pointer the centre takes the light-green accent at alpha 0x66. The glow fades
    // toward the far corner and is dimmer at x = 100 than at the centre.
    EXPECT_TRUE (nearlySameColour (centre, juce::Colours::lightgreen.withAlpha ((juce::uint8) 0x66), 3)) << centre.toString();
    EXPECT_LE (glow.getPixelAt (131, 53).getAlpha(), 4) << "faded out by (0.9 w, 0.8 h) and beyond";
    EXPECT_LT (glow.getPixelAt (100, 27).getAlpha(), centre.getAlpha());

    // Setting the "Colour2" property switches the glow to the 0xffe5cc84 accent.
    button.getProperties().set ("Colour2", true);
    const auto second = drawToImage (132, 54, [&] (juce::Graphics& g) { button.paintForPointer (g, true); }).getPixelAt (66, 27);
    EXPECT_TRUE (nearlySameColour (second, juce::Colour (0xffe5cc84).withAlpha ((juce::uint8) 0x66), 3)) << second.toString();
}

TEST_F (ImageToggleButtonTest, DefaultLookDrawsTheLookAndFeelToggleOverTheGlow)
{
    // Set on the button itself, so it takes precedence over the parent's look-and-feel.
    tavrine::BrascaDefaultLookAndFeel framework;
    button.setLookAndFeel (&framework);
    button.setButtonText ({});

    // The framework's toggle drawing outlines the button.
    const auto image = drawToImage (132, 54, [&] (juce::Graphics& g) { button.paintForPointer (g, false); });
    // The outline reaches the top edge's midpoint (66, 0) in grey.
    EXPECT_TRUE (nearlySameColour (image.getPixelAt (66, 0), juce::Colours::grey));

    // The local look-and-feel dies at the end of the test while the fixture's button lives on, so
    // it is detached first.
    button.setLookAndFeel (nullptr);
}
} // namespace
