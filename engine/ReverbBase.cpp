#include "engine/ReverbBase.h"

namespace tavrine
{
void ReverbBase::setDecayTime (float loopGain)
{
    decaySmoother.setTarget (loopGain);
}

void ReverbBase::setMix (float amount)
{
    // A NaN would stay in the wet and dry shares and block every later width change.
    if (std::isnan (amount))
        return;

    mix = amount;
    const auto clamped = juce::jlimit (0.0f, 1.0f, amount);
    wetPart = std::min (clamped, 0.5f);
    dryPart = std::min (1.0f - clamped, 0.5f);
    setOutputGainTargets();
}

void ReverbBase::setWidth (float newWidth)
{
    // A NaN would stay in the width and block every later mix change.
    if (std::isnan (newWidth))
        return;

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
