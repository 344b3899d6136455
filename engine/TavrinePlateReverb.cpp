#include "engine/TavrinePlateReverb.h"

#include <cmath>

namespace
{
// Delay-line gain from gainDb, as setDelay derives it.
float lineGain (const tavrine::InterpolatedDelay& line) noexcept
{
    return std::exp2 (line.gainDb * 0.1660964f);
}
} // namespace

TavrinePlateReverb::TavrinePlateReverb()
{
    lfoRate = 0.8f;
    baseExcursion = 24.0 / 88.2;

    for (size_t i = 0; i < lengthsMs.size(); ++i)
        lengthsMs[i] = lineCounts[i] / referenceRate;

    inputDiffuser1.allpassCoefficient = 0.9f;
    inputDiffuser2.allpassCoefficient = 0.9f;
    inputDiffuser3.allpassCoefficient = 0.625f;
    inputDiffuser4.allpassCoefficient = 0.625f;
    tankDiffuser1.allpassCoefficient = 0.5f;
    tankDiffuser2.allpassCoefficient = 0.5f;
    modulatedAllpass1.allpassCoefficient = 0.7f;
    modulatedAllpass2.allpassCoefficient = 0.75f;

    setSampleRate (44100.0);
}

tavrine::InterpolatedDelay& TavrinePlateReverb::getLine (int index) noexcept
{
    tavrine::InterpolatedDelay* const lines[] { &tankDelay1, &tankDelay2, &tankDelay3, &tankDelay4,
                                                &inputDiffuser1, &inputDiffuser2, &inputDiffuser3, &inputDiffuser4,
                                                &tankDiffuser1, &tankDiffuser2, &modulatedAllpass1, &modulatedAllpass2 };
    return *lines[index];
}

//==============================================================================
void TavrinePlateReverb::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);

    // Settings made before the rate change come first, so the ramps end at them.
    applyPublishedSettings();
    setRampLengths();

    lfo.setSampleRate (newSampleRate);
    lfo.frequency = (double) lfoRate.load();
    lfo.updateIncrement();

    preDelayLine.sampleRate = newSampleRate;

    for (int i = 0; i < numLines; ++i)
        getLine (i).sampleRate = newSampleRate;

    preDelayLine.setBufferSize ((int) (0.5 * newSampleRate) + 10);

    // A depth outside what the swept allpasses can hold (or NaN) is sized for as the nearest
    // one they can.
    const auto depth = sweepDepthMs > 0.0 ? std::min (sweepDepthMs, maxModulationDepthMs) : 0.0;

    for (int i = 0; i < numLines; ++i)
    {
        const auto isSwept = i == modulatedAllpass1Line || i == modulatedAllpass2Line;
        getLine (i).setMaximumDelay (isSwept ? lengthsMs[(size_t) i] + sweepMarginMs + depth : lengthsMs[(size_t) i]);
    }

    for (int i = 0; i < numLines; ++i)
    {
        const auto isSwept = i == modulatedAllpass1Line || i == modulatedAllpass2Line;
        getLine (i).setDelay (isSwept ? lengthsMs[(size_t) i] + depth : lengthsMs[(size_t) i]);
    }

    maxExcursionMs = (float) (sweepMarginMs + depth);

    // A chunk is no longer than the tank's delays, which are read for the whole chunk before
    // it writes them, nor than the room behind any tap. A chunk of one sample is the
    // per-sample order itself.
    chunkLength = maxChunkLength;

    for (const auto* line : { &tankDelay1, &tankDelay2, &tankDelay3, &tankDelay4 })
        chunkLength = std::min (chunkLength, (int) line->delaySamples);

    for (size_t i = 0; i < tapTable.size(); ++i)
    {
        // In double and rounded once, as the line lengths are: at 88.2 kHz the taps sit exactly
        // on their counts, and at other rates no step adds its own rounding.
        const auto position = (float) ((tapTable[i].count / 88.2) * newSampleRate / 1000.0);
        const auto wholeSamples = (int) position;
        tapPositions[i] = { wholeSamples, position - (float) wholeSamples };
        chunkLength = std::min (chunkLength, getLine (tapTable[i].line).bufferSize - wholeSamples);
    }

    chunkLength = std::max (chunkLength, 1);

    reset();
}

void TavrinePlateReverb::setPreDelay (float milliseconds)
{
    if (std::isnan (milliseconds))
        return;

    publishedPreDelay.store (milliseconds);
    publish (preDelaySetting);
}

