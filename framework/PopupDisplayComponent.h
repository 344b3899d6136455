#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrine
{
/**
    The value bubble a parameter shows beside its knob while the mouse hovers over the knob.

    It draws with the knob's look-and-feel (frame from drawBubble, font from the slider popup
    font) and is owned by the parameter, not by the component it is shown in.
*/
class PopupDisplayComponent : public juce::BubbleComponent
{
public:
    explicit PopupDisplayComponent (juce::Slider& ownerSlider);
    ~PopupDisplayComponent() override;

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;
    void parentHierarchyChanged() override;

    /** The knob the bubble belongs to; it may go before the bubble does. */
    juce::Component::SafePointer<juce::Slider> owner;
    juce::Font font;
    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};
} // namespace tavrine
