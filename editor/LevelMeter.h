#pragma once

#include "framework/SharedTimer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>

namespace tavrine
{
/**
    Carries two levels per sample from the audio thread to the message thread, without
    locks and without allocation on the audio thread.

    The audio thread pushes one pair of values per sample; they are gathered in frames of
    256 samples. A finished frame is handed over through one atomic flag when the next
    sample arrives, and only while the previous hand-over has been consumed: otherwise the
    frame is dropped. A 24 Hz timer on the message thread takes each published frame's
    peak per channel, smooths it (instant attack, 20 ms release) and calls the listeners.
*/
class LevelMeter : public SharedTimer
{
public:
    //==============================================================================
    /** Receives the smoothed levels on the message thread, channel 0 then channel 1. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Linear peak levels (or decibels, when a follower is set to them). */
        virtual void updateLevelMetersUI (float channel0, float channel1) = 0;

        /** Unsmoothed RMS levels of the frame, sent only while RMS is enabled. */
        virtual void updateLevelMetersUIRMS (float channel0, float channel1) = 0;
    };

    //==============================================================================
    /** Peak follower per channel, stepped once per timer tick. */
    struct LevelFollower
    {
        /** Takes one new peak: a rise through the attack coefficient, anything else
            (equality included) through the release coefficient. */
        void process (double peak) noexcept;

        /** The level as sent to the listeners. */
        double output() const noexcept;

        /** exp (k / (seconds * updateRate)); a time of 0 gives 0, an instant step. */
        static double coefficientFor (double seconds, double updateRate) noexcept;

        double updateRate = 24.0;
        double attackCoefficient = coefficientFor (0.0, 24.0);
        double releaseCoefficient = coefficientFor (0.020, 24.0);
        double level = 0.0;
        bool inDecibels = false;
    };

    //==============================================================================
    /** Sizes and clears both frames and starts the 24 Hz timer. */
    explicit LevelMeter (const juce::String& meterName);

    ~LevelMeter() override;

    /** Audio thread, once per sample; stores the absolute values. */
    void pushSample (float channel0, float channel1) noexcept
    {
        if (writeIndex == frameLength)
        {
            if (! frameReady.load())
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    juce::FloatVectorOperations::copy (readFrame.getWritePointer (channel),
                                                       writeFrame.getReadPointer (channel),
                                                       frameLength);

                frameReady.exchange (true);
            }

            writeIndex = 0;
        }

        writeFrame.setSample (0, writeIndex, std::abs (channel0));
        writeFrame.setSample (1, writeIndex, std::abs (channel1));
        ++writeIndex;
    }

    /** Message thread: consumes a published frame, if any, and calls the listeners. */
    void timerCallback() override;

    /** Appends a listener unless it is already registered. */
    void addListener (Listener* listener);

    /** Removes the first registration of a listener; a listener may remove itself from
        inside its callback. */
    void removeListener (Listener* listener);

    const juce::String& getName() const noexcept { return name; }

    /** Send the smoothed peak levels (on by default). */
    bool peakEnabled = true;

    /** Send the frames' RMS levels too (off by default). */
    bool rmsEnabled = false;

    LevelFollower followers[2];

private:
    //==============================================================================
    static constexpr int numChannels = 2;

    const juce::String name;
    const int updateRateHz = 24;
    const int frameLength = 256;

    // Called last-registered first; removals during a call shift the iteration safely.
    juce::ListenerList<Listener> listeners;

    juce::AudioBuffer<float> readFrame;
    juce::AudioBuffer<float> writeFrame;
    int writeIndex = 0;
    std::atomic<bool> frameReady { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace tavrine
