/*
 * Builds the panel on the processor's plug-in state and hands it to the base as content, which
 * sizes and scales it. It then listens to the level meter and writes the peaks, in decibels, to
 * the panel's two meters.
 */
#include "editor/PluginEditor.h"

#include "plugin/PluginProcessor.h"

#include <cmath>

TavrineAlgorithmicReverbAudioProcessorEditor::TavrineAlgorithmicReverbAudioProcessorEditor (TavrineAlgorithmicReverbAudioProcessor& processor)
    : tavrine::PellAudioProcessorEditor (processor),
      reverbProcessor (processor)
{
    auto panel = std::make_unique<MainUI> (processor.pluginState);
    // Kept before the move, since the base owns the panel afterwards.
    mainUI = panel.get();
    setContent (std::move (panel));

    // Registered only after mainUI is set, so a meter update always finds the panel.
    reverbProcessor.levelMeter->addListener (this);
}

TavrineAlgorithmicReverbAudioProcessorEditor::~TavrineAlgorithmicReverbAudioProcessorEditor()
{
    // Runs before the base destructor deletes the panel.
    reverbProcessor.levelMeter->removeListener (this);
}

//==============================================================================
void TavrineAlgorithmicReverbAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

double TavrineAlgorithmicReverbAudioProcessorEditor::toDecibels (float level)
{
    // Example: 0.5 gives about -6.02 dB and 1.0 gives 0 dB. A level of 0, a negative level or NaN
    // fails the test and gives silenceDb.
    return level > 0.0f ? 20.0 * std::log10 ((double) level) : silenceDb;
}

void TavrineAlgorithmicReverbAudioProcessorEditor::updateLevelMetersUI (float inputLevel, float outputLevel)
{
    // The meters' range holds the values inside -60 to +6 dB.
    mainUI->inputMeter->setValue (toDecibels (inputLevel), juce::dontSendNotification);
    mainUI->outputMeter->setValue (toDecibels (outputLevel), juce::dontSendNotification);
}

void TavrineAlgorithmicReverbAudioProcessorEditor::updateLevelMetersUIRMS (float, float)
{
}
