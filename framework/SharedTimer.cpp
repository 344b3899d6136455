#include "framework/SharedTimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrine
{
//==============================================================================
/**
    The one juce::Timer of an interval: calls every SharedTimer registered with that interval,
    in the order they were started, with the registry's lock released during each call.

    Drivers and the registry are never deleted. JUCE's timer thread may call a driver at any
    moment up to the end of the program (or of the plug-in's library), also while or after the
    last plug-in instance goes on a host's thread; a driver stops its juce::Timer whenever no
    SharedTimer is left, so nothing of ours stays registered with JUCE when a plug-in client shuts
    JUCE down after its last instance.
*/
class SharedTimer::Driver final : private juce::Timer
{
public:
    /** Registers the timer (afresh, when it runs) with the driver of that interval. */
    static void add (SharedTimer& timer, int intervalMilliseconds)
    {
        auto& shared = registry();
        const std::lock_guard<std::mutex> lock (shared.mutex);
        removeWhileLocked (timer);

        auto found = std::find_if (shared.drivers.begin(), shared.drivers.end(),
                                   [intervalMilliseconds] (const Driver* d) { return d->interval == intervalMilliseconds; });

        auto* driver = found != shared.drivers.end() ? *found : shared.drivers.emplace_back (new Driver (intervalMilliseconds));

        timer.driver = driver;
        timer.registration = ++shared.lastRegistration;
        timer.interval = intervalMilliseconds;
        driver->entries.push_back ({ &timer, timer.registration });

        if (driver->entries.size() == 1)
            driver->startTimer (intervalMilliseconds);
    }

    /** Unregisters the timer, then waits while its callback runs on another thread. */
    static void remove (SharedTimer& timer)
    {
        auto& shared = registry();
        std::unique_lock<std::mutex> lock (shared.mutex);
        removeWhileLocked (timer);

        const auto caller = std::this_thread::get_id();
        const auto runsElsewhere = [&]
        {
            return std::any_of (shared.running.begin(), shared.running.end(), [&] (const Running& r)
            {
                return r.timer == &timer && r.thread != caller;
            });
        };

        if (! runsElsewhere())
            return;

        ++timer.stopsWaiting;
        shared.callbackEnded.wait (lock, [&] { return ! runsElsewhere(); });
        --timer.stopsWaiting;
    }

private:
    struct Entry
    {
        SharedTimer* timer;
        std::uint64_t registration;
    };

    struct Running
    {
        const SharedTimer* timer;
        std::thread::id thread;
    };

    struct Registry
    {
        Registry() { running.reserve (16); }

        std::mutex mutex;
        std::condition_variable callbackEnded;
        std::vector<Driver*> drivers;
        std::vector<Running> running;
        std::uint64_t lastRegistration = 0;
    };

    static Registry& registry()
    {
        static auto* const shared = new Registry();
        return *shared;
    }

    explicit Driver (int intervalMilliseconds) : interval (intervalMilliseconds) {}

    static void removeWhileLocked (SharedTimer& timer)
    {
        auto* driver = timer.driver;

        if (driver == nullptr)
            return;

        auto& entries = driver->entries;
        const auto entry = std::lower_bound (entries.begin(), entries.end(), timer.registration,
                                             [] (const Entry& e, std::uint64_t r) { return e.registration < r; });

        if (entry != entries.end() && entry->timer == &timer)
            entries.erase (entry);

        if (entries.empty())
            driver->stopTimer();

        timer.driver = nullptr;
        timer.interval = 0;
    }

    void timerCallback() override
    {
        auto& shared = registry();
        std::unique_lock<std::mutex> lock (shared.mutex);

        // Timers started during this round wait for the next one, as with juce::Timer.
        const auto lastOfThisRound = shared.lastRegistration;
        std::uint64_t previous = 0;

        for (;;)
        {
            // Entries are in registration order; those up to `previous` were called or have gone.
            const auto next = std::upper_bound (entries.begin(), entries.end(), previous,
                                                [] (std::uint64_t r, const Entry& e) { return r < e.registration; });

            if (next == entries.end() || next->registration > lastOfThisRound)
                return;

            auto* timer = next->timer;
            previous = next->registration;
            const Running running { timer, std::this_thread::get_id() };
            shared.running.push_back (running);

            lock.unlock();
            timer->timerCallback(); // may stop or delete this timer, or any other
            lock.lock();

            const auto mine = std::find_if (shared.running.rbegin(), shared.running.rend(), [&] (const Running& r)
            {
                return r.timer == running.timer && r.thread == running.thread;
            });

            shared.running.erase (std::next (mine).base());
            shared.callbackEnded.notify_all();
        }
    }

    const int interval;
    std::vector<Entry> entries;
};

//==============================================================================
SharedTimer::~SharedTimer()
{
    stopTimer();
}

void SharedTimer::startTimer (int intervalMilliseconds)
{
    Driver::add (*this, juce::jmax (1, intervalMilliseconds));
}

void SharedTimer::startTimerHz (int timesPerSecond)
{
    if (timesPerSecond > 0)
        startTimer (1000 / timesPerSecond);
    else
        stopTimer();
}

void SharedTimer::stopTimer() noexcept
{
    Driver::remove (*this);
}

bool SharedTimer::isTimerRunning() const noexcept
{
    return interval.load() > 0;
}

bool SharedTimer::isBeingStopped() const noexcept
{
    return stopsWaiting.load() > 0;
}

int SharedTimer::getTimerInterval() const noexcept
{
    return interval.load();
}
} // namespace tavrine
