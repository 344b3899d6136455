#include "engine/MegaOrvReverb.h"

#include <cmath>

MegaOrvReverb::MegaOrvReverb()
{
    plate2.outputLevel = 0.8f;
    plate3.outputLevel = 0.6f;
    plate4.outputLevel = 0.6f;

    setSampleRate (44100.0);
}

//==============================================================================
void MegaOrvReverb::process (float* left, float* right, int numSamples)
{
    for (int start = 0; start < numSamples; start += maxBlockSize)
        processSlice (left + start, right + start, std::min (maxBlockSize, numSamples - start));
}

void MegaOrvReverb::processSlice (float* left, float* right, int numSamples)
{
    applyPendingOutputGains();
    const auto level = earlyLevel.load (std::memory_order_relaxed);

    // A non-finite sample would break the ladders and stay in the tanks for ever: the wet
    // path takes it as silence.
    for (int i = 0; i < numSamples; ++i)
    {
        wetLeftBuffer[i] = std::isfinite (left[i]) ? left[i] : 0.0f;
        wetRightBuffer[i] = std::isfinite (right[i]) ? right[i] : 0.0f;
    }

    juce::dsp::AudioBlock<float> wetBlock (wetChannels, 2, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> wetContext (wetBlock);
    inputLowCut.process (wetContext);
    inputHighCut.process (wetContext);

    for (int i = 0; i < numSamples; ++i)
    {
        earlyLeft[i] = level * wetLeftBuffer[i];
        earlyRight[i] = level * wetRightBuffer[i];
        plate4Left[i] = wetLeftBuffer[i];
        plate2Left[i] = wetLeftBuffer[i];
        plate4Right[i] = wetRightBuffer[i];
        plate2Right[i] = wetRightBuffer[i];
    }

    plate1.process (earlyLeft, earlyRight, numSamples);
    plate3.process (earlyLeft, earlyRight, numSamples);
    plate4.process (plate4Left, plate4Right, numSamples);
    plate2.process (plate2Left, plate2Right, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        wetLeftBuffer[i] = 0.25f * (plate2Left[i] + (plate4Left[i] + earlyLeft[i]));
        wetRightBuffer[i] = 0.25f * (plate2Right[i] + (plate4Right[i] + earlyRight[i]));
    }

    outputLowCut.process (wetContext);

    mixBlock (left, right, wetLeftBuffer, wetRightBuffer, numSamples);
}

//==============================================================================
void MegaOrvReverb::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    setRampLengths();

    plate1.setSampleRate (newSampleRate);
    plate3.setSampleRate (newSampleRate);
    plate4.setSampleRate (newSampleRate);
    plate2.setSampleRate (newSampleRate);

    // The same frequencies mean the same filters at every rate, whatever the order of
    // setting and preparing.
    publish (highCutSetting | dampingSetting);

    const juce::dsp::ProcessSpec ladderSetup { newSampleRate, (juce::uint32) maxBlockSize, 2 };

    inputLowCut.prepare (ladderSetup);
    inputLowCut.setMode (juce::dsp::LadderFilterMode::HPF12);
    inputLowCut.setDrive (2.0f);
    inputLowCut.setCutoffFrequencyHz (100.0f);
    inputLowCut.setResonance (0.0f);

    outputLowCut.prepare (ladderSetup);
    outputLowCut.setMode (juce::dsp::LadderFilterMode::HPF12);
    outputLowCut.setDrive (3.0f);
    outputLowCut.setCutoffFrequencyHz (300.0f);
    outputLowCut.setResonance (0.0f);

    inputHighCut.prepare (ladderSetup);
    inputHighCut.setMode (juce::dsp::LadderFilterMode::LPF12);
    inputHighCut.setDrive (3.0f);
    inputHighCut.setCutoffFrequencyHz (19000.0f);
    inputHighCut.setResonance (0.0f);

    reset();
}

void MegaOrvReverb::reset()
{
    plate1.reset();
    plate3.reset();
    plate4.reset();
    plate2.reset();
}

//==============================================================================
void MegaOrvReverb::setPreDelay (float milliseconds)
{
    // Checked here: max (0, NaN) would give plate1 a pre-delay of 0.
    if (std::isnan (milliseconds))
        return;

    publishedPreDelay.store (milliseconds);
    publish (preDelaySetting);
}

