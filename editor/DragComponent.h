#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrine
{
/**
    Common base of the editor's interactive widgets (knobs and image buttons).

    It only remembers which component it belongs to and what kind of widget that is;
    it has no behaviour of its own.
*/
class DragComponent
{
public:
    DragComponent (juce::Component* ownerComponent, bool buttonWidget, bool rotaryWidget) noexcept
        : component (ownerComponent), isButtonWidget (buttonWidget), isRotaryWidget (rotaryWidget)
    {
    }

    juce::Component* component = nullptr;
    bool isButtonWidget = false;
    bool isRotaryWidget = false;

private:
    JUCE_DECLARE_NON_COPYABLE (DragComponent)
};
} // namespace tavrine
