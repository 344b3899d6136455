/*
 * Sets up every delay and allpass line once, from a table of lengths given as sample counts at
 * 88.2 kHz, then renders audio one sample at a time. Each sample is averaged to mono, pre-delayed,
 * low-passed and sent through four input allpasses. It is then added to the scaled previous loop
 * output and taken once around a single loop of swept allpasses, delays, damping low-passes and a
 * high-pass, whose output is kept for the next sample. Two outputs summed from fixed taps on the
 * loop lines are blended with the dry input by three ramped gains, and a fourth ramp drives the
 * loop gain. Setters change only ramp targets or held settings, which the next processed sample
 * picks up.
 */
#pragma once

// A literal, sample-by-sample rendering of one plate, typed independently of the engine's
// optimised loop: every line sized, set and read as the algorithm states, each step in its
// stated order and precision, built from the delay, allpass and LFO primitives.

#include "engine/InterpolatedDelay.h"
#include "engine/Oscillator.h"
#include "engine/ReverbBase.h"

#include <algorithm>

namespace orv::test
{
class PlateModel
{
public:
    // Durations are in milliseconds and lfoRate is in Hz; dampingCoefficient is the value both
    // damping low-passes use as it stands.
    struct Settings
    {
        double sampleRate = 44100.0;
        float preDelayMs = 0.0f;
        // A lowPass coefficient: 0 passes the input straight through, and values near 1 make the
        // state follow the input only slowly.
        float inputCoefficient = 0.99f;
        float dampingCoefficient = 0.64f;
        float loopGain = 0.0f;
        float mix = 1.0f;
        float width = 1.0f;
        double depthMs = 0.0;
        float lfoRate = 0.8f;
        float outputLevel = 0.6f;
    };

    explicit PlateModel (const Settings& s) : settings (s)
    {
        const auto rate = s.sampleRate;
        const auto depth = s.depthMs;

        // Holds each line by reference so one loop can configure members of both line types; swept
        // marks the two allpasses the LFO lengthens.
        struct Line
        {
            tavrine::InterpolatedDelay& line;
            int count;
            float coefficient;
            bool swept;
        };

        // The plain delays carry a coefficient of 0 that is never applied, since only allpass
        // lines pass the cast below.
        const Line table[] { { d1, 6241, 0.0f, false }, { d2, 4641, 0.0f, false }, { d3, 6590, 0.0f, false },
                             { d4, 5505, 0.0f, false }, { in1, 210, 0.9f, false }, { in2, 158, 0.9f, false },
                             { in3, 561, 0.625f, false }, { in4, 410, 0.625f, false }, { tank1, 3931, 0.5f, false },
                             { tank2, 2664, 0.5f, false }, { mod1, 1343, 0.7f, true }, { mod2, 995, 0.75f, true } };

        for (const auto& entry : table)
        {
            // A sample count at 88.2 kHz becomes milliseconds: 6241 gives about 70.76 ms, which is
            // 3120.5 samples at 44.1 kHz.
            const auto lengthMs = entry.count / 88.2;
            entry.line.setSampleRate (rate);
            // Swept lines get 30 ms of room beyond their base length plus the depth known now;
            // setDepth resizes nothing, so this is all the room the sweep gets.
            entry.line.setMaximumDelay (entry.swept ? lengthMs + 30.0 + depth : lengthMs);
            // The swept lines' starting delay is overwritten by process on every sample.
            entry.line.setDelay (entry.swept ? lengthMs + depth : lengthMs);
            entry.line.clear();

            if (auto* allpass = dynamic_cast<tavrine::AllpassFilterDelay*> (&entry.line))
                allpass->allpassCoefficient = entry.coefficient;
        }

        preDelay.setSampleRate (rate);
        // Half a second of samples plus 10, for example 22060 at 44.1 kHz.
        preDelay.setBufferSize ((int) (0.5 * rate) + 10);
        preDelay.setDelay (s.preDelayMs);
        preDelay.clear();

        lfo.setSampleRate (rate);
        lfo.frequency = (double) s.lfoRate;
        // Recomputes the increment from the frequency just set, so the order of these two lines
        // matters.
        lfo.updateIncrement();

        // All four ramps last 30 ms rounded down, which is 1323 samples at 44.1 kHz.
        const auto steps = (int) std::floor (0.03 * rate);

        for (auto* smoother : { &loop, &dry, &direct, &cross })
            smoother->setRampLength (steps);

        setLoopGain (s.loopGain);
        setMixAndWidth (s.mix, s.width);
    }

    // What the plate's setters do, with the ramps started at once.
    void setLoopGain (float gain)
    {
        loop.setTarget (gain);
    }

    // Mix is clamped to 0..1. Below 0.5 only the wet part grows, and above it only the dry part
    // shrinks, with the dry gain doubled so that it stays at 1 up to the middle. At mix 0.3 and
    // width 1 the gains are dry 1.0, direct 0.6 and cross 0; width itself is not clamped.
    void setMixAndWidth (float mix, float width)
    {
        const auto c = std::clamp (mix, 0.0f, 1.0f);
        const auto wetPart = std::min (c, 0.5f);
        const auto dryPart = std::min (1.0f - c, 0.5f);

        for (auto [smoother, value] : { std::pair { &dry, 2.0f * dryPart }, std::pair { &direct, (1.0f + width) * wetPart },
                                        std::pair { &cross, (1.0f - width) * wetPart } })
            smoother->setTarget (value);
    }

