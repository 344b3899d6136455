#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrine
{
class PluginState;

/** Custom colour IDs shared by the look-and-feels and the widgets that read them. */
enum LookAndFeelColourIds
{
    colour1Id = 0xd56d,          ///< the accent: buttons, toggle buttons, menus, combo-box text, resize corner
    colour2Id = 0xd56e,          ///< second accent, chosen per button by the "Colour2" property
    modulationColourId = 0x22    ///< the knob's modulation ring
};

//==============================================================================
/**
    The framework's look-and-feel: a gold palette with one accent colour, flat outline buttons,
    large menu and combo-box fonts, and reworked bubble, popup-menu item, label, rotary slider
    and corner resizer drawing.

    The plug-in state owns one; a product may replace it with a subclass that changes the accent.
*/
class BrascaDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrascaDefaultLookAndFeel();
    ~BrascaDefaultLookAndFeel() override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&,
                     const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    //==============================================================================
    /** The state whose settings hold the editor scale; not owned, set by the processor. */
    PluginState* pluginState = nullptr;

    /** The editor scale as last seen by the corner resizer. */
    float uiScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrascaDefaultLookAndFeel)
};
} // namespace tavrine
