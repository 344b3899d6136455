/*
 * Draws buttons over the framework's look with one accent colour, colour1Id, set light green in
 * the constructor. Text buttons get a rounded outline, darker while pressed, over a translucent
 * brighter fill while highlighted. Fonts grow with the button's height up to a cap. Toggle buttons
 * draw only their text.
 */
#include "editor/OrvLookNFeel.h"

namespace
{
constexpr float textButtonMaxFontHeight = 50.0f;
constexpr float toggleButtonMaxFontHeight = 30.0f;
constexpr float buttonCornerSize = 8.0f;
constexpr juce::uint8 highlightAlpha = 0x4c;
} // namespace

OrvLookNFeel::OrvLookNFeel()
{
    setColour (tavrine::colour1Id, juce::Colours::lightgreen);
}

OrvLookNFeel::~OrvLookNFeel() = default;

void OrvLookNFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto accent = findColour (tavrine::colour1Id);
    const auto bounds = button.getLocalBounds().toFloat();

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (accent.brighter (0.4f).withAlpha (highlightAlpha));
        g.fillRoundedRectangle (bounds, buttonCornerSize);
    }

    // Drawn after the highlight fill so the outline stays on top.
    g.setColour (shouldDrawButtonAsDown ? accent.darker (0.4f) : accent);
    g.drawRoundedRectangle (bounds, buttonCornerSize, 4.0f);
}

juce::Font OrvLookNFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Example: a 40-pixel button gets 0.8 × 40 = 32; a 70-pixel one would get 56, capped to 50.
    return juce::Font (juce::jmin (textButtonMaxFontHeight, 0.8f * (float) buttonHeight));
}

void OrvLookNFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Example: a 20-pixel toggle gets 15; a 60-pixel one gets 45, capped to 30.
    g.setFont (juce::Font (juce::jmin (toggleButtonMaxFontHeight, 0.75f * (float) button.getHeight())));
    g.setColour (findColour (tavrine::colour1Id));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}
