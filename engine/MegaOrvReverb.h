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
    allocate and never wait; the fan-out to the plates is derived whole, on the audio thread,
    at the start of the next block, from the latest values; NaN changes nothing. The plates'
    requested values (coefficients, targets, depths) show each setting at once. setSampleRate
    and reset run only while the audio thread is not processing.
*/
class MegaOrvReverb final : public tavrine::ReverbBase
{
public:
    MegaOrvReverb();

    using tavrine::ReverbBase::process;

    /** Processes a block in place, in slices of at most maxBlockSize samples; the settings
        made before it apply to all of it. */
    void process (float* left, float* right, int numSamples) override;

    /** Prepares plates and ladders for the rate, converts the last high cut and damping
        frequencies again for it, then resets.
    */
    void setSampleRate (double newSampleRate) override;

    void setPreDelay (float milliseconds) override;

    /** Hz, clamped to 0..half the sample rate, whatever the order of setting and preparing. */
    void setHighCut (float hertz) override;

    /** Hz, clamped to 0..half the sample rate, whatever the order of setting and preparing. */
    void setDamping (float hertz) override;

    void setModulationDepth (double milliseconds) override;

    /** Resets the plates; the ladders are reset by setSampleRate. */
    void reset() override;

    /** The early-size setting: earlySize, and plate1's loop gain, which ramps there. NaN
        changes nothing. */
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

    /** The loop gain last passed to setEarlySize. */
    std::atomic<float> earlySize { 0.0f };
    std::atomic<float> earlyLevel { 0.5f };

private:
    static constexpr juce::uint32 earlySizeSetting = firstSubclassSetting;

    /** The value last passed to setEarlySize, NaN until then. */
    std::atomic<float> publishedEarlySize { std::numeric_limits<float>::quiet_NaN() };

    /** The rate the setters' requested coefficients are converted with: sampleRate belongs to
        the thread that prepares and processes. */
    std::atomic<double> requestedSampleRate { 44100.0 };

    void applySettings (juce::uint32 settings, Side side) override;
    void processSlice (float* left, float* right, int numSamples, float earlyLevelGain);

    /** 1 - hertz / (rate / 2), with the frequency kept within 0..rate / 2. */
    static float toCoefficient (float hertz, double rate) noexcept;

    /** Converts a published frequency with the side's rate and hands the coefficient to `apply`. */
    template <typename ApplyCoefficient>
    void applyFrequency (const std::atomic<float>& published, Side side, ApplyCoefficient&& apply) noexcept;

    void applyHighCut (Side side) noexcept;
    void applyDamping (Side side) noexcept;

    JUCE_DECLARE_NON_COPYABLE (MegaOrvReverb)
};
