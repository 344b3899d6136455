/*
 * Float-buffer helpers for GoogleTest: each walks the raw sample array once, and the assertion
 * checks keep the offending index so the failure message can name it and its values.
 */
#include "AudioChecks.h"

#include <cmath>
#include <cstring>

namespace orv::test
{
::testing::AssertionResult allFiniteAndNormal (const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto c = std::fpclassify (samples[i]);

        // Zero passes, since fpclassify reports it as FP_ZERO, so a silent block counts as normal.
        if (c == FP_NAN || c == FP_INFINITE || c == FP_SUBNORMAL)
            return ::testing::AssertionFailure() << "sample " << i << " is " << samples[i]
                                                 << (c == FP_SUBNORMAL ? " (subnormal)" : "");
    }

    return ::testing::AssertionSuccess();
}

double rms (const float* samples, int numSamples)
{
    if (numSamples <= 0)
        return 0.0;

    double sum = 0.0;

    // The squares are summed in double to limit rounding over long blocks; samples 3 and 4 give
    // sqrt(25 / 2), about 3.54.
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * (double) samples[i];

    return std::sqrt (sum / numSamples);
}

float peak (const float* samples, int numSamples)
{
    float result = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        result = std::fmax (result, std::fabs (samples[i]));

    return result;
}

::testing::AssertionResult bitIdentical (const float* expected, const float* actual, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (std::memcmp (expected + i, actual + i, sizeof (float)) != 0)
            return ::testing::AssertionFailure() << "first difference at sample " << i << ": expected "
                                                 << expected[i] << ", got " << actual[i];

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult nearlyEqual (const float* expected, const float* actual, int numSamples, float tolerance)
{
    int worst = -1;
    float worstError = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto error = std::fabs (expected[i] - actual[i]);

        // Negated so that a NaN error, which compares false with anything, is still taken as a new
        // worst; a tie keeps the earlier index.
        if (! (error <= worstError))
        {
            worst = i;
            worstError = error;
        }
    }

    // When every sample matches exactly, worst stays -1 and the check passes, even with no samples
    // at all.
    if (worst >= 0 && ! (worstError <= tolerance))
        return ::testing::AssertionFailure() << "sample " << worst << " differs by " << worstError << " (expected "
                                             << expected[worst] << ", got " << actual[worst] << ", tolerance "
                                             << tolerance << ")";

    return ::testing::AssertionSuccess();
}
} // namespace orv::test
