/*
 * Runs the four-plate reverb block by block: settings published from any thread are taken once at
 * the start of each block, and the block is cut into slices that fit the scratch buffers. Each
 * slice is cleared of non-finite samples, band-limited, sent through the early pair and the two
 * parallel plates, summed, high-passed and mixed with the dry signal. applySettings fans each
 * published value out to the plates with its own offsets and limits.
 */
#include "engine/MegaOrvReverb.h"

#include <cmath>

// The plate output levels are set before setSampleRate, so the reverb is ready at 44.1 kHz before
// any other rate is set.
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
    // An empty or negative length returns before beginBlock, so pending settings wait for the next
    // non-empty block.
    if (numSamples < 1)
        return;

    beginBlock();
    processPart (left, right, numSamples);
}

void MegaOrvReverb::beginBlock() noexcept
{
    applyPublishedSettings();

    // Read once, like the other settings, so every part of the block hears the same level.
    blockEarlyLevel = earlyLevel.load();
}

void MegaOrvReverb::processPart (float* left, float* right, int numSamples)
{
    // A 10000-sample block runs as slices of 4096, 4096 and 1808.
    for (int start = 0; start < numSamples; start += maxBlockSize)
        processSlice (left + start, right + start, std::min (maxBlockSize, numSamples - start));
}

void MegaOrvReverb::processSlice (float* left, float* right, int numSamples)
{
    const auto level = blockEarlyLevel;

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

    // plate1 and plate3 both work on earlyLeft and earlyRight, scaled by the early level, so
    // plate3 works in place on plate1's output; plate4 and plate2 each get their own copy of the
    // unscaled filtered input.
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
        // plate1's output reaches the sum only through plate3, so three paths are summed: 0.25
        // times (plate2 + plate4 + early pair).
        wetLeftBuffer[i] = 0.25f * (plate2Left[i] + (plate4Left[i] + earlyLeft[i]));
        wetRightBuffer[i] = 0.25f * (plate2Right[i] + (plate4Right[i] + earlyRight[i]));
    }

    // wetContext still wraps the two wet buffers, so the output high-pass runs in place on the sum
    // before the mix.
    outputLowCut.process (wetContext);

    mixBlock (left, right, wetLeftBuffer, wetRightBuffer, numSamples);
}

//==============================================================================
void MegaOrvReverb::setSampleRate (double newSampleRate)
{
    // The base stores the rate before anything converts with it, since toCoefficient divides by
    // this sampleRate.
    AudioComponent::setSampleRate (newSampleRate);

    // Settings made before the rate change come first, so the ramps end at them.
    applyPublishedSettings();
    setRampLengths();

    // The plates take the rate before high cut and damping are converted again from their
    // published hertz, because the same frequency gives a different coefficient at a new rate.
    plate1.setSampleRate (newSampleRate);
    plate3.setSampleRate (newSampleRate);
    plate4.setSampleRate (newSampleRate);
    plate2.setSampleRate (newSampleRate);

    // The same frequencies mean the same filters at every rate, whatever the order of
    // setting and preparing.
    applySettings (highCutSetting | dampingSetting);

    // The ladders are prepared for stereo slices of up to maxBlockSize, the most that processSlice
    // hands them.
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

    // The value is stored before the setting is marked; the plates get it in applySettings at the
    // start of the next block.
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
    if (std::isnan (loopGain))
        return;

    publishedEarlySize.store (loopGain);
    publish (earlySizeSetting);
}

void MegaOrvReverb::setEarlyLevel (float gain)
{
    // A NaN gain would reach the output ladder through the early pair's dry path and stay
    // in its state.
    if (std::isnan (gain))
        return;

    // No setting is marked here: beginBlock reads the level directly for each block.
    earlyLevel.store (gain);
}

