// A plug-in deleted while the message loop runs its timers, as a host closes an instance: on
// the message thread, on a host thread of its own (as the LV2 client does) while the message
// thread keeps dispatching, and on a host thread while the message thread waits for that thread
// (a host's UI thread, JUCE's message thread in LV2 while an editor is open, joining a worker).

#include "EditorWindowTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// Registered last, so juce::AudioProcessor deletes it first: its destructor can hold the teardown
// open, after the plug-in state is gone and before the other parameters are, with a refresh of its
// own pending, until the message thread has run every timer a few times over. A refresh that still
// ran would tell the state, its listener, that is gone.
class TeardownHolder final : public tavrine::PellAudioParameter
{
public:
    TeardownHolder (const TickCounter& c, bool holdUntilTimersRan)
        : tavrine::PellAudioParameter ("holder", "Holder", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
          counter (c),
          hold (holdUntilTimersRan) {}

    ~TeardownHolder() override
    {
        if (! hold)
            return;

        setValue (getValue() < 0.5f ? 0.75f : 0.25f);
        const auto ticksBefore = counter.ticks.load();
        EXPECT_TRUE (orvtest::waitUntil ([&] { return counter.ticks.load() >= ticksBefore + 5; }))
            << "the message thread ran no timers while the teardown was held open";
    }

private:
    const TickCounter& counter;
    const bool hold;
};

// Holds the meter's timer callback open until the host thread deleting the plug-in waits for it:
// a teardown that frees the meter under a running callback never waits, and the meter's code
// after this call then runs on freed memory.
class SlowMeterListener final : public tavrine::LevelMeter::Listener
{
public:
    explicit SlowMeterListener (const tavrine::LevelMeter& m) : meter (m) {}

    void updateLevelMetersUI (float, float) override
    {
        if (entered.exchange (true))
            return;

        heldUntilTheTeardownWaited = orvtest::waitUntil ([this] { return meter.isBeingStopped(); });
    }

    void updateLevelMetersUIRMS (float, float) override {}

    std::atomic<bool> entered { false };
    std::atomic<bool> heldUntilTheTeardownWaited { false };

private:
    const tavrine::LevelMeter& meter;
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

enum class DeletedOn
{
    messageThread,
    hostThreadWhileTheLoopRuns,
    hostThreadWhileTheMessageThreadWaitsForIt
};
} // namespace

TEST (Teardown, APluginDeletedWhileTheMessageLoopRunsTimersCallsIntoNothingDead)
{
    struct Case
    {
        const char* name;
        bool editorWasOpen;
        DeletedOn deletedOn;
    };

    const Case cases[] {
        { "on the message thread", false, DeletedOn::messageThread },
        { "on the message thread, its editor open until then", true, DeletedOn::messageThread },
        { "on a host thread, during a meter callback", false, DeletedOn::hostThreadWhileTheLoopRuns },
        { "on a host thread, during a meter callback, its editor open until then", true, DeletedOn::hostThreadWhileTheLoopRuns },
        { "on a host thread while the message thread waits for it", false, DeletedOn::hostThreadWhileTheMessageThreadWaitsForIt },
        { "on a host thread while the message thread waits for it, its editor open until then", true,
          DeletedOn::hostThreadWhileTheMessageThreadWaitsForIt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TickCounter counter;
        auto processor = std::make_unique<Processor>();
        processor->pluginState.addAudioParameter (new TeardownHolder (counter, c.deletedOn == DeletedOn::hostThreadWhileTheLoopRuns));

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

        if (c.deletedOn == DeletedOn::hostThreadWhileTheLoopRuns)
        {
            SlowMeterListener meterListener (*processor->levelMeter);
            processor->levelMeter->addListener (&meterListener);

            std::thread host ([&]
            {
                leaveWorkForTheTimers (*processor);
                EXPECT_TRUE (orvtest::waitUntil ([&] { return meterListener.entered.load(); }))
                    << "the meter's callback never ran";

                processor.reset();
                deleted = true;
            });

            EXPECT_TRUE (orvtest::runMessageLoopUntil ([&] { return deleted.load(); }));
            host.join();
            EXPECT_TRUE (meterListener.heldUntilTheTeardownWaited.load())
                << "the teardown did not wait for the meter's running callback";
        }
        else if (c.deletedOn == DeletedOn::hostThreadWhileTheMessageThreadWaitsForIt)
        {
            leaveWorkForTheTimers (*processor);
            std::thread host ([&] { processor.reset(); deleted = true; });

            // The message thread runs nothing meanwhile: a teardown that waits for the message
            // loop never ends.
            EXPECT_TRUE (orvtest::waitUntil ([&] { return deleted.load(); }))
                << "deleting the plug-in waited for the message thread";

            // Lets such a teardown end, so that the thread can be joined.
            orvtest::runMessageLoopUntil ([&] { return deleted.load(); });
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
