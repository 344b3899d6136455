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
    allocate and never wait; they publish the value (the getters read it at once) and the
    fan-out to the plates is derived whole, on the audio thread, at the start of the next
    block, from the latest values; NaN changes nothing. setSampleRate and reset run only while
    the audio thread is not processing.
*/
class MegaOrvReverb final : public tavrine::ReverbBase
{
public:
    MegaOrvReverb();

    using tavrine::ReverbBase::process;

    /** Processes a block of any length in place: beginBlock(), then processPart(), so the
        settings made before the block hold for all of it.
    */
    void process (float* left, float* right, int numSamples) override;

    /** Takes the settings made since the last block, the early level included, for every
        part of the block that follows. For a caller that hands one block over in several parts.
    */
    void beginBlock() noexcept;

    /** Processes the next part of a block in place, of any length, with the settings the last
        beginBlock() took.
    */
    void processPart (float* left, float* right, int numSamples);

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

    /** The early-size setting: plate1's loop gain, which ramps there. NaN changes nothing. */
    void setEarlySize (float loopGain);

    /** The early-level setting: the gain at the input of the early pair, from the next block. */
    void setEarlyLevel (float gain);

    /** The value last passed to setEarlySize, NaN before the first call. */
    float getEarlySize() const noexcept { return publishedEarlySize.load(); }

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

    /** The gain last passed to setEarlyLevel. */
    std::atomic<float> earlyLevel { 0.5f };

private:
    /** processPart () for at most maxBlockSize samples, the size of the scratch buffers. */
    void processSlice (float* left, float* right, int numSamples);

    static constexpr juce::uint32 earlySizeSetting = firstSubclassSetting;

    /** The value last passed to setEarlySize, NaN until then. */
    std::atomic<float> publishedEarlySize { std::numeric_limits<float>::quiet_NaN() };

    /** The early level of the current block. */
    float blockEarlyLevel = 0.5f;

    void applySettings (juce::uint32 settings) override;

    /** 1 - hertz / (sampleRate / 2), with the frequency kept within 0..sampleRate / 2. */
    float toCoefficient (float hertz) const noexcept;

    /** The published frequencies, converted at the current rate and fanned out to the plates. */
    void applyHighCut() noexcept;
    void applyDamping() noexcept;

    JUCE_DECLARE_NON_COPYABLE (MegaOrvReverb)
};
