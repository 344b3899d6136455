/*
 * Steps fractional delay lines and Schroeder allpasses one sample at a time through a DelayRing
 * holding the ring and indices, whose advanced indices are stored back after each step.
 */
#include "engine/InterpolatedDelay.h"

#include <cmath>

namespace tavrine
{
float InterpolatedDelay::process (float input)
{
    if (delaySamples <= 0.0)
        return input * gain;

    DelayRing ring (*this);
    const auto delayed = ring.delay (input, getFraction());
    ring.storeIndices (*this);
    return delayed * gain;
}

void InterpolatedDelay::setMaximumDelay (double milliseconds)
{
    setBufferSize ((int) (milliseconds * 0.001 * sampleRate) + 10);
}

void InterpolatedDelay::setBufferSize (int newSize)
{
    if (newSize == bufferSize)
        return;

    buffer.allocate ((size_t) newSize, true);
    bufferSize = newSize;
    // The read index matches the delay again only after the next setDelay.
    readIndex = 0;
    writeIndex = 0;
}

void InterpolatedDelay::setDelay (double milliseconds) noexcept
{
    delayMs = milliseconds;
    gain = std::exp2 (gainDb * 0.1660964f);
    delaySamples = milliseconds * 0.001 * sampleRate;
    // At 44.1 kHz, 1 ms is 44.1 samples: reads land 44 slots behind the write index and are
    // blended by 0.1 with the slot before.
    readIndex = writeIndex - (int) delaySamples;

    if (readIndex < 0)
        readIndex += bufferSize;
}

void InterpolatedDelay::clear() noexcept
{
    writeIndex = 0;
    buffer.clear ((size_t) bufferSize);
    setDelay (delayMs);
}

float AllpassFilterDelay::process (float input)
{
    DelayRing ring (*this);
    const auto output = ring.allpass (input, allpassCoefficient, getFraction());
    ring.storeIndices (*this);
    return output;
}
} // namespace tavrine
