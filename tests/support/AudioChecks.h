#pragma once

// Named audio checks for GoogleTest: each says what it saw when it fails.

#include <gtest/gtest.h>
#include <cstddef>

namespace orv::test
{
// Every sample finite and not subnormal.
::testing::AssertionResult allFiniteAndNormal (const float* samples, int numSamples);

// Root mean square of a block.
double rms (const float* samples, int numSamples);

// Largest absolute sample.
float peak (const float* samples, int numSamples);

// The same samples bit for bit; on failure names the first differing index and both values.
::testing::AssertionResult bitIdentical (const float* expected, const float* actual, int numSamples);

// Equal within an absolute tolerance; on failure names the worst index.
::testing::AssertionResult nearlyEqual (const float* expected, const float* actual, int numSamples, float tolerance);
} // namespace orv::test