void MegaOrvReverb::setHighCut (float hertz)
{
    if (std::isnan (hertz))
        return;

    publishedHighCut.store (hertz);
    publish (highCutSetting);
}

void MegaOrvReverb::setDamping (float hertz)
{
    if (std::isnan (hertz))
        return;

    publishedDamping.store (hertz);
    publish (dampingSetting);
}

void MegaOrvReverb::setModulationDepth (double milliseconds)
{
    // A NaN depth would stop the sweep of plates 2 and 3.
    if (std::isnan (milliseconds))
        return;

    modulationDepth.store (milliseconds);
    publish (modulationSetting);
}

void MegaOrvReverb::setEarlySize (float loopGain)
{
    publishedEarlySize.store (loopGain);
    publish (earlySizeSetting);
}

void MegaOrvReverb::setEarlyLevel (float gain)
{
    // A NaN gain would reach the output ladder through the early pair's dry path and stay
    // in its state.
    if (std::isnan (gain))
        return;

    earlyLevel.store (gain, std::memory_order_relaxed);
}

void MegaOrvReverb::applySettings (juce::uint32 settings)
{
    ReverbBase::applySettings (settings);

    if ((settings & preDelaySetting) != 0)
    {
        const auto milliseconds = publishedPreDelay.load();
        preDelaySmoother.setTarget (milliseconds);
        plate1.setPreDelay (std::max (0.0f, milliseconds - 2.0f));
        plate3.setPreDelay (std::min (milliseconds + 1.0f, 300.0f));
        plate4.setPreDelay (std::min (milliseconds, 300.0f));
        plate2.setPreDelay (milliseconds);
    }

    if ((settings & highCutSetting) != 0)
        if (const auto hertz = publishedHighCut.load(); ! std::isnan (hertz))
            applyHighCut (hertz);

    if ((settings & decaySetting) != 0)
    {
        const auto loopGain = publishedDecay.load();
        plate3.setDecayTime (loopGain);
        plate4.setDecayTime (std::min (1.2f * loopGain, 0.95f));
        plate2.setDecayTime (loopGain);
    }

    if ((settings & dampingSetting) != 0)
        if (const auto hertz = publishedDamping.load(); ! std::isnan (hertz))
            applyDamping (hertz);

    if ((settings & mixSetting) != 0)
    {
        plate1.setMix (1.0f);
        plate3.setMix (1.0f);
        plate4.setMix (1.0f);
        plate2.setMix (1.0f);
    }

    if ((settings & modulationSetting) != 0)
    {
        const auto milliseconds = modulationDepth.load();
        plate1.lfoRate = 0.1f;
        plate1.setModulationDepth (0.5);
        plate3.setModulationDepth (milliseconds);
        plate4.lfoRate = 0.5f;
        plate4.setModulationDepth (0.5);
        plate2.lfoRate = 0.8f;
        plate2.setModulationDepth (milliseconds + (double) 0.001f);
    }

    if ((settings & widthSetting) != 0)
    {
        const auto newWidth = publishedWidth.load();
        plate1.setWidth (0.5f);
        plate3.setWidth (0.5f * newWidth);
        plate4.setWidth (newWidth);
        plate2.setWidth (newWidth);
    }

    if ((settings & earlySizeSetting) != 0)
    {
        earlySize = publishedEarlySize.load();
        plate1.setDecayTime (earlySize);
    }
}

//==============================================================================
float MegaOrvReverb::toCoefficient (float hertz) const noexcept
{
    const auto bounded = juce::jlimit (0.0, sampleRate * 0.5, (double) hertz);
    return (float) (bounded / (sampleRate * -0.5) + 1.0);
}

void MegaOrvReverb::applyHighCut (float hertz)
{
    const auto coefficient = toCoefficient (hertz);
    plate1.setHighCut (coefficient);
    plate3.setHighCut (std::min (coefficient, 0.95f));
    plate4.setHighCut (std::min (1.2f * coefficient, 0.95f));
    plate2.setHighCut (coefficient);
}

void MegaOrvReverb::applyDamping (float hertz)
{
    const auto coefficient = toCoefficient (hertz);
    dampingSmoother.setTarget (coefficient);
    plate1.setDamping (coefficient);
    plate3.setDamping (coefficient + 0.001f);
    plate4.setDamping (coefficient);
    plate2.setDamping (coefficient);
}
