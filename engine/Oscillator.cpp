/*
 * Keeps the phase step, frequency over sample rate, in step with the rate.
 */
#include "engine/Oscillator.h"

namespace tavrine
{
void Oscillator::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorSampleRate = newSampleRate;
    updateIncrement();
}

void Oscillator::updateIncrement()
{
    // 440 Hz at 44100 Hz gives about 0.00998 per sample.
    increment = (float) (frequency / oscillatorSampleRate);
}
} // namespace tavrine
