#pragma once

#include "engine/AudioComponent.h"
#include "engine/PendingValue.h"

#include <atomic>
#include <cmath>
#include <limits>

//==============================================================================
/**
    A linear ramp to a target over a fixed number of samples.

    setTarget may run on one control thread at a time while the audio thread calls next(): it
    only records the request, and the audio thread starts the ramp with applyPendingTarget() at
    the start of its next block. Called between blocks, this gives exactly the ramp that starting
    it at once would give.
*/
struct LinearSmoother
{
    /** Starts a ramp from the current value to a new target at the next applyPendingTarget().
        A value equal to the last target, or NaN, changes nothing.
    */
    void setTarget (float value) noexcept
    {
        if (value == requestedTarget || std::isnan (value))
            return;

        requestedTarget = value;
        pendingTarget.post (value);
    }

    /** Audio side: starts the ramp that setTarget asked for, if any. */
    void applyPendingTarget() noexcept
    {
        float value;

        if (! pendingTarget.take (value))
            return;

        target = value;
        countdown = stepsToTarget;

        if (stepsToTarget >= 1)
            step = (value - current) / (float) stepsToTarget;
        else
            current = value;
    }

    /** Audio side: the value for this sample. */
    float next() noexcept
    {
        if (countdown > 0)
        {
            --countdown;
            current += step;
            return current;
        }

        return target;
    }

    /** Sets the ramp length and ends any ramp at its target, so that the next change starts
        from the value being heard. Only while the audio thread is not processing.
    */
    void setRampLength (int numSteps) noexcept
    {
        applyPendingTarget();
        stepsToTarget = numSteps;
        countdown = 0;
        current = target;
    }

    //==============================================================================
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int countdown = 0;
    int stepsToTarget = 0;

    /** The last target asked for: the control thread's own copy, compared by setTarget. */
    float requestedTarget = 0.0f;
    tavrine::PendingValue<float> pendingTarget;
};

namespace tavrine
{
//==============================================================================
/**
    Base of the reverbs: the parameter interface the processor's bindings drive, the parameter
    ramps and the dry/wet/width law of the output stage.

    The setters may run on any number of threads at once while the audio thread processes; they
    take no lock and never allocate, and what they set takes effect at the next block. Each
    setter publishes its value; whichever setter finds no other one applying derives the
    reverb's state from the latest published values, and a setter that finds one applying leaves
    its value to it, so the state ends as the last calls ask whatever the interleaving.
    setSampleRate and reset run only while the audio thread is not processing.
*/
class ReverbBase : public AudioComponent
{
public:
    ReverbBase() = default;

    using AudioComponent::process;

    virtual void setPreDelay (float milliseconds) = 0;
    virtual void setHighCut (float value) = 0;

    /** Sets the tank loop gain (not a time); it ramps there over 30 ms. */
    virtual void setDecayTime (float loopGain);

    virtual void setDamping (float value) = 0;

    /** Dry gain 1 up to an amount of 0.5, falling to 0 at 1; the wet share rises to 0.5 at 0.5.
        NaN leaves the mix as it was.
    */
    virtual void setMix (float amount);

    virtual void setModulationDepth (double milliseconds) = 0;

    /** Sets the width (not clamped) and derives the wet gains again from the last mix.
        NaN leaves the width as it was.
    */
    virtual void setWidth (float newWidth);

    virtual void loadImpulseResponse (const juce::File& file, bool, unsigned long);

    /** Clears the reverb's audio state. */
    virtual void reset() = 0;

    /** The values last passed to these setters, in their own units; NaN before the first call. */
    float getPreDelay() const noexcept { return publishedPreDelay.load(); }
    float getHighCut() const noexcept { return publishedHighCut.load(); }
    float getDecayTime() const noexcept { return publishedDecay.load(); }
    float getDamping() const noexcept { return publishedDamping.load(); }

    //==============================================================================
    static constexpr int numModulationDestinations = 7;

