#include "engine/ReverbBase.h"

namespace tavrine
{
void ReverbBase::setDecayTime (float loopGain)
{
    if (std::isnan (loopGain))
        return;

    publishedDecay.store (loopGain);
    publish (decaySetting);
}

void ReverbBase::setMix (float amount)
{
    // A NaN would stay in the wet and dry shares and block every later width change.
    if (std::isnan (amount))
        return;

    publishedMix.store (amount);
    publish (mixSetting);
}

void ReverbBase::setWidth (float newWidth)
{
    // As in setMix: a NaN would block every later mix change.
    if (std::isnan (newWidth))
        return;

    publishedWidth.store (newWidth);
    publish (widthSetting);
}

void ReverbBase::publish (juce::uint32 settings) noexcept
{
    // Released after the value's store: the block that takes the mark reads the value.
    unappliedSettings.fetch_or (settings, std::memory_order_release);
    applySettings (settings, Side::requested);
}

void ReverbBase::applySettings (juce::uint32 settings, Side side)
{
    if ((settings & decaySetting) != 0)
        applyDecay (publishedDecay.load(), side);

    if ((settings & (mixSetting | widthSetting)) != 0)
        applyMixAndWidth (publishedMix.load(), publishedWidth.load(), side);
}

void ReverbBase::setTarget (LinearSmoother& smoother, float value, Side side) noexcept
{
    if (std::isnan (value))
        return;

    if (side == Side::processing)
        smoother.setTarget (value);
    else
        smoother.requestedTarget.store (value, std::memory_order_relaxed);
}

void ReverbBase::applyDecay (float loopGain, Side side) noexcept
{
    setTarget (decaySmoother, loopGain, side);
}

void ReverbBase::applyMixAndWidth (float amount, float newWidth, Side side) noexcept
{
    if (std::isnan (amount) && std::isnan (newWidth))
        return;

    const auto clamped = std::isnan (amount) ? 0.5f : juce::jlimit (0.0f, 1.0f, amount);
    const auto wet = std::min (clamped, 0.5f);
    const auto dry = std::min (1.0f - clamped, 0.5f);
    const auto w = std::isnan (newWidth) ? 0.5f : newWidth;

    if (side == Side::requested)
    {
        if (! std::isnan (amount))
            mix.store (amount, std::memory_order_relaxed);

        width.store (w, std::memory_order_relaxed);
        wetPart.store (wet, std::memory_order_relaxed);
        dryPart.store (dry, std::memory_order_relaxed);
    }

    setTarget (widthSmoother, newWidth, side);
    setTarget (drySmoother, 2.0f * dry, side);
    setTarget (directWetSmoother, (1.0f + w) * wet, side);
    setTarget (crossWetSmoother, (1.0f - w) * wet, side);
}

void ReverbBase::loadImpulseResponse (const juce::File&, bool, unsigned long)
{
}

void ReverbBase::setRampLengths() noexcept
{
    const auto numSteps = (int) std::floor (0.03 * sampleRate);

    for (auto* smoother : { &preDelaySmoother, &decaySmoother, &dampingSmoother,
                            &drySmoother, &directWetSmoother, &crossWetSmoother })
        smoother->setRampLength (numSteps);
}
} // namespace tavrine
