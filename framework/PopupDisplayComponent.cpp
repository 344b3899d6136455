#include "framework/PopupDisplayComponent.h"

namespace tavrine
{
PopupDisplayComponent::PopupDisplayComponent (juce::Slider& ownerSlider)
    : owner (&ownerSlider),
      font (ownerSlider.getLookAndFeel().getSliderPopupFont (ownerSlider))
{
    setAlwaysOnTop (true);
    setAllowedPlacement (ownerSlider.getLookAndFeel().getSliderPopupPlacement (ownerSlider));
    setLookAndFeel (&ownerSlider.getLookAndFeel());
}

PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void PopupDisplayComponent::parentHierarchyChanged()
{
    // A bubble left behind by a closed editor may outlive the look-and-feel, which goes with the
    // plug-in state before the parameters do: let go of it once nothing shows the bubble.
    if (getParentComponent() == nullptr)
        setLookAndFeel (nullptr);
    else if (owner != nullptr)
        setLookAndFeel (&owner->getLookAndFeel());
}

void PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 12;
    height = (int) (font.getHeight() * 1.5f);
}

void PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner != nullptr ? owner->findColour (juce::TooltipWindow::textColourId, true)
                                  : findColour (juce::TooltipWindow::textColourId));
    g.drawFittedText (text, { 0, 0, width, height }, juce::Justification::centred, 1);
}
} // namespace tavrine
