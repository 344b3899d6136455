#pragma once

#include <atomic>

//==============================================================================
/**
    A one-pole filter record: the coefficient as last set (written and read on any thread), the
    coefficient processing uses (the audio thread's, taken at the start of a block) and the
    state.

    The steps take the coefficient and the state as arguments so that an owner's per-sample loop
    can keep both in locals.
*/
struct OnePoleFilter
{
    explicit OnePoleFilter (float initialCoefficient) noexcept
        : coefficient (initialCoefficient), appliedCoefficient (initialCoefficient) {}

    /** 0 passes the input unchanged; values towards 1 smooth more. */
    static float lowPass (float input, float coefficient, float& state) noexcept
    {
        const auto output = input + coefficient * (state - input);
        state = output;
        return output;
    }

    /** The input minus its low-pass: coefficient * (input - previous state). */
    static float highPass (float input, float coefficient, float& state) noexcept
    {
        return input - lowPass (input, coefficient, state);
    }

    std::atomic<float> coefficient;
    float appliedCoefficient;
    float state = 0.0f;
};
