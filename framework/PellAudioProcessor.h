#pragma once

#include "framework/PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavrine
{
//==============================================================================
/**
    The framework's processor base: holds the plug-in state, answers the host-facing questions
    the product leaves alone, remembers the editor size, and turns the whole state into the one
    chunk the host stores in its project, and back.

    The chunk is the layout juce::AudioProcessor::copyXmlToBinary () writes: the bytes "VC2!",
    the text length as a little-endian 32-bit number, the "PluginState" XML on one line and one
    NUL byte. Reading it accepts only what that layout allows and applies nothing otherwise.

    The product derives from this class and supplies prepareToPlay, releaseResources,
    processBlock and createEditor.
*/
class PellAudioProcessor : public juce::AudioProcessor,
                           public PluginState::Listener
{
public:
    /** The first four bytes of a state chunk, read as a little-endian number: "VC2!". */
    static constexpr juce::uint32 stateChunkMagic = 0x21324356;

    /** The string parameters that carry the remembered editor size in the state. */
    static constexpr const char* uiWidthName = "UIWidth";
    static constexpr const char* uiHeightName = "UIHeight";

    /** The product declares its buses to juce::AudioProcessor through this constructor. */
    explicit PellAudioProcessor (const BusesProperties& buses);
    ~PellAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;

    /** The current preset's name, whatever the index. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** Replaces `destData` with the state chunk; with a remembered editor size, the state first
        gets (or updates) one "UIWidth" and one "UIHeight" string parameter. Takes no lock. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Applies a state chunk under the callback lock; an invalid chunk applies nothing.
        Afterwards the remembered editor size is read back from the state (0 when it holds none). */
    void setStateInformation (const void* data, int sizeInBytes) override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    bool silenceInProducesSilenceOut() const override;

    //==============================================================================
    /** Called after every state load; does nothing here. */
    void presetLoaded() override;

    /** Every parameter value of a state written with preset version 0 passes through here
        before it is applied; returns the value unchanged here. */
    virtual float LoadingOldParameterValueFromPreset (juce::String parameterID, float value);

    //==============================================================================
    PluginState pluginState;

    /** The editor size the user chose last, in pixels; 0 when none is remembered. */
    int lastUIWidth = 0;
    int lastUIHeight = 0;

private:
    void storeRemembered (const char* stringParameterName, int value);
    int readRemembered (const char* stringParameterName) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellAudioProcessor)
};
} // namespace tavrine
