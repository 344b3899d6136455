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
    // A published NaN stands for a mix never set: the block would fall back to the starting
    // shares instead of keeping the last mix.
    if (std::isnan (amount))
        return;

    publishedMix.store (amount);
    publish (mixSetting);
}

void ReverbBase::setWidth (float newWidth)
{
    // As in setMix: the block would fall back to the starting width.
    if (std::isnan (newWidth))
        return;

    publishedWidth.store (newWidth);
    publish (widthSetting);
}

void ReverbBase::applySettings (juce::uint32 settings)
{
    if ((settings & decaySetting) != 0)
        decaySmoother.setTarget (publishedDecay.load());

    if ((settings & (mixSetting | widthSetting)) != 0)
        applyMixAndWidth (publishedMix.load(), publishedWidth.load());
}

void ReverbBase::applyMixAndWidth (float amount, float newWidth) noexcept
{
    if (std::isnan (amount) && std::isnan (newWidth))
        return;

    const auto clamped = std::isnan (amount) ? 0.5f : juce::jlimit (0.0f, 1.0f, amount);
    const auto wet = std::min (clamped, 0.5f);
    const auto dry = std::min (1.0f - clamped, 0.5f);
    const auto w = std::isnan (newWidth) ? 0.5f : newWidth;

    widthSmoother.setTarget (newWidth);
    drySmoother.setTarget (2.0f * dry);
    directWetSmoother.setTarget ((1.0f + w) * wet);
    crossWetSmoother.setTarget ((1.0f - w) * wet);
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
