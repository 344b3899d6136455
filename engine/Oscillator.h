#pragma once

#include "engine/AudioComponent.h"

#include <juce_dsp/juce_dsp.h>

namespace tavrine
{
//==============================================================================
/** A phase accumulator: phase runs from 0 to 1 and steps by frequency / sample rate. */
class Oscillator : public AudioComponent
{
public:
    Oscillator() = default;

    /** Stores the rate, also as the oscillator's own copy, and derives the increment again. */
    void setSampleRate (double newSampleRate) override;

    virtual void updateIncrement();

    //==============================================================================
    double twoPi = 6.283185307179586;
    float increment = 0.0f;
    float phase = 0.0f;
    float startPhase = 0.0f;
    double frequency = 440.0;
    double oscillatorSampleRate = 44100.0;
};

//==============================================================================
/** A sine LFO: the phase advances first, then the output approximates -sin (2 pi phase). */
class SineLFO : public Oscillator
{
public:
    SineLFO() = default;

    using Oscillator::process;
    float process() override { return nextSample(); }

    /** The per-sample step, inline for owners' loops. */
    float nextSample() noexcept
    {
        phase = advancePhase (phase, increment);
        return valueAt (phase, twoPi);
    }

    static float advancePhase (float phase, float increment) noexcept
    {
        const auto advanced = phase + increment;
        return advanced < 1.0f ? advanced : advanced - 1.0f;
    }

    /** The argument spans -pi..pi, the range the approximation is made for; the offset is
        pi in single precision.
    */
    static float valueAt (float phase, double twoPi) noexcept
    {
        return (float) juce::dsp::FastMathApproximations::sin ((double) phase * twoPi - 3.1415927410125732);
    }
};
} // namespace tavrine
