#pragma once

#include "engine/InterpolatedDelay.h"
#include "engine/OnePoleFilter.h"
#include "engine/Oscillator.h"
#include "engine/ReverbBase.h"

#include <array>
#include <utility>

//==============================================================================
/**
    One stereo plate reverb.

    The two inputs are summed to mono, pre-delayed, low-passed and diffused by four allpasses,
    then fed into one recirculating tank of four delays, four allpasses (two of them swept by a
    sine LFO), two damping low-passes and a high-pass. Fourteen taps inside the tank form the
    left and right wet signals. Line lengths and tap positions are sample counts at 88.2 kHz,
    turned into milliseconds and from there into samples at the running rate.

    setHighCut takes the input low-pass coefficient, setDamping the square root of the damping
    coefficient, setDecayTime the tank loop gain. The four-plate reverb drives its plates through
    the same derivation, fanning its own settings out at the start of its block.
*/
class TavrinePlateReverb final : public tavrine::ReverbBase
{
public:
    TavrinePlateReverb();

    using tavrine::ReverbBase::process;

    /** Processes a block in place. Settings made since the last block take effect at its start. */
    void process (float* left, float* right, int numSamples) override;

    /** Sizes and sets every line for the rate, applies lfoRate and modulationDepth, resets. */
    void setSampleRate (double newSampleRate) override;

    /** Clamped to the line's 0..500 ms; NaN leaves the pre-delay as it was. */
    void setPreDelay (float milliseconds) override;

    /** The input low-pass coefficient (0 = no cut), kept within 0..1. */
    void setHighCut (float coefficient) override;

    /** Both damping coefficients become value * value, kept within 0..1. */
    void setDamping (float value) override;

    /** Used from the next block; the swept allpasses are sized for it at the next setSampleRate.
        NaN changes nothing.
    */
    void setModulationDepth (double milliseconds) override;

    /** Clears filters and lines; leaves tankFeedback, the high-pass state and the ramps. */
    void reset() override;

    //==============================================================================
    static constexpr double maxPreDelayMs = 500.0;

    /** Room the swept allpasses get for the sweep, on top of their length and depth. */
    static constexpr double sweepMarginMs = 30.0;

    /** The largest depth the swept allpasses are sized for. */
    static constexpr double maxModulationDepthMs = 100.0;

    /** The longest run of samples the plate processes stage by stage. */
    static constexpr int maxChunkLength = 128;

    static constexpr int numLines = 12;
    static constexpr int numTaps = 14;
    static constexpr int numTapsPerSignal = numTaps / 2;

    /** Line lengths at 88.2 kHz, in the order of lengthsMs. */
    static constexpr std::array<int, numLines> lineCounts { 6241, 4641, 6590, 5505,
                                                           210, 158, 561, 410,
                                                           3931, 2664, 1343, 995 };

    enum LineIndex
    {
        tankDelay1Line, tankDelay2Line, tankDelay3Line, tankDelay4Line,
        inputDiffuser1Line, inputDiffuser2Line, inputDiffuser3Line, inputDiffuser4Line,
        tankDiffuser1Line, tankDiffuser2Line, modulatedAllpass1Line, modulatedAllpass2Line
    };

    struct TapEntry
    {
        LineIndex line;
        int count;
    };

    /** The wet taps: seven for the left signal, then seven for the right; within each, three
        added, then four subtracted.
    */
    static constexpr std::array<TapEntry, numTaps> tapTable { {
        { tankDelay1Line, 394 }, { tankDelay1Line, 4401 }, { tankDelay2Line, 2954 },
        { tankDelay4Line, 1578 }, { tankDelay3Line, 2945 }, { tankDiffuser1Line, 2831 }, { tankDiffuser2Line, 277 },
        { tankDelay3Line, 5368 }, { tankDelay3Line, 522 }, { tankDelay4Line, 3956 },
        { tankDelay2Line, 179 }, { tankDelay1Line, 3124 }, { tankDiffuser2Line, 1817 }, { tankDiffuser1Line, 496 } } };

    //==============================================================================
    float outputLevel = 0.6f;
    float tankFeedback = 0.0f;

    tavrine::SineLFO lfo;
    tavrine::InterpolatedDelay preDelayLine;
    OnePoleFilter inputFilter { 0.99f };
    OnePoleFilter dampingFilter1 { 0.8f };
    OnePoleFilter dampingFilter2 { 0.8f };
    OnePoleFilter tankHighPass { 0.96f };
    tavrine::InterpolatedDelay tankDelay1, tankDelay2, tankDelay3, tankDelay4;
    tavrine::AllpassFilterDelay inputDiffuser1, inputDiffuser2, inputDiffuser3, inputDiffuser4;
    tavrine::AllpassFilterDelay tankDiffuser1, tankDiffuser2;
    tavrine::AllpassFilterDelay modulatedAllpass1, modulatedAllpass2;
    double referenceRate = 88.2;
    std::array<double, numLines> lengthsMs {};

    /** The line of each entry of lineCounts. */
    tavrine::InterpolatedDelay& getLine (int index) noexcept;

    /** Where a tap of tapTable reads at the current rate: whole samples behind the write
        index, and the fraction of a sample further back.
    */
    std::pair<int, float> getTapPosition (int tap) const noexcept
    {
        return { tapPositions[(size_t) tap].wholeSamples, tapPositions[(size_t) tap].fraction };
    }

    /** The depth processing sweeps with, in ms, as taken at the start of the last block. */
    double getSweepDepth() const noexcept { return sweepDepthMs; }

private:
    friend class MegaOrvReverb;

    struct TapPosition
    {
        int wholeSamples;
        float fraction;
    };

    void applySettings (juce::uint32 settings) override;

    /** The parts of the derivation that the four-plate reverb fans out to; NaN changes nothing. */
    void applyPreDelay (float milliseconds) noexcept;
    void applyHighCut (float coefficient) noexcept;
    void applyDamping (float value) noexcept;
    void applyModulationDepth (double milliseconds) noexcept;

    void processChunk (float* left, float* right, int numSamples) noexcept;

    /** The longest run of samples processed stage by stage, for the current rate: no tank
        delay reads anything written within a run, and no tap reads a slot overwritten within it.
    */
    int chunkLength = 1;

    /** The depth processing sweeps with. */
    double sweepDepthMs = 0.0;

    /** Tap positions for the current rate: they depend on nothing else. */
    std::array<TapPosition, numTaps> tapPositions {};

    /** The largest sweep, in ms, that the swept allpasses were sized for. */
    float maxExcursionMs = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (TavrinePlateReverb)
};
