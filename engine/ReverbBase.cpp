#include "engine/ReverbBase.h"

namespace tavrine
{
void ReverbBase::setDecayTime (float loopGain)
{
    decaySmoother.setTarget (loopGain);
}

void ReverbBase::setMix (float amount)
{
    mix = amount;
    const auto clamped = juce::jlimit (0.0f, 1.0f, amount);
    wetPart = std::min (clamped, 0.5f);
    dryPart = std::min (1.0f - clamped, 0.5f);
    setOutputGainTargets();
}

void ReverbBase::setWidth (float newWidth)
{
    width = newWidth;
    widthSmoother.setTarget (newWidth);
    setOutputGainTargets();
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

void ReverbBase::setOutputGainTargets() noexcept
{
    drySmoother.setTarget (2.0f * dryPart);
    directWetSmoother.setTarget ((1.0f + width) * wetPart);
    crossWetSmoother.setTarget ((1.0f - width) * wetPart);
}
} // namespace tavrine
