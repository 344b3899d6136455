#pragma once

#include "editor/DragComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrine
{
/**
    The editor's rotary control, also used for the level meters.

    Until it is given a film strip it draws through the look-and-feel's rotary slider; once a strip
    is set it paints only the frame matching its value. Over that it can draw a glowing ring that
    shows a modulation amount, and a dark veil while it or a parent is disabled.
*/
class Knob : public juce::Slider,
             private juce::Timer,
             public DragComponent,
             public juce::Slider::Listener
{
public:
    Knob();
    ~Knob() override;

    /** Paints from now on the frame of the strip that matches the value.
        The image is shared, not copied; numFrames must be at least 1.
    */
    void setFilmStrip (const juce::Image& strip, int numFrames, bool vertical);

    /** The strip frame the current value selects: trunc ((numFrames - 1) * proportion). */
    int getCurrentFrame();

    /** Redraws the modulation ring into the off-screen ring image. */
    void drawModulationToImage();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    //==============================================================================
    float ringInnerProportion = 0.94f;
    float ringInset = 3.0f;
    float angleMargin = 0.2f;
    int glowRadius = 2;
    int topOffset = 0;
    bool blockMouse = false;
    bool modulationIsNormalised = true;
    bool snapBack = false;
    int frameInset = 0;

    juce::GlowEffect glow;
    juce::Image modulationImage;
    bool modulationShown = false;

    /** The modulation amount to show; not owned. Null shows no ring. */
    float* modulationAmount = nullptr;

private:
    void timerCallback() override;
    bool isVisiblyDisabled() const;

    juce::Image filmStrip;
    bool verticalStrip = true;
    int numFrames = 1;
    bool useLookAndFeel = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace tavrine
