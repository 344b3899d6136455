#pragma once

#include "editor/LevelMeter.h"
#include "editor/MainUI.h"
#include "editor/PellAudioProcessorEditor.h"

class TavrineAlgorithmicReverbAudioProcessor;

/**
    The reverb's editor window: the main panel, scaled to the size the user chose, and the
    receiver of the level meter's values for the panel's two meters.
*/
class TavrineAlgorithmicReverbAudioProcessorEditor final : public tavrine::PellAudioProcessorEditor,
                                                           public tavrine::LevelMeter::Listener
{
public:
    /** Level that stands for silence (and for anything that is not a positive level), in decibels. */
    static constexpr double silenceDb = -96.0;

    explicit TavrineAlgorithmicReverbAudioProcessorEditor (TavrineAlgorithmicReverbAudioProcessor&);

    /** Leaves the meter's listeners before the panel goes. */
    ~TavrineAlgorithmicReverbAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** Shows the input and output peaks (linear) on the panel's meters, in decibels. */
    void updateLevelMetersUI (float inputLevel, float outputLevel) override;

    /** The meters show peaks only. */
    void updateLevelMetersUIRMS (float, float) override;

    /** The level in decibels as the meters take it: 20 log10 (level), or silenceDb for 0, below or NaN. */
    static double toDecibels (float level);

    //==============================================================================
    TavrineAlgorithmicReverbAudioProcessor& reverbProcessor;

    /** The panel, owned by the base as its content. */
    MainUI* mainUI = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrineAlgorithmicReverbAudioProcessorEditor)
};
