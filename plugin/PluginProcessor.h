#pragma once

#include "editor/LevelMeter.h"
#include "engine/MegaOrvReverb.h"
#include "framework/PellAudioProcessor.h"

#include <atomic>

/**
    The product's processor: one per plug-in instance.

    It declares the buses, sets up the product folder and its presets, registers the ten
    parameters and binds them to the reverb, and runs the reverb on the host's blocks while
    feeding the level meter.

    Bound functions run on whatever thread changes a parameter while the audio thread reads
    the values they write: every such value is an atomic, so the hand-over needs neither a lock
    nor an allocation. Their stores are sequentially consistent, as the parameter's own: when two
    threads set one parameter at once, the store of the value the parameter keeps comes last.
*/
class TavrineAlgorithmicReverbAudioProcessor final : public tavrine::PellAudioProcessor
{
public:
    //==============================================================================
    static constexpr const char* productName = "Tavrine Orv Reverb";
    static constexpr const char* productFolderName = "Orv Reverb";
    static constexpr const char* presetExtension = "orv";
    static constexpr double tailLengthSeconds = 20.0;

    /** The longest run the reverb takes in one call: longer host blocks are cut into slices,
        which share the settings taken at the start of the host block. */
    static constexpr int maxSliceLength = MegaOrvReverb::maxBlockSize;

    TavrineAlgorithmicReverbAudioProcessor();
    ~TavrineAlgorithmicReverbAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Mono or stereo, the same on input and output. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Owned by the plug-in state; the editor registers with it. */
    tavrine::LevelMeter* levelMeter = nullptr;

    /** Written by the bypass binding, read once per block. */
    std::atomic<bool> bypassed { false };

    /** Stands in for the right channel of a one-channel block. */
    float rightScratch[8192] {};

    MegaOrvReverb reverb;

    /** (left + right) / 2 of the current slice before and after the reverb. */
    float inputMonoMix[10000] {};
    float outputMonoMix[10000] {};

private:
    static BusesProperties stereoBuses();
    void registerParameters();
    void bindParameters();
    void readSettings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrineAlgorithmicReverbAudioProcessor)
};