void TavrinePlateReverb::setHighCut (float coefficient)
{
    if (std::isnan (coefficient))
        return;

    publishedHighCut.store (coefficient);
    publish (highCutSetting);
}

void TavrinePlateReverb::setDamping (float value)
{
    if (std::isnan (value * value))
        return;

    publishedDamping.store (value);
    publish (dampingSetting);
}

void TavrinePlateReverb::setModulationDepth (double milliseconds)
{
    if (std::isnan (milliseconds))
        return;

    modulationDepth.store (milliseconds);
    publish (modulationSetting);
}

void TavrinePlateReverb::applySettings (juce::uint32 settings)
{
    ReverbBase::applySettings (settings);

    if ((settings & preDelaySetting) != 0)
        applyPreDelay (publishedPreDelay.load());

    if ((settings & highCutSetting) != 0)
        applyHighCut (publishedHighCut.load());

    if ((settings & dampingSetting) != 0)
        applyDamping (publishedDamping.load());

    if ((settings & modulationSetting) != 0)
        applyModulationDepth (modulationDepth.load());
}

void TavrinePlateReverb::applyPreDelay (float milliseconds) noexcept
{
    if (std::isnan (milliseconds))
        return;

    preDelaySmoother.setTarget (milliseconds);
    preDelayLine.setDelay ((double) juce::jlimit (0.0f, (float) maxPreDelayMs, milliseconds));
}

void TavrinePlateReverb::applyHighCut (float coefficient) noexcept
{
    if (! std::isnan (coefficient))
        inputFilter.coefficient = juce::jlimit (0.0f, 1.0f, coefficient);
}

void TavrinePlateReverb::applyDamping (float value) noexcept
{
    const auto coefficient = value * value;

    if (std::isnan (coefficient))
        return;

    dampingSmoother.setTarget (coefficient);
    dampingFilter1.coefficient = dampingFilter2.coefficient = std::min (coefficient, 1.0f);
}

void TavrinePlateReverb::applyModulationDepth (double milliseconds) noexcept
{
    if (! std::isnan (milliseconds))
        sweepDepthMs = milliseconds;
}

void TavrinePlateReverb::reset()
{
    lfo.phase = lfo.startPhase;
    inputFilter.state = 0.0f;
    dampingFilter1.state = 0.0f;
    dampingFilter2.state = 0.0f;

    preDelayLine.clear();

    for (int i = 0; i < numLines; ++i)
        getLine (i).clear();
}

//==============================================================================
void TavrinePlateReverb::process (float* left, float* right, int numSamples)
{
    if (numSamples < 1)
        return;

    applyPublishedSettings();

    for (int start = 0; start < numSamples; start += chunkLength)
        processChunk (left + start, right + start, std::min (chunkLength, numSamples - start));
}

