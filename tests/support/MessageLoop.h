#pragma once

// Tests that wait for a timer or an asynchronous update run the message loop until what they
// wait for has happened, with a deadline of seconds: a loaded machine may take far longer than
// the timer's period, and a fixed wait would then fail a correct build.

#include <juce_events/juce_events.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace orvtest
{
/** Runs the message loop in short slices until condition() holds or the deadline passes.
    Returns the condition's last value, so a test can assert on it. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int deadlineMilliseconds = 10000)
{
    // Elapsed time, not an end time: the millisecond counter wraps.
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) deadlineMilliseconds)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Waits without running the message loop (on a host's thread, or on the message thread kept
    from dispatching on purpose) until condition() holds or the deadline passes. Returns the
    condition's last value, so a test can assert on it. */
inline bool waitUntil (const std::function<bool()>& condition, int deadlineMilliseconds = 10000)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) deadlineMilliseconds)
            return condition();

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

/** Runs the message loop until every message posted before the call has been delivered (a
    posted click, an async update): the queue is first in, first out, so a marker posted now
    arrives after them. Timers are not messages of this kind; wait for what their callback does.
*/
inline bool runPostedMessages (int deadlineMilliseconds = 10000)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return runMessageLoopUntil ([&] { return delivered->load(); }, deadlineMilliseconds);
}
} // namespace orvtest
