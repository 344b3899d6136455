#pragma once

#include "editor/BrascaDefaultLookAndFeel.h"

/**
    The product's look-and-feel: the framework's look with a light green accent, filled highlight
    on text buttons, a larger text-button font and a bare text toggle button.
*/
class OrvLookNFeel : public tavrine::BrascaDefaultLookAndFeel
{
public:
    OrvLookNFeel();
    ~OrvLookNFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvLookNFeel)
};