    // These three change only held settings, which process reads afresh on each sample.
    void setInputCoefficient (float c) { settings.inputCoefficient = c; }
    void setDampingCoefficient (float c) { settings.dampingCoefficient = c; }
    void setDepth (double ms) { settings.depthMs = ms; }
    // Unlike the other settings, the pre-delay goes straight to its line.
    void setPreDelay (float ms) { preDelay.setDelay (ms); }

    void process (float* left, float* right, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Opposite channels cancel here, so a signal whose right channel is minus its left
            // feeds the loop nothing.
            auto x = (left[i] + right[i]) * 0.5f;
            // Every ramp advances exactly once per sample, before its value is used.
            const auto loopGain = loop.next();
            x = preDelay.process (x);
            x = lowPass (x, settings.inputCoefficient, inputState);
            x = in1.process (x);
            x = in2.process (x);
            x = in3.process (x);
            x = in4.process (x);

            const auto m = lfo.process();
            // The depth is rounded to float before being widened again, and the negative half of
            // the LFO is clamped to 0, so the swept lines are only ever lengthened. At depth 0 and
            // an LFO peak of 1, the extra length is 24 / 88.2 ms, which is 12 samples at 44.1 kHz.
            const auto e = std::max (0.0f, (float) (((double) (float) settings.depthMs + 24.0 / 88.2) * (double) m));
            // Both swept delays take this sample's excursion before either one is processed.
            mod1.setDelay (1343 / 88.2 + e);
            mod2.setDelay (995 / 88.2 + e);

            // feedback holds the loop output from the previous sample, or 0 on the first sample.
            auto t = x + loopGain * feedback;
            t = mod1.process (t);
            t = d1.process (t);
            t = lowPass (t, settings.dampingCoefficient, damping1State);
            // A high-pass formed as the signal minus its own low-passed copy.
            t = t - lowPass (t, 0.96f, highPassState);
            t = tank1.process (t);
            t = d2.process (t);
            t = mod2.process (t);
            t = d3.process (t);
            t = lowPass (t, settings.dampingCoefficient, damping2State);
            t = tank2.process (t);
            t = d4.process (t);
            feedback = t;

            // Taps are read after this sample's writes. Each output sums seven taps with fixed
            // signs, and the two sums draw on mirrored sets of lines.
            const auto yA = settings.outputLevel * (tap (d1, 394) + tap (d1, 4401) + tap (d2, 2954) - tap (d4, 1578)
                                                    - tap (d3, 2945) - tap (tank1, 2831) - tap (tank2, 277));
            const auto yB = settings.outputLevel * (tap (d3, 5368) + tap (d3, 522) + tap (d4, 3956) - tap (d2, 179)
                                                    - tap (d1, 3124) - tap (tank2, 1817) - tap (tank1, 496));

            const auto d = dry.next();
            const auto a = direct.next();
            const auto b = cross.next();
            const auto l = left[i];
            const auto r = right[i];
            // Each channel takes its own sum through the direct gain and the other sum through the
            // cross gain, so at width 1 the cross term is 0.
            left[i] = l * d + a * yA + b * yB;
            right[i] = r * d + a * yB + b * yA;
        }
    }

private:
    // Computes (1 - c) * x + c * state and keeps the result as the new state; with c 0.5, state 0
    // and input 1 the output is 0.5.
    static float lowPass (float x, float coefficient, float& state)
    {
        state = x + coefficient * (state - x);
        return state;
    }

    // Reads a tap that lies count samples at 88.2 kHz back from the write index; the position is
    // computed in double and rounded to float once. At 44.1 kHz a count of 4401 gives 2200.5, so k
    // is 2200 and the result lies halfway between index idx and idx - 1, one sample further back.
    float tap (const tavrine::InterpolatedDelay& line, int count) const
    {
        const auto p = (float) ((count / 88.2) * settings.sampleRate / 1000.0);
        const auto k = (int) p;
        const auto f = p - (float) k;
        auto idx = line.writeIndex - k;

        // A negative index wraps once to the end of the buffer.
        if (idx < 0)
            idx += line.bufferSize;

        // At index 0 the neighbour is the buffer's last element.
        const auto previous = (idx <= 0 ? line.bufferSize : idx) - 1;
        return line.buffer[idx] + (line.buffer[previous] - line.buffer[idx]) * f;
    }

    // A copy of the constructor's settings; the input, damping and depth setters write here.
    Settings settings;
    tavrine::InterpolatedDelay preDelay, d1, d2, d3, d4;
    tavrine::AllpassFilterDelay in1, in2, in3, in4, tank1, tank2, mod1, mod2;
    tavrine::SineLFO lfo;
    LinearSmoother loop, dry, direct, cross;
    // Filter states and feedback start at 0 and persist across process calls.
    float inputState = 0.0f, damping1State = 0.0f, damping2State = 0.0f, highPassState = 0.0f, feedback = 0.0f;
};
} // namespace orv::test