namespace
{
using Ring = tavrine::DelayRing;

// A chunk through a delay line with a positive delay, in runs no longer than the delay, so that
// within a run every read comes before the run's writes.
void delayRun (Ring& ring, float fraction, float gain, int wholeSamples, float* samples, int n) noexcept
{
    const auto runLength = std::max (wholeSamples, 1);

    for (int start = 0; start < n; start += runLength)
    {
        const auto length = std::min (runLength, n - start);
        float delayed[TavrinePlateReverb::maxChunkLength];
        ring.readRun (ring.readIndex, fraction, delayed, length);
        ring.writeRun (samples + start, length);

        for (int i = 0; i < length; ++i)
            samples[start + i] = delayed[i] * gain;
    }
}

// A chunk through an allpass, in runs no longer than its delay.
void allpassRun (Ring& ring, const tavrine::AllpassFilterDelay& line, float* samples, int n) noexcept
{
    const auto coefficient = line.allpassCoefficient;
    const auto fraction = line.getFraction();
    const auto runLength = std::max ((int) line.delaySamples, 1);

    for (int start = 0; start < n; start += runLength)
    {
        const auto length = std::min (runLength, n - start);
        float* __restrict run = samples + start;
        float delayed[TavrinePlateReverb::maxChunkLength];
        ring.readRun (ring.readIndex, fraction, delayed, length);

        ring.writeSpans (length, [&] (float* __restrict slots, int offset, int spanLength)
        {
            for (int i = offset; i < offset + spanLength; ++i)
            {
                const auto node = run[i] + coefficient * delayed[i];
                slots[i - offset] = node;
                run[i] = delayed[i] - coefficient * node;
            }
        });
    }
}

// One wet signal for every sample of the chunk just written: the sum of its seven taps in their
// order, three added then four subtracted, the tap of sample i reading behind that sample's
// advanced write index. The chunk is cut where a tap's slots wrap around its ring.
void sumTaps (const Ring* const* rings, const int* wholeSamples, const float* fractions, float* __restrict wet, int n) noexcept
{
    constexpr auto numTapsPerSignal = TavrinePlateReverb::numTapsPerSignal;
    int slots[numTapsPerSignal];

    for (int t = 0; t < numTapsPerSignal; ++t)
        slots[t] = rings[t]->slotBehind (wholeSamples[t] + n - 1);

    for (int i = 0; i < n;)
    {
        auto runLength = n - i;
        auto atFirstSlot = false;

        for (int t = 0; t < numTapsPerSignal; ++t)
        {
            atFirstSlot = atFirstSlot || slots[t] == 0;
            runLength = std::min (runLength, rings[t]->size - slots[t]);
        }

        if (atFirstSlot)
        {
            // Slot 0 blends with the last slot of the ring: one sample on its own.
            auto sum = rings[0]->read (slots[0], fractions[0]);

            for (int t = 1; t < numTapsPerSignal; ++t)
            {
                const auto tap = rings[t]->read (slots[t], fractions[t]);
                sum = t < 3 ? sum + tap : sum - tap;
            }

            wet[i] = sum;
            runLength = 1;
        }
        else
        {
            const float* __restrict s0 = rings[0]->data + slots[0];
            const float* __restrict s1 = rings[1]->data + slots[1];
            const float* __restrict s2 = rings[2]->data + slots[2];
            const float* __restrict s3 = rings[3]->data + slots[3];
            const float* __restrict s4 = rings[4]->data + slots[4];
            const float* __restrict s5 = rings[5]->data + slots[5];
            const float* __restrict s6 = rings[6]->data + slots[6];
            float* __restrict out = wet + i;

            for (int j = 0; j < runLength; ++j)
            {
                out[j] = s0[j] + (s0[j - 1] - s0[j]) * fractions[0]
                       + (s1[j] + (s1[j - 1] - s1[j]) * fractions[1])
                       + (s2[j] + (s2[j - 1] - s2[j]) * fractions[2])
                       - (s3[j] + (s3[j - 1] - s3[j]) * fractions[3])
                       - (s4[j] + (s4[j - 1] - s4[j]) * fractions[4])
                       - (s5[j] + (s5[j - 1] - s5[j]) * fractions[5])
                       - (s6[j] + (s6[j - 1] - s6[j]) * fractions[6]);
            }
        }

        i += runLength;

        for (int t = 0; t < numTapsPerSignal; ++t)
        {
            slots[t] += runLength;

            if (slots[t] >= rings[t]->size)
                slots[t] -= rings[t]->size;
        }
    }
}
} // namespace

