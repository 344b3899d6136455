#pragma once

// Tests that wait for a timer or an asynchronous update run the message loop until what they
// wait for has happened, with a deadline of seconds: a loaded machine may take far longer than
// the timer's period, and a fixed wait would then fail a correct build.

#include <juce_events/juce_events.h>
#include <functional>

namespace orvtest
{
/** Runs the message loop in short slices until condition() holds or the deadline passes.
    Returns the condition's last value, so a test can assert on it. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int deadlineMilliseconds = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
} // namespace orvtest
