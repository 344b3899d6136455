#include "editor/LevelMeter.h"

namespace tavrine
{
namespace
{
// Scales a time constant so that the follower covers the same ground per tick whatever
// the tick rate.
constexpr double timeConstantScale = -0.9996723408132061;
} // namespace

//==============================================================================
double LevelMeter::LevelFollower::coefficientFor (double seconds, double rate) noexcept
{
    // A zero time is an instant step: the limit exp (-infinity).
    if (seconds <= 0.0)
        return 0.0;

    return std::exp (timeConstantScale / (seconds * rate));
}

void LevelMeter::LevelFollower::process (double peak) noexcept
{
    const auto coefficient = peak > level ? attackCoefficient : releaseCoefficient;
    level = (level - peak) * coefficient + peak;
}

double LevelMeter::LevelFollower::output() const noexcept
{
    if (! inDecibels)
        return level;

    return level > 0.0 ? 20.0 * std::log10 (level) : -96.0;
}

//==============================================================================
LevelMeter::LevelMeter (const juce::String& meterName)
    : name (meterName),
      readFrame (numChannels, frameLength),
      writeFrame (numChannels, frameLength)
{
    readFrame.clear();
    writeFrame.clear();
    frameReady.exchange (false);
    startTimerHz (updateRateHz);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::timerCallback()
{
    if (! frameReady.load())
        return;

    if (peakEnabled)
    {
        float levels[numChannels];

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& follower = followers[channel];
            const auto peak = readFrame.getMagnitude (channel, 0, frameLength);

            // The dry path keeps a non-finite input sample; in the follower it would stay NaN
            // for good, so such a frame leaves the level where it was.
            if (std::isfinite (peak))
                follower.process (peak);

            levels[channel] = (float) follower.output();
        }

        listeners.call ([&levels] (Listener& l) { l.updateLevelMetersUI (levels[0], levels[1]); });
    }

    if (rmsEnabled)
    {
        const auto rms0 = readFrame.getRMSLevel (0, 0, frameLength);
        const auto rms1 = readFrame.getRMSLevel (1, 0, frameLength);
        listeners.call ([rms0, rms1] (Listener& l) { l.updateLevelMetersUIRMS (rms0, rms1); });
    }

    // Only now may the audio thread overwrite readFrame.
    frameReady.exchange (false);
}

void LevelMeter::addListener (Listener* listener)
{
    listeners.add (listener);
}

void LevelMeter::removeListener (Listener* listener)
{
    listeners.remove (listener);
}
} // namespace tavrine
