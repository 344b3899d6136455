/*
 * Supplies the default processing of every engine object: the single-sample forms yield 0, and
 * each block form feeds its samples through the virtual one-sample process, so a subclass that
 * overrides only that one gets mono, stereo and buffer processing too.
 */
#include "engine/AudioComponent.h"

namespace tavrine
{
float AudioComponent::process (float)
{
    return 0.0f;
}

float AudioComponent::process()
{
    return 0.0f;
}

void AudioComponent::process (float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = process (samples[i]);
}

void AudioComponent::process (float* left, float* right, int numSamples)
{
    // Left and right pass through the same state in turn, left first at each index.
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = process (left[i]);
        right[i] = process (right[i]);
    }
}

void AudioComponent::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // A buffer with any other channel count is left untouched.
    if (buffer.getNumChannels() == 1)
        process (buffer.getWritePointer (0), numSamples);
    else if (buffer.getNumChannels() == 2)
        process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

void AudioComponent::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    setSampleRate (newSampleRate);
    blockSize = newBlockSize;
    numChannels = newNumChannels;
}

void AudioComponent::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
}

void AudioComponent::setModulationMatrix (ModulationMatrix* matrix)
{
    modulationMatrix = matrix;
}
} // namespace tavrine
