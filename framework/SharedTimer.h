#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace tavrine
{
//==============================================================================
/**
    A timer whose callback runs on the message thread and that may be stopped and deleted on
    any thread: hosts free plug-ins on threads of their own.

    JUCE's timer thread calls a juce::Timer without holding a lock, so one deleted off the
    message thread may be called after it is gone, and making sure it is not means waiting for
    the message loop, which a host's UI thread may not be running. A SharedTimer is never handed
    to JUCE: one driver per interval, which lives as long as the program, calls the SharedTimers
    registered with it, and only while they are.

    stopTimer () takes the timer out, then waits for nothing but its own callback, when that is
    running on another thread at that moment; it never waits for the message loop, and on the
    thread running the callback (the callback, or what it calls, stopping or deleting the timer)
    it does not wait at all.

    As with juce::Timer, a derived class stops the timer in its own destructor, before its
    members go; the base destructor only makes sure.
*/
class SharedTimer
{
public:
    SharedTimer() noexcept = default;
    virtual ~SharedTimer();

    /** Called on the message thread every interval while the timer runs. */
    virtual void timerCallback() = 0;

    /** Starts calling timerCallback () every intervalMilliseconds (at least 1), or, when the timer
        runs, starts counting the new interval afresh. Needs JUCE's message manager. */
    void startTimer (int intervalMilliseconds);

    /** startTimer () with the interval of that rate in whole milliseconds; 0 or less stops. */
    void startTimerHz (int timesPerSecond);

    /** Stops the timer; callable on any thread. Once it returns, the callback is not running on
        another thread and will not be called again. */
    void stopTimer() noexcept;

    bool isTimerRunning() const noexcept;

    /** True while stopTimer () on another thread waits for the callback that is running now: a
        callback that takes long may end early when it sees it. */
    bool isBeingStopped() const noexcept;

    /** The interval in milliseconds, 0 when stopped. */
    int getTimerInterval() const noexcept;

private:
    class Driver;

    // The interval is read without the registry's lock; the rest belongs to the lock.
    std::atomic<int> interval { 0 };
    std::atomic<int> stopsWaiting { 0 };
    Driver* driver = nullptr;
    std::uint64_t registration = 0;

    JUCE_DECLARE_NON_COPYABLE (SharedTimer)
};
} // namespace tavrine
