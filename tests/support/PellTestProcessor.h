#pragma once

// A product on the framework's processor base that processes nothing: stereo buses and its own
// product folder under the data folder. Tests and the fuzz targets add their parameters and records.

#include "framework/PellAudioProcessor.h"

namespace orv::test
{
class PellTestProcessor : public tavrine::PellAudioProcessor
{
public:
    /** Each user names its own product folder, so none sees another's files. */
    explicit PellTestProcessor (const juce::String& productFolderName)
        : tavrine::PellAudioProcessor (BusesProperties()
                                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        pluginState.productFolderName = productFolderName;
        pluginState.productFolder = pluginState.dataFolder.getChildFile (productFolderName);
        pluginState.presetsFolder = pluginState.productFolder.getChildFile ("Presets");
        pluginState.presetsFolder.createDirectory();
        pluginState.presetExtension = "orv";
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};
} // namespace orv::test
