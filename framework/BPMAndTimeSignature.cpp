#include "framework/BPMAndTimeSignature.h"

namespace tavrine
{
BPMAndTimeSignature::BPMAndTimeSignature()
{
    startTimer (250);
}

BPMAndTimeSignature::~BPMAndTimeSignature()
{
    stopTimer();
}

void BPMAndTimeSignature::stopChecking() noexcept
{
    stopTimer();
}

void BPMAndTimeSignature::addListener (Listener* listener)
{
    listeners.add (listener);
}

void BPMAndTimeSignature::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void BPMAndTimeSignature::timerCallback()
{
    if (! changed)
        return;

    // juce::ListenerList calls from the last to the first and copes with a listener removing itself.
    listeners.call ([this] (Listener& l) { l.tempoChanged (bpm, timeSignatureSecond, timeSignatureFirst); });
    changed = false;
}
} // namespace tavrine
