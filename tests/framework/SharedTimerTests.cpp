// The message-thread timer that hosts may stop and delete on their own threads.

#include "framework/SharedTimer.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using tavrine::SharedTimer;

// Runs a function on each tick.
class CallbackTimer final : public SharedTimer
{
public:
    explicit CallbackTimer (std::function<void()> f) : onTick (std::move (f)) {}
    ~CallbackTimer() override { stopTimer(); }

    void timerCallback() override { onTick(); }

private:
    std::function<void()> onTick;
};

// Counts its ticks and the ticks that ran off the message thread.
class CountingTimer final : public SharedTimer
{
public:
    ~CountingTimer() override { stopTimer(); }

    void timerCallback() override
    {
        ++ticks;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++ticksOffTheMessageThread;
    }

    std::atomic<int> ticks { 0 };
    std::atomic<int> ticksOffTheMessageThread { 0 };
};

// Lets the message loop run until the counter has ticked a few more times: timers started
// before it with its interval have had their turns by then.
bool aFewRoundsPass (const CountingTimer& witness)
{
    const auto ticks = witness.ticks.load();
    return orvtest::runMessageLoopUntil ([&] { return witness.ticks.load() >= ticks + 3; });
}
} // namespace

TEST (SharedTimer, CallsTheRunningTimersOnTheMessageThreadInTheOrderTheyStarted)
{
    std::vector<char> calls;
    CallbackTimer first ([&] { calls.push_back ('a'); });
    CallbackTimer second ([&] { calls.push_back ('b'); });
    CountingTimer slower;

    first.startTimer (10);
    second.startTimer (10);
    slower.startTimerHz (24);
    EXPECT_EQ (first.getTimerInterval(), 10);
    EXPECT_EQ (slower.getTimerInterval(), 1000 / 24);

    ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return slower.ticks.load() >= 2 && calls.size() >= 6; }));
    EXPECT_EQ (slower.ticksOffTheMessageThread.load(), 0);

    for (size_t i = 0; i + 1 < calls.size(); i += 2)
        ASSERT_EQ (std::string ({ calls[i], calls[i + 1] }), "ab") << "round " << i / 2;

    first.stopTimer();
    EXPECT_FALSE (first.isTimerRunning());
    EXPECT_EQ (first.getTimerInterval(), 0);

    CountingTimer witness;
    witness.startTimer (10);
    calls.clear();
    ASSERT_TRUE (aFewRoundsPass (witness));
    EXPECT_EQ (calls, std::vector<char> (calls.size(), 'b')) << "a stopped timer is not called again";
    EXPECT_FALSE (calls.empty());
}

TEST (SharedTimer, StoppedOnAnotherThreadItWaitsForItsOwnRunningCallbackAndNoOtherOne)
{
    // Its own: the callback holds on until the stop waits for it.
    {
        std::mutex eventsLock;
        std::vector<juce::String> events;
        const auto record = [&] (const char* e) { const std::lock_guard<std::mutex> l (eventsLock); events.push_back (e); };

        std::atomic<bool> entered { false }, heldUntilTheStopWaited { false }, stopped { false };
        std::unique_ptr<CallbackTimer> timer;
        timer = std::make_unique<CallbackTimer> ([&]
        {
            if (entered.exchange (true))
                return;

            heldUntilTheStopWaited = orvtest::waitUntil ([&] { return timer->isBeingStopped(); });
            record ("callback ended");
        });
        timer->startTimer (10);

        std::thread host ([&]
        {
            EXPECT_TRUE (orvtest::waitUntil ([&] { return entered.load(); }));
            timer->stopTimer();
            record ("stop returned");
            stopped = true;
        });

        EXPECT_TRUE (orvtest::runMessageLoopUntil ([&] { return stopped.load(); }));
        host.join();
        EXPECT_TRUE (heldUntilTheStopWaited.load());
        EXPECT_EQ (events, (std::vector<juce::String> { "callback ended", "stop returned" }));
        EXPECT_FALSE (timer->isBeingStopped());
    }

    // Another one: while one timer's callback runs, another timer stops at once.
    {
        CountingTimer idle;
        idle.startTimer (10);

        std::atomic<bool> entered { false }, stopped { false }, otherStoppedMeanwhile { false };
        CallbackTimer busy ([&]
        {
            if (! entered.exchange (true))
                otherStoppedMeanwhile = orvtest::waitUntil ([&] { return stopped.load(); });
        });
        busy.startTimer (10);

        std::thread host ([&]
        {
            EXPECT_TRUE (orvtest::waitUntil ([&] { return entered.load(); }));
            idle.stopTimer();
            stopped = true;
        });

        EXPECT_TRUE (orvtest::runMessageLoopUntil ([&] { return stopped.load(); }));
        host.join();
        EXPECT_TRUE (otherStoppedMeanwhile.load()) << "the stop waited for another timer's callback";
    }
}

TEST (SharedTimer, AHostThreadStopsAndDeletesOneWhileTheMessageThreadWaitsForThatThread)
{
    auto timer = std::make_unique<CountingTimer>();
    timer->startTimer (10);
    ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return timer->ticks.load() > 0; }));

    std::atomic<bool> deleted { false };
    std::thread host ([&] { timer.reset(); deleted = true; });

    // As a host's UI thread that joins its worker: the message loop does not run meanwhile.
    EXPECT_TRUE (orvtest::waitUntil ([&] { return deleted.load(); })) << "the stop waited for the message loop";

    orvtest::runMessageLoopUntil ([&] { return deleted.load(); }); // lets such a stop end, to join
    host.join();
}

TEST (SharedTimer, ACallbackDeletingItsOwnTimerAndAnotherOneDueInTheSameRoundNeitherWaitsNorCallsThemAgain)
{
    CountingTimer witness; // started first, so its rounds begin before the others' turns
    witness.startTimer (10);

    std::unique_ptr<CallbackTimer> deleter, deletedToo;
    std::atomic<int> deletedTooTicks { 0 };
    deleter = std::make_unique<CallbackTimer> ([&]
    {
        deletedToo.reset();
        deleter.reset(); // this very timer, from inside its callback
    });
    deletedToo = std::make_unique<CallbackTimer> ([&] { ++deletedTooTicks; });

    deleter->startTimer (10);
    deletedToo->startTimer (10);

    ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return deleter == nullptr; }));
    EXPECT_EQ (deletedToo, nullptr);
    EXPECT_EQ (deletedTooTicks.load(), 0) << "the second timer was due after the first in the same round";
    EXPECT_TRUE (aFewRoundsPass (witness)) << "the rounds go on without the deleted timers";
}
