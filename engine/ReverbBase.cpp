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
    // A NaN would stay in the wet and dry shares and block every later width change; the
    // setting is still applied, from the last real value, for what a subclass derives besides.
    if (! std::isnan (amount))
        publishedMix.store (amount);

    publish (mixSetting);
}

void ReverbBase::setWidth (float newWidth)
{
    // As in setMix: a NaN would block every later mix change.
    if (! std::isnan (newWidth))
        publishedWidth.store (newWidth);

    publish (widthSetting);
}

void ReverbBase::publish (juce::uint32 settings) noexcept
{
    unappliedSettings.fetch_or (settings);

    // A thread that finds another applying leaves its settings to it: the other one looks for
    // unapplied settings again after letting go, so none is left behind.
    while (unappliedSettings.load() != 0 && ! applyingSettings.exchange (true))
    {
        for (auto marked = unappliedSettings.exchange (0); marked != 0; marked = unappliedSettings.exchange (0))
            applySettings (marked);

        applyingSettings.store (false);
    }
}

void ReverbBase::applySettings (juce::uint32 settings)
{
    if ((settings & decaySetting) != 0)
        decaySmoother.setTarget (publishedDecay.load());

    if ((settings & mixSetting) != 0)
    {
        if (const auto amount = publishedMix.load(); ! std::isnan (amount))
        {
            mix = amount;
            const auto clamped = juce::jlimit (0.0f, 1.0f, amount);
            wetPart = std::min (clamped, 0.5f);
            dryPart = std::min (1.0f - clamped, 0.5f);
            setOutputGainTargets();
        }
    }

    if ((settings & widthSetting) != 0)
    {
        if (const auto newWidth = publishedWidth.load(); ! std::isnan (newWidth))
        {
            width = newWidth;
            widthSmoother.setTarget (newWidth);
            setOutputGainTargets();
        }
    }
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
