#pragma once

//==============================================================================
/**
    A one-pole filter record: the coefficient and the state, both the audio thread's (an owner's
    setters reach the coefficient through its per-block hand-off).

    The steps take the coefficient and the state as arguments so that an owner's per-sample loop
    can keep both in locals.
*/
struct OnePoleFilter
{
    explicit OnePoleFilter (float initialCoefficient) noexcept : coefficient (initialCoefficient) {}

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

    float coefficient;
    float state = 0.0f;
};
