#pragma once

#include "engine/AudioComponent.h"

#include <atomic>
#include <cmath>
#include <limits>

//==============================================================================
/**
    A linear ramp to a target over a fixed number of samples.

    It belongs to the audio thread, or to whoever holds the reverb while it is not processing.
*/
struct LinearSmoother
{
    /** Starts a ramp from the current value to a new target. A value equal to the target, or
        NaN, changes nothing; without a ramp length the value is taken at once.
    */
    void setTarget (float value) noexcept
    {
        if (value == target || std::isnan (value))
            return;

        target = value;
        countdown = stepsToTarget;

        if (stepsToTarget >= 1)
            step = (value - current) / (float) stepsToTarget;
        else
            current = value;
    }

    /** The value for this sample. */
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
        from the value being heard.
    */
    void setRampLength (int numSteps) noexcept
    {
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
};

namespace tavrine
{
//==============================================================================
/**
    Base of the reverbs: the parameter interface the processor's bindings drive, the parameter
    ramps and the dry/wet/width law of the output stage.

    The setters may run on any number of threads at once, the audio thread included; they take
    no lock, never allocate and never wait for another thread. Each setter publishes its value
    (readable at once through the getters) and marks its setting; nothing else. The state
    processing uses (ramp targets, coefficients, delays) is derived on the audio thread only,
    once at the start of each block, from the latest published values of every marked setting:
    a value set on any thread before a block starts is heard in that whole block, with every
    part of its fan-out. setSampleRate and reset run only while the audio thread is not
    processing; setters may run meanwhile.
*/
class ReverbBase : public AudioComponent
{
public:
    ReverbBase() = default;

    using AudioComponent::process;

    virtual void setPreDelay (float milliseconds) = 0;
    virtual void setHighCut (float value) = 0;

    /** Sets the tank loop gain (not a time); it ramps there over 30 ms. NaN changes nothing. */
    virtual void setDecayTime (float loopGain);

    virtual void setDamping (float value) = 0;

    /** Dry gain 1 up to an amount of 0.5, falling to 0 at 1; the wet share rises to 0.5 at 0.5.
        NaN changes nothing.
    */
    virtual void setMix (float amount);

    virtual void setModulationDepth (double milliseconds) = 0;

    /** Sets the width (not clamped); the wet gains are derived again from it and the last mix.
        NaN changes nothing.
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
    float getMix() const noexcept { return publishedMix.load(); }
    float getWidth() const noexcept { return publishedWidth.load(); }

    //==============================================================================
    static constexpr int numModulationDestinations = 7;

    int modulationDestinations[numModulationDestinations] { -1, -1, -1, -1, -1, -1, -1 };
    const float* const* modulationBuffers = nullptr;

    LinearSmoother preDelaySmoother;
    LinearSmoother decaySmoother;
    LinearSmoother dampingSmoother;
    LinearSmoother widthSmoother;
    LinearSmoother drySmoother;
    LinearSmoother directWetSmoother;
    LinearSmoother crossWetSmoother;

    /** Hz; takes effect at the next setSampleRate. */
    std::atomic<float> lfoRate { 0.0f };

    /** The depth last passed to setModulationDepth: ms of LFO delay excursion added to
        baseExcursion (0 until then).
    */
    std::atomic<double> modulationDepth { 0.0 };

    double baseExcursion = 0.0;

protected:
    /** The ramps' 30 ms lengths for the current sample rate; ends every ramp at its target. */
    void setRampLengths() noexcept;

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

    /** Setters, after storing their new values: marks the settings for the next block. Never waits. */
    void publish (juce::uint32 settings) noexcept
    {
        // Released after the value's store: the block that takes the mark reads the value.
        unappliedSettings.fetch_or (settings, std::memory_order_release);
    }

    /** Audio thread, at the start of a block (or while it is not processing): derives the
        state of every setting marked since the last time, in one pass.
    */
    void applyPublishedSettings() noexcept
    {
        // The plain load keeps the common case (nothing marked) free of a locked instruction.
        if (unappliedSettings.load (std::memory_order_relaxed) != 0)
            applySettings (unappliedSettings.exchange (0, std::memory_order_acquire));
    }

    /** Derives what processing uses for the given settings from their latest published values. */
    virtual void applySettings (juce::uint32 settings);

    /** The mix law and the width; NaN stands for a value never set (the starting halves and
        width 0.5). The gains move only once either has been set.
    */
    void applyMixAndWidth (float amount, float newWidth) noexcept;

    /** The values last passed to the setters, in the setters' own units, NaN until then. */
    std::atomic<float> publishedPreDelay { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedHighCut { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedDecay { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedDamping { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedMix { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> publishedWidth { std::numeric_limits<float>::quiet_NaN() };

private:
    std::atomic<juce::uint32> unappliedSettings { 0 };
};
} // namespace tavrine
