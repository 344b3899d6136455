#pragma once

#include "editor/ImageToggleButton.h"
#include "editor/Knob.h"
#include "framework/PluginState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The reverb's panel: the background artwork, nine parameter knobs, the bypass button, the
    preset and reset buttons and the two level meters, at a fixed design size of 1594 x 661.

    The editor scales the panel as a whole, so every position here is in design pixels and never
    changes. The knobs and the bypass button are bound to their parameters while the panel exists;
    the destructor unbinds every parameter before the widgets go.
*/
class MainUI : public juce::Component,
               public juce::Button::Listener
{
public:
    static constexpr int designWidth = 1594;
    static constexpr int designHeight = 661;

    /** The meters' range in decibels. */
    static constexpr double meterMinimumDb = -60.0;
    static constexpr double meterMaximumDb = 6.0;

    /** Builds and binds the panel; the state must outlive it. */
    explicit MainUI (tavrine::PluginState& state);

    /** Unbinds every parameter, then deletes the widgets. */
    ~MainUI() override;

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** Nothing to lay out: the children keep their design bounds, the editor's transform scales them. */
    void resized() override;

    /** The preset, save and reset buttons; see PresetBrowsing.h. */
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    tavrine::PluginState& pluginState;

    std::unique_ptr<tavrine::ImageToggleButton> bypassButton;

    std::unique_ptr<tavrine::Knob> predelayKnob, sizeKnob, bandKnob, widthKnob, dampKnob,
                                   mixKnob, modKnob, earlySizeKnob, earlyLevelKnob;

    std::unique_ptr<tavrine::ImageToggleButton> previousPresetButton, nextPresetButton, presetNameButton,
                                                savePresetButton, resetButton;

    std::unique_ptr<tavrine::Knob> inputMeter, outputMeter;

    /** Never seen: it lies above the panel's top edge. */
    std::unique_ptr<juce::TextButton> hiddenButton;

    juce::Image backgroundImage;

private:
    template <typename Widget>
    std::unique_ptr<Widget> addWidget (juce::Rectangle<int> bounds);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainUI)
};