    int modulationDestinations[numModulationDestinations] { -1, -1, -1, -1, -1, -1, -1 };
    float mix = 0.0f;
    const float* const* modulationBuffers = nullptr;

    LinearSmoother preDelaySmoother;
    LinearSmoother decaySmoother;
    LinearSmoother dampingSmoother;
    LinearSmoother widthSmoother;
    LinearSmoother drySmoother;
    LinearSmoother directWetSmoother;
    LinearSmoother crossWetSmoother;

    float width = 0.5f;
    float wetPart = 0.5f;
    float dryPart = 0.5f;

    /** Hz; takes effect at the next setSampleRate. */
    std::atomic<float> lfoRate { 0.0f };

    /** ms of LFO delay excursion added to baseExcursion. */
    std::atomic<double> modulationDepth { 0.0 };

    double baseExcursion = 0.0;

protected:
    /** The ramps' 30 ms lengths for the current sample rate; ends every ramp at its target. */
    void setRampLengths() noexcept;

    /** Audio side: starts the output-gain ramps the setters asked for. */
    void applyPendingOutputGains() noexcept
    {
        drySmoother.applyPendingTarget();
        directWetSmoother.applyPendingTarget();
        crossWetSmoother.applyPendingTarget();
    }

    /** Mixes one frame in place: the dry input with the wet pair, each channel's own wet signal
        with the direct gain and the other's with the cross gain.
    */
    void mixFrame (float& left, float& right, float wetLeft, float wetRight) noexcept
    {
        const auto dry = drySmoother.next();
        const auto direct = directWetSmoother.next();
        const auto cross = crossWetSmoother.next();
        const auto dryLeft = left;
        const auto dryRight = right;

        left = dryLeft * dry + direct * wetLeft + cross * wetRight;
        right = dryRight * dry + direct * wetRight + cross * wetLeft;
    }

    /** mixFrame over a block; while no gain is ramping, every gain is its target throughout. */
    void mixBlock (float* left, float* right, const float* wetLeft, const float* wetRight, int numSamples) noexcept
    {
        if (drySmoother.countdown > 0 || directWetSmoother.countdown > 0 || crossWetSmoother.countdown > 0)
        {
            for (int i = 0; i < numSamples; ++i)
                mixFrame (left[i], right[i], wetLeft[i], wetRight[i]);

            return;
        }

        const auto dry = drySmoother.target;
        const auto direct = directWetSmoother.target;
        const auto cross = crossWetSmoother.target;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto dryLeft = left[i];
            const auto dryRight = right[i];
            left[i] = dryLeft * dry + direct * wetLeft[i] + cross * wetRight[i];
            right[i] = dryRight * dry + direct * wetRight[i] + cross * wetLeft[i];
        }
    }

    /** One bit per setting in publish() and applySettings(); subclasses number theirs from
        firstSubclassSetting.
    */
    enum Setting : juce::uint32
    {
        preDelaySetting = 1 << 0,
        highCutSetting = 1 << 1,
        decaySetting = 1 << 2,
        dampingSetting = 1 << 3,
        mixSetting = 1 << 4,
        widthSetting = 1 << 5,
        modulationSetting = 1 << 6,
        firstSubclassSetting = 1 << 7
    };

    /** Marks settings whose new values have been stored and applies every marked setting,
        unless another thread is applying: that one then applies them before it lets go.
        Never waits.
    */
    void publish (juce::uint32 settings) noexcept;

    /** Derives the state of the given settings from their latest published values. Runs on
        one thread at a time, each run seeing what the run before it wrote.
    */
    virtual void applySettings (juce::uint32 settings);

    /** The values last passed to the setters, in the setters' own units, NaN until then. */
    std::atomic<float> publishedPreDelay { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedHighCut { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedDecay { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedDamping { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedMix { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedWidth { std::numeric_limits<float>::quiet_NaN() };

private:
    void setOutputGainTargets() noexcept;

    std::atomic<juce::uint32> unappliedSettings { 0 };
    std::atomic<bool> applyingSettings { false };
};
} // namespace tavrine
