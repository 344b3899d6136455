/*
 * Evaluates the library's fast sine approximation in double precision and returns a float.
 */
#include <juce_dsp/juce_dsp.h>
float probe (float x) { return (float) juce::dsp::FastMathApproximations::sin ((double) x); }
