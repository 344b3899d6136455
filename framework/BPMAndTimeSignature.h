#pragma once

#include "framework/SharedTimer.h"

#include <juce_events/juce_events.h>

namespace tavrine
{
/**
    Holds a tempo and a time signature and tells its listeners, on the message thread, when
    `changed` was set since the last look (checked every 250 ms).
*/
class BPMAndTimeSignature : private SharedTimer
{
public:
    /** Told the tempo and the two time-signature figures, the second figure first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void tempoChanged (double bpm, int second, int first) = 0;
    };

    BPMAndTimeSignature();
    ~BPMAndTimeSignature() override;

    /** Stops looking for changes for good; the owner calls it, on any thread, before its
        listeners go. */
    void stopChecking() noexcept;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::ListenerList<Listener> listeners;
    double bpm = 120.0;
    double bpmReciprocal = 1.0 / 120.0;
    int timeSignatureFirst = 4;
    int timeSignatureSecond = 4;
    bool changed = false;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BPMAndTimeSignature)
};
} // namespace tavrine
