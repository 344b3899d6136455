#pragma once

#include "engine/TavrinePlateReverb.h"

#include <juce_dsp/juce_dsp.h>

//==============================================================================
/**
    The product's reverb: four plates framed by three ladder filters.

    The input is high-passed at 100 Hz and low-passed at 19 kHz; an early pair of plates in series
    (plate1, then plate3) and two parallel plates (plate4, plate2) reverberate it; the three paths
    are summed at a quarter gain each, high-passed at 300 Hz and mixed with the dry input.

    The setters take the processor's values in their own units (ms, Hz, loop gain, 0..1) and fan
    them out to the plates in the order plate1, plate3, plate4, plate2. They may run on any
    number of threads at once while the audio thread processes: they take no lock, never
    allocate, each fan-out is applied whole from the latest values, and what they set takes
    effect at the start of the next block; NaN changes nothing. setSampleRate and reset run
    only while the audio thread is not processing.
*/
class MegaOrvReverb final : public tavrine::ReverbBase
{
public:
    MegaOrvReverb();

    using tavrine::ReverbBase::process;

    /** Processes a block in place, in slices of at most maxBlockSize samples. */
    void process (float* left, float* right, int numSamples) override;

    /** Prepares plates and ladders for the rate, converts the last high cut and damping
        frequencies again for it, then resets.
    */
    void setSampleRate (double newSampleRate) override;

    void setPreDelay (float milliseconds) override;

    /** Hz, clamped to 0..half the sample rate. */
    void setHighCut (float hertz) override;

    /** Hz, clamped to 0..half the sample rate. */
    void setDamping (float hertz) override;

    void setModulationDepth (double milliseconds) override;

    /** Resets the plates; the ladders are reset by setSampleRate. */
    void reset() override;

    /** The early-size setting: earlySize, and plate1's loop gain, which ramps there. */
    void setEarlySize (float loopGain);

    /** The early-level setting: the gain at the input of the early pair, from the next block. */
    void setEarlyLevel (float gain);

    //==============================================================================
    static constexpr int maxBlockSize = 4096;

    juce::dsp::LadderFilter<float> inputLowCut;
    juce::dsp::LadderFilter<float> outputLowCut;
    juce::dsp::LadderFilter<float> inputHighCut;
    float wetLeftBuffer[maxBlockSize] {};
    float wetRightBuffer[maxBlockSize] {};
    float plate2Left[maxBlockSize] {};
    float plate2Right[maxBlockSize] {};
    float* wetChannels[2] { wetLeftBuffer, wetRightBuffer };
    float earlyLeft[maxBlockSize] {};
    float earlyRight[maxBlockSize] {};
    float plate4Left[maxBlockSize] {};
    float plate4Right[maxBlockSize] {};
    TavrinePlateReverb plate1, plate2, plate3, plate4;
    float earlySize = 0.0f;
    std::atomic<float> earlyLevel { 0.5f };

private:
    static constexpr juce::uint32 earlySizeSetting = firstSubclassSetting;

    /** The value last passed to setEarlySize. */
    std::atomic<float> publishedEarlySize { 0.0f };

    void applySettings (juce::uint32 settings) override;
    void processSlice (float* left, float* right, int numSamples);

    /** 1 - hertz / (sampleRate / 2), with the frequency kept within 0..sampleRate / 2. */
    float toCoefficient (float hertz) const noexcept;

    void applyHighCut (float hertz);
    void applyDamping (float hertz);

    JUCE_DECLARE_NON_COPYABLE (MegaOrvReverb)
};