void MegaOrvReverb::applySettings (juce::uint32 settings)
{
    // Each published value is read once, so that the reverb and every plate get the same one.
    if ((settings & preDelaySetting) != 0)
    {
        const auto milliseconds = publishedPreDelay.load();
        preDelaySmoother.setTarget (milliseconds);
        // At 20 ms: plate1 18, plate3 21, plate4 20, plate2 20; plate1 never goes below 0, and
        // plate3 and plate4 stop at 300 ms.
        plate1.applyPreDelay (std::max (0.0f, milliseconds - 2.0f));
        plate3.applyPreDelay (std::min (milliseconds + 1.0f, 300.0f));
        plate4.applyPreDelay (std::min (milliseconds, 300.0f));
        plate2.applyPreDelay (milliseconds);
    }

    if ((settings & highCutSetting) != 0)
        applyHighCut();

    if ((settings & decaySetting) != 0)
    {
        const auto loopGain = publishedDecay.load();
        decaySmoother.setTarget (loopGain);
        plate3.decaySmoother.setTarget (loopGain);
        // A loop gain of 0.7 gives plate4 0.84, while 0.85 would give 1.02 and is held at 0.95.
        plate4.decaySmoother.setTarget (std::min (1.2f * loopGain, 0.95f));
        plate2.decaySmoother.setTarget (loopGain);
    }

    if ((settings & dampingSetting) != 0)
        applyDamping();

    if ((settings & (mixSetting | widthSetting)) != 0)
    {
        // Every plate runs fully wet once the mix has been set; the reverb's own mix law
        // balances dry and wet.
        const auto amount = publishedMix.load();
        const auto newWidth = publishedWidth.load();
        applyMixAndWidth (amount, newWidth);

        const auto plateMix = std::isnan (amount) ? amount : 1.0f;
        plate1.applyMixAndWidth (plateMix, std::isnan (newWidth) ? newWidth : 0.5f);
        plate3.applyMixAndWidth (plateMix, 0.5f * newWidth);
        plate4.applyMixAndWidth (plateMix, newWidth);
        plate2.applyMixAndWidth (plateMix, newWidth);
    }

    if ((settings & modulationSetting) != 0)
    {
        const auto milliseconds = modulationDepth.load();
        // plate1 and plate4 keep a fixed 0.5 ms depth at their own rates; only plate3 and plate2
        // follow the setting.
        plate1.lfoRate = 0.1f;
        plate1.applyModulationDepth (0.5);
        plate3.applyModulationDepth (milliseconds);
        plate4.lfoRate = 0.5f;
        plate4.applyModulationDepth (0.5);
        plate2.lfoRate = 0.8f;
        plate2.applyModulationDepth (milliseconds + (double) 0.001f);
    }

    if ((settings & earlySizeSetting) != 0)
        plate1.decaySmoother.setTarget (publishedEarlySize.load());
}

//==============================================================================
float MegaOrvReverb::toCoefficient (float hertz) const noexcept
{
    // At 48 kHz the bound is 24000 Hz: 6000 Hz gives 0.75, 0 Hz gives 1, and 30000 Hz is held at
    // 24000 and gives 0.
    const auto bounded = juce::jlimit (0.0, sampleRate * 0.5, (double) hertz);
    return (float) (bounded / (sampleRate * -0.5) + 1.0);
}

void MegaOrvReverb::applyHighCut() noexcept
{
    const auto hertz = publishedHighCut.load();

    if (std::isnan (hertz))
        return;

    const auto coefficient = toCoefficient (hertz);
    plate1.applyHighCut (coefficient);
    // A coefficient of 0.75 gives plate3 0.75 and plate4 0.9, while 0.8 gives plate4 0.95.
    plate3.applyHighCut (std::min (coefficient, 0.95f));
    plate4.applyHighCut (std::min (1.2f * coefficient, 0.95f));
    plate2.applyHighCut (coefficient);
}

void MegaOrvReverb::applyDamping() noexcept
{
    const auto hertz = publishedDamping.load();

    if (std::isnan (hertz))
        return;

    const auto coefficient = toCoefficient (hertz);
    dampingSmoother.setTarget (coefficient);
    plate1.applyDamping (coefficient);
    // The damping smoother follows the same coefficient; plate3's is offset by 0.001.
    plate3.applyDamping (coefficient + 0.001f);
    plate4.applyDamping (coefficient);
    plate2.applyDamping (coefficient);
}
