// A plug-in deleted while the message loop runs its timers, as a host closes an instance: on
// the message thread, and on a host thread of its own (as the LV2 client does) while the
// message thread keeps dispatching.

#include "EditorWindowTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace orv::test;

// Counts the message thread's timer ticks, so that a waiting thread knows the timers have run.
class TickCounter final : private juce::Timer
{
public:
    TickCounter() { startTimer (tavrine::PellAudioParameter::refreshIntervalMs); }
    ~TickCounter() override { stopTimer(); }

    std::atomic<int> ticks { 0 };

private:
    void timerCallback() override { ++ticks; }
};

// Registered last, so juce::AudioProcessor deletes it first: its destructor holds the teardown
// open, after the plug-in state is gone and before the other parameters are, until the message
// thread has run every timer a few times over.
class TeardownHolder final : public tavrine::PellAudioParameter
{
public:
    explicit TeardownHolder (const TickCounter& c)
        : tavrine::PellAudioParameter ("holder", "Holder", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), counter (c) {}

    ~TeardownHolder() override
    {
        // On the message thread itself no timer can run meanwhile.
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;

        const auto ticksBefore = counter.ticks.load();
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (counter.ticks.load() < ticksBefore + 5 && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
    }

private:
    const TickCounter& counter;
};

// Keeps one meter timer callback running on the message thread until the plug-in is deleted,
// or for a while: a teardown that waits for the callback cannot end before it returns.
class SlowMeterListener final : public tavrine::LevelMeter::Listener
{
public:
    explicit SlowMeterListener (const std::atomic<bool>& d) : deleted (d) {}

    void updateLevelMetersUI (float, float) override
    {
        if (entered.exchange (true))
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + 300;

        while (! deleted.load() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
    }

    void updateLevelMetersUIRMS (float, float) override {}

    std::atomic<bool> entered { false };

private:
    const std::atomic<bool>& deleted;
};

// What a host has pending when it closes an instance: a refresh on every parameter and a level
// frame for the meter.
void leaveWorkForTheTimers (Processor& processor)
{
    for (auto* p : processor.pluginState.parameters)
        p->setValue (p->getValue() < 0.5f ? 0.75f : 0.25f);

    for (int i = 0; i < 600; ++i)
        processor.levelMeter->pushSample (0.5f, 0.5f);
}
} // namespace

TEST (Teardown, APluginDeletedWhileTheMessageLoopRunsTimersCallsIntoNothingDead)
{
    struct Case
    {
        const char* name;
        bool editorWasOpen;
        bool onAHostThread;
    };

    const Case cases[] {
        { "on the message thread", false, false },
        { "on the message thread, its editor open until then", true, false },
        { "on a host thread", false, true },
        { "on a host thread, its editor open until then", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TickCounter counter;
        auto processor = std::make_unique<Processor>();
        processor->pluginState.addAudioParameter (new TeardownHolder (counter));

        if (c.editorWasOpen)
        {
            OpenEditor editor (*processor);
            processor->levelMeter->pushSample (0.5f, 0.5f);
            leaveWorkForTheTimers (*processor);

            // Hosts delete the editor first, on the message thread, while its timers are due.
            ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return counter.ticks.load() > 2; }));
            leaveWorkForTheTimers (*processor);
        }

        std::atomic<bool> deleted { false };

        if (c.onAHostThread)
        {
            // The host deletes the plug-in while the meter's timer callback is running.
            SlowMeterListener meterListener (deleted);
            processor->levelMeter->addListener (&meterListener);

            std::thread host ([&]
            {
                leaveWorkForTheTimers (*processor);
                const auto deadline = juce::Time::getMillisecondCounter() + 5000;

                while (! meterListener.entered.load() && juce::Time::getMillisecondCounter() < deadline)
                    std::this_thread::yield();

                processor.reset();
                deleted = true;
            });

            EXPECT_TRUE (orvtest::runMessageLoopUntil ([&] { return deleted.load(); }));
            host.join();
        }
        else
        {
            leaveWorkForTheTimers (*processor);
            juce::MessageManager::callAsync ([&] { processor.reset(); deleted = true; });
            EXPECT_TRUE (orvtest::runMessageLoopUntil ([&] { return deleted.load(); }));
        }

        // The loop goes on with whatever was due.
        const auto ticks = counter.ticks.load();
        EXPECT_TRUE (orvtest::runMessageLoopUntil ([&] { return counter.ticks.load() > ticks + 3; }));
    }
}