// Runs the plate stage by stage over a chunk. Each stage computes exactly the per-sample
// steps, in order, for every sample of the chunk; the chunk is no longer than any line's delay,
// so no stage needs what a later stage writes within the chunk, and the tank's feedback, read
// from the last line before anything is written, is known for the whole chunk at its start.
void TavrinePlateReverb::processChunk (float* left, float* right, int n) noexcept
{
    constexpr auto maxLength = maxChunkLength;
    Ring preDelay (preDelayLine);
    Ring diffuser1 (inputDiffuser1), diffuser2 (inputDiffuser2), diffuser3 (inputDiffuser3), diffuser4 (inputDiffuser4);
    Ring tank1 (tankDelay1), tank2 (tankDelay2), tank3 (tankDelay3), tank4 (tankDelay4);
    Ring tankAllpass1 (tankDiffuser1), tankAllpass2 (tankDiffuser2);
    Ring swept1 (modulatedAllpass1), swept2 (modulatedAllpass2);

    //==============================================================================
    // The sweep: both swept allpasses lengthen together while the LFO is positive; the limit
    // keeps the sweep inside the room the lines were sized for.
    int swept1Whole[maxLength], swept2Whole[maxLength];
    float swept1Fraction[maxLength], swept2Fraction[maxLength];

    {
        float phases[maxLength], excursion[maxLength];
        auto phase = lfo.phase;

        for (int i = 0; i < n; ++i)
        {
            phase = tavrine::SineLFO::advancePhase (phase, lfo.increment);
            phases[i] = phase;
        }

        lfo.phase = phase;

        // The sweep's amplitude: the depth in single precision plus the base excursion.
        const auto sweepMs = (double) (float) sweepDepthMs + baseExcursion;
        const auto limit = maxExcursionMs;
        const auto twoPi = lfo.twoPi;

        for (int i = 0; i < n; ++i)
        {
            const auto lfoValue = tavrine::SineLFO::valueAt (phases[i], twoPi);
            excursion[i] = juce::jmin (limit, juce::jmax (0.0f, (float) (sweepMs * (double) lfoValue)));
        }

        const auto sweptLength1 = lengthsMs[modulatedAllpass1Line];
        const auto sweptLength2 = lengthsMs[modulatedAllpass2Line];
        const auto rate1 = modulatedAllpass1.sampleRate;
        const auto rate2 = modulatedAllpass2.sampleRate;

        for (int i = 0; i < n; ++i)
        {
            const auto samples1 = (sweptLength1 + (double) excursion[i]) * 0.001 * rate1;
            const auto samples2 = (sweptLength2 + (double) excursion[i]) * 0.001 * rate2;
            swept1Whole[i] = (int) samples1;
            swept2Whole[i] = (int) samples2;
            swept1Fraction[i] = (float) (samples1 - (double) swept1Whole[i]);
            swept2Fraction[i] = (float) (samples2 - (double) swept2Whole[i]);
        }

        // What the last sample's setDelay leaves in the swept lines.
        for (auto [line, length] : { std::pair { &modulatedAllpass1, sweptLength1 }, std::pair { &modulatedAllpass2, sweptLength2 } })
        {
            line->delayMs = length + (double) excursion[n - 1];
            line->delaySamples = line->delayMs * 0.001 * line->sampleRate;
            line->gain = lineGain (*line);
        }
    }

    //==============================================================================
    // Input: the mono sum and the pre-delay.
    float x[maxLength];

    for (int i = 0; i < n; ++i)
    {
        const auto sum = (left[i] + right[i]) * 0.5f;

        // A non-finite input would stay in the tank for ever: it enters as silence.
        x[i] = std::abs (sum) <= std::numeric_limits<float>::max() ? sum : 0.0f;
    }

    if (preDelayLine.delaySamples <= 0.0)
    {
        for (int i = 0; i < n; ++i)
            x[i] *= preDelayLine.gain;
    }
    else
    {
        delayRun (preDelay, preDelayLine.getFraction(), preDelayLine.gain, (int) preDelayLine.delaySamples, x, n);
    }

    //==============================================================================
    // The tank's lines 1 to 3 hold their whole output for the chunk already, so what follows
    // them runs in one loop with the input low-pass: the filters' recurrences and swept allpass
    // 2 overlap. Their results wait for the lines' writes below.
    float tank1Output[maxLength], tank2Output[maxLength], tank3Output[maxLength];
    tank1.readRun (tank1.readIndex, tankDelay1.getFraction(), tank1Output, n);
    tank2.readRun (tank2.readIndex, tankDelay2.getFraction(), tank2Output, n);
    tank3.readRun (tank3.readIndex, tankDelay3.getFraction(), tank3Output, n);

    float afterTank1[maxLength], afterTank2[maxLength], afterTank3[maxLength];

    {
        const auto input = inputFilter.coefficient;
        const auto damping1 = dampingFilter1.coefficient;
        const auto damping2 = dampingFilter2.coefficient;
        const auto highPass = tankHighPass.coefficient;
        auto inputState = inputFilter.state;
        auto damping1State = dampingFilter1.state;
        auto damping2State = dampingFilter2.state;
        auto highPassState = tankHighPass.state;
        const auto gain1 = tankDelay1.gain;
        const auto gain2 = tankDelay2.gain;
        const auto gain3 = tankDelay3.gain;
        const auto swept2Coefficient = modulatedAllpass2.allpassCoefficient;

        for (int i = 0; i < n; ++i)
        {
            x[i] = OnePoleFilter::lowPass (x[i], input, inputState);

            const auto damped = OnePoleFilter::lowPass (tank1Output[i] * gain1, damping1, damping1State);
            afterTank1[i] = OnePoleFilter::highPass (damped, highPass, highPassState);

            swept2.readIndex = swept2.slotBehind (swept2Whole[i]);
            afterTank2[i] = swept2.allpass (tank2Output[i] * gain2, swept2Coefficient, swept2Fraction[i]);

            afterTank3[i] = OnePoleFilter::lowPass (tank3Output[i] * gain3, damping2, damping2State);
        }

        inputFilter.state = inputState;
        dampingFilter1.state = damping1State;
        dampingFilter2.state = damping2State;
        tankHighPass.state = highPassState;
    }

    allpassRun (diffuser1, inputDiffuser1, x, n);
    allpassRun (diffuser2, inputDiffuser2, x, n);
    allpassRun (diffuser3, inputDiffuser3, x, n);
    allpassRun (diffuser4, inputDiffuser4, x, n);

    //==============================================================================
    // Into the tank: the input plus the fed-back output of tankDelay4, swept allpass 1, into
    // tankDelay1.
    {
        float lastOutput[maxLength];
        tank4.readRun (tank4.readIndex, tankDelay4.getFraction(), lastOutput, n);

        const auto gain4 = tankDelay4.gain;
        x[0] = x[0] + decaySmoother.next() * tankFeedback;

        if (decaySmoother.countdown == 0)
        {
            // No ramp: the loop gain is its target for the rest of the chunk.
            const auto loopGain = decaySmoother.target;

            for (int i = 1; i < n; ++i)
                x[i] = x[i] + loopGain * (lastOutput[i - 1] * gain4);
        }
        else
        {
            for (int i = 1; i < n; ++i)
                x[i] = x[i] + decaySmoother.next() * (lastOutput[i - 1] * gain4);
        }

        tankFeedback = lastOutput[n - 1] * gain4;

        const auto coefficient = modulatedAllpass1.allpassCoefficient;

        for (int i = 0; i < n; ++i)
        {
            swept1.readIndex = swept1.slotBehind (swept1Whole[i]);
            x[i] = swept1.allpass (x[i], coefficient, swept1Fraction[i]);
        }

        tank1.writeRun (x, n);
    }

    // After tankDelay1: tank diffuser 1, into tankDelay2. After tankDelay2: into tankDelay3.
    // After tankDelay3: tank diffuser 2, into tankDelay4.
    allpassRun (tankAllpass1, tankDiffuser1, afterTank1, n);
    tank2.writeRun (afterTank1, n);
    tank3.writeRun (afterTank2, n);
    allpassRun (tankAllpass2, tankDiffuser2, afterTank3, n);
    tank4.writeRun (afterTank3, n);

    //==============================================================================
    // The wet signals from the fourteen taps, in their order, then the output stage.
    float wetLeft[maxLength], wetRight[maxLength];

    const auto ringOf = [&] (LineIndex line) noexcept -> const Ring&
    {
        switch (line)
        {
            case tankDelay1Line:    return tank1;
            case tankDelay2Line:    return tank2;
            case tankDelay3Line:    return tank3;
            case tankDelay4Line:    return tank4;
            case tankDiffuser1Line: return tankAllpass1;
            default:                return tankAllpass2;
        }
    };

    for (int signal = 0; signal < 2; ++signal)
    {
        const Ring* rings[numTapsPerSignal];
        int wholeSamples[numTapsPerSignal];
        float fractions[numTapsPerSignal];

        for (int t = 0; t < numTapsPerSignal; ++t)
        {
            const auto tap = (size_t) (signal * numTapsPerSignal + t);
            rings[t] = &ringOf (tapTable[tap].line);
            wholeSamples[t] = tapPositions[tap].wholeSamples;
            fractions[t] = tapPositions[tap].fraction;
        }

        sumTaps (rings, wholeSamples, fractions, signal == 0 ? wetLeft : wetRight, n);
    }

    for (int i = 0; i < n; ++i)
    {
        wetLeft[i] = outputLevel * wetLeft[i];
        wetRight[i] = outputLevel * wetRight[i];
    }

    mixBlock (left, right, wetLeft, wetRight, n);

    preDelay.storeIndices (preDelayLine);
    diffuser1.storeIndices (inputDiffuser1);
    diffuser2.storeIndices (inputDiffuser2);
    diffuser3.storeIndices (inputDiffuser3);
    diffuser4.storeIndices (inputDiffuser4);
    tank1.storeIndices (tankDelay1);
    tank2.storeIndices (tankDelay2);
    tank3.storeIndices (tankDelay3);
    tank4.storeIndices (tankDelay4);
    tankAllpass1.storeIndices (tankDiffuser1);
    tankAllpass2.storeIndices (tankDiffuser2);
    swept1.storeIndices (modulatedAllpass1);
    swept2.storeIndices (modulatedAllpass2);
}
