#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavrine
{
class ModulationMatrix;

//==============================================================================
/**
    Base of every audio-rate object of the engine.

    Fixes the processing entry points (one sample, a generated sample, a mono block, a stereo
    block, a JUCE buffer) and the default routing between them: the block forms run the
    one-sample form in index order, so a single state serves both channels of a stereo block,
    alternating sample by sample.
*/
class AudioComponent
{
public:
    AudioComponent() = default;
    virtual ~AudioComponent() = default;

    /** One sample in, one out. The base returns 0. */
    virtual float process (float input);

    /** One generated sample (oscillators). The base returns 0. */
    virtual float process();

    /** Replaces each sample by process (float) of it, in index order. */
    virtual void process (float* samples, int numSamples);

    /** At each index, left[i] and then right[i] through process (float). */
    virtual void process (float* left, float* right, int numSamples);

    /** One channel: the mono form; two channels: the stereo form; any other count: nothing. */
    virtual void process (juce::AudioBuffer<float>& buffer);

    /** Sets the sample rate first, then stores the block size and channel count. */
    virtual void prepare (double newSampleRate, int newBlockSize, int newNumChannels);

    virtual void setSampleRate (double newSampleRate);

    virtual void setModulationMatrix (ModulationMatrix* matrix);

    //==============================================================================
    juce::String name;
    ModulationMatrix* modulationMatrix = nullptr;
    int numChannels = 2;
    int blockSize = 0;
    double sampleRate = 44100.0;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioComponent)
};
} // namespace tavrine
