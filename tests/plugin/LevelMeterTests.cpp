/*
 * Tests the level meter by pushing samples from the test itself and calling timerCallback by hand,
 * then reading what a recording listener received. The tests pin down how samples become frames of
 * 256, when a finished frame is handed over for the next tick, how the followers attack and
 * release, and how non-finite samples and listener removal are handled. One test also checks that
 * frames read on one thread while another thread writes them stay whole.
 */
#include "editor/LevelMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using tavrine::LevelMeter;

// The release coefficient a new follower holds; InstantAttackAnd20msRelease shows that each tick
// without a louder peak multiplies the level by it once, so two ticks leave its square.
constexpr double releaseAfterOneTick = 0.12459949694113394;

struct Call
{
    float channel0, channel1;
};

// Keeps every peak and RMS call in arrival order, so a test can count the frames published and
// read each frame's pair of values.
class RecordingListener final : public LevelMeter::Listener
{
public:
    void updateLevelMetersUI (float a, float b) override { peaks.push_back ({ a, b }); }
    void updateLevelMetersUIRMS (float a, float b) override { rms.push_back ({ a, b }); }

    std::vector<Call> peaks, rms;
};

// 256 pushes fill one frame, and the sample after them hands that frame over.
void push (LevelMeter& meter, int count, float channel0, float channel1)
{
    for (int i = 0; i < count; ++i)
        meter.pushSample (channel0, channel1);
}

class LevelMeterTest : public ::testing::Test
{
protected:
    // The tests drive timerCallback themselves; the real timer only fires inside a dispatch loop.
    LevelMeter meter { "Meter" };
    RecordingListener listener;

    void SetUp() override { meter.addListener (&listener); }
    void TearDown() override { meter.removeListener (&listener); }
};

// The interval is integer division, 1000 / 24 = 41 ms, and an attack coefficient of 0 lets a
// louder peak replace the level at once.
TEST_F (LevelMeterTest, StartsItsTimerAt24HzWithAnEmptyFollower)
{
    EXPECT_EQ (meter.getName(), "Meter");
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 1000 / 24);
    EXPECT_EQ (meter.followers[0].level, 0.0);
    EXPECT_EQ (meter.followers[0].attackCoefficient, 0.0);
    EXPECT_EQ (meter.followers[0].releaseCoefficient, releaseAfterOneTick);
}

TEST_F (LevelMeterTest, AFrameIsPublishedByThe257thSampleNotThe256th)
{
    push (meter, 256, 0.5f, -0.25f);
    meter.timerCallback();
    EXPECT_TRUE (listener.peaks.empty()) << "a full frame waits for the next sample";

    meter.pushSample (0.0f, 0.0f);
    meter.timerCallback();
    ASSERT_EQ (listener.peaks.size(), 1u);
    EXPECT_EQ (listener.peaks[0].channel0, 0.5f);
    EXPECT_EQ (listener.peaks[0].channel1, 0.25f) << "values are stored as magnitudes";

    meter.timerCallback();
    EXPECT_EQ (listener.peaks.size(), 1u) << "a consumed frame is not read twice";
}

// The first sample of the second run hands over the 0.1 frame; the first sample of the third run
// finds that frame still waiting, since no tick has read it, so the finished 0.9 frame is thrown
// away and the 0.3 frame starts filling.
TEST_F (LevelMeterTest, FramesFinishedWhileOneWaitsAreDropped)
{
    push (meter, 256, 0.1f, 0.1f);
    push (meter, 256, 0.9f, 0.9f); // publishes the 0.1 frame; this one is dropped at the next sample
    push (meter, 256, 0.3f, 0.3f);
    meter.timerCallback();
    ASSERT_EQ (listener.peaks.size(), 1u);
    EXPECT_EQ (listener.peaks[0].channel0, 0.1f);

    meter.pushSample (0.0f, 0.0f); // publishes the frame finished after the tick
    meter.timerCallback();
    ASSERT_EQ (listener.peaks.size(), 2u);
    EXPECT_EQ (listener.peaks[1].channel0, 0.3f) << "the 0.9 frame must have been dropped";
}

// Trace: the first zero hands over the 1.0 frame, shown at full height; the single zero after the
// first tick hands over the zero frame, releasing the level to r; the next 256 zeros finish the
// frame that single sample began and the last of them hands it over, so the third tick shows r * r
// while channel 1 stays at 0.
TEST_F (LevelMeterTest, InstantAttackAnd20msRelease)
{
    push (meter, 256, 1.0f, 0.0f);
    push (meter, 256, 0.0f, 0.0f);
    meter.timerCallback();
    meter.pushSample (0.0f, 0.0f);
    meter.timerCallback();
    push (meter, 256, 0.0f, 0.0f);
    meter.timerCallback();

    ASSERT_EQ (listener.peaks.size(), 3u);
    EXPECT_EQ (listener.peaks[0].channel0, 1.0f);
    EXPECT_DOUBLE_EQ (meter.followers[0].level, releaseAfterOneTick * releaseAfterOneTick);
    EXPECT_EQ (listener.peaks[1].channel0, (float) releaseAfterOneTick);
    EXPECT_EQ (listener.peaks[2].channel0, (float) (releaseAfterOneTick * releaseAfterOneTick));
    EXPECT_EQ (listener.peaks[2].channel1, 0.0f);
}

// One bad value goes into channel 0 of a 0.25 frame, at the first, a middle or the last of its 256
// slots; the shown value must stay finite, and a following clean 0.5 frame must show exactly 0.5,
// which with an instant attack needs the level not to be left above 0.5.
TEST (LevelMeterNonFinite, AFrameWithANonFiniteSampleLeavesTheLevelAndCleanAudioShowsAgain)
{
    struct Case
    {
        const char* name;
        float value;
        int index;
    };

    const Case cases[] {
        { "+inf", std::numeric_limits<float>::infinity(), 100 },
        { "NaN in the first slot", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "-inf in the last slot", -std::numeric_limits<float>::infinity(), 255 },
    };

    for (const auto& c : cases)
    {
        // A fresh meter and listener for each case, so no level or waiting frame carries over; the
        // listener is removed before it goes out of scope.
        LevelMeter meter ("Meter");
        RecordingListener listener;
        meter.addListener (&listener);

        for (int i = 0; i < 256; ++i)
            meter.pushSample (i == c.index ? c.value : 0.25f, 0.25f);

        meter.pushSample (0.5f, 0.5f); // publishes the bad frame
        meter.timerCallback();
        push (meter, 256, 0.5f, 0.5f); // publishes a clean frame of 0.5
        meter.timerCallback();

        SCOPED_TRACE (c.name);
        ASSERT_EQ (listener.peaks.size(), 2u);
        EXPECT_TRUE (std::isfinite (listener.peaks[0].channel0)) << listener.peaks[0].channel0;
        EXPECT_EQ (listener.peaks[0].channel1, 0.25f) << "the other channel is unaffected";
        EXPECT_EQ (listener.peaks[1].channel0, 0.5f);
        EXPECT_EQ (listener.peaks[1].channel1, 0.5f);
        meter.removeListener (&listener);
    }
}

TEST (LevelMeterConcurrency, AudioThreadPushesWhileTheMessageThreadConsumesWholeFrames)
{
    // Each frame the producer finishes holds one value throughout, so the RMS of a frame the
    // consumer reads is one of those values exactly unless it read a frame being overwritten.
    // Also built with ThreadSanitizer (scripts/tsan.sh), which reports a race on the frames.
    LevelMeter meter ("Meter");
    // Stopping the timer leaves this thread as the only caller of timerCallback.
    meter.stopTimer(); // this thread plays the timer
    meter.rmsEnabled = true;
    RecordingListener listener;
    meter.addListener (&listener);

    // Frame values run from 1/8 to 7/8 in steps of 1/8, cycling every 7 frames; channel 1 gets the
    // negative, whose RMS has the same magnitude, so a whole frame shows two equal values.
    const auto frameValue = [] (int frame) { return (float) (frame % 7 + 1) / 8.0f; };
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        for (int frame = 0; ! done.load(); ++frame)
            push (meter, 256, frameValue (frame), -frameValue (frame));
    });

    // Played flat out, with a deadline: a producer that never publishes must fail the test, not
    // keep it ticking until the whole run times out. Elapsed time, since the counter wraps. The
    // frames take well under a second alone, and have taken ten under ThreadSanitizer on a loaded machine.
    constexpr size_t framesWanted = 2000;
    constexpr juce::uint32 deadlineMilliseconds = 30000;
    const auto started = juce::Time::getMillisecondCounter();

    // Each tick reads at most one waiting frame, so the loop stops at exactly framesWanted unless
    // the deadline ends it first.
    while (listener.rms.size() < framesWanted && juce::Time::getMillisecondCounter() - started < deadlineMilliseconds)
        meter.timerCallback();

    done = true;
    audio.join();
    meter.removeListener (&listener);
    ASSERT_EQ (listener.rms.size(), framesWanted) << "frames that arrived before the deadline";

    auto torn = 0;

    for (const auto& frame : listener.rms)
    {
        auto whole = false;

        // A small tolerance on channel 0 allows for rounding in the RMS, while channel 1 must
        // equal channel 0 exactly; a frame matching none of the seven values counts as torn.
        for (int k = 0; k < 7; ++k)
            whole = whole || (std::abs (frame.channel0 - frameValue (k)) < 1.0e-6f && frame.channel1 == frame.channel0);

        torn += whole ? 0 : 1;
    }

    EXPECT_EQ (torn, 0) << "of " << listener.rms.size() << " frames";
}

// With attackCoefficient 0.9 an attack would move the level, so a level still at 0.5 shows the
// attack path was not taken. In decibels 0.5 gives about -6.02, and a zero level gives the floor
// of -96 rather than minus infinity.
TEST (LevelFollower, EqualPeakTakesTheReleaseBranchAndDecibelsFloorAtMinus96)
{
    LevelMeter::LevelFollower follower;
    follower.level = 0.5;
    follower.attackCoefficient = 0.9; // would move the level if it were used
    follower.process (0.5);
    EXPECT_EQ (follower.level, 0.5);

    follower.inDecibels = true;
    EXPECT_DOUBLE_EQ (follower.output(), 20.0 * std::log10 (0.5));
    follower.level = 0.0;
    EXPECT_EQ (follower.output(), -96.0);
}

// Channel 0 alternates between 0.5 and -0.5, so its RMS is 0.5, and channel 1 holds 1.0 for 64 of
// the 256 samples; with peaks disabled only the RMS call arrives.
TEST_F (LevelMeterTest, RmsIsSentUnsmoothedOnlyWhenEnabled)
{
    meter.peakEnabled = false;
    meter.rmsEnabled = true;

    for (int i = 0; i < 256; ++i)
        meter.pushSample (i % 2 == 0 ? 0.5f : -0.5f, i < 64 ? 1.0f : 0.0f);

    meter.pushSample (0.0f, 0.0f);
    meter.timerCallback();

    EXPECT_TRUE (listener.peaks.empty());
    ASSERT_EQ (listener.rms.size(), 1u);
    EXPECT_FLOAT_EQ (listener.rms[0].channel0, 0.5f);
    EXPECT_FLOAT_EQ (listener.rms[0].channel1, 0.5f); // sqrt (64 / 256)
}

// Second is added twice but must be called once; the probes run from the last added to the first,
// second and third remove themselves inside the callback while first is still called, so the next
// frame reaches only first.
TEST (LevelMeterListeners, CalledLastFirstAndMayRemoveThemselves)
{
    LevelMeter meter ("Meter");
    std::vector<int> order;

    struct Probe final : public LevelMeter::Listener
    {
        Probe (LevelMeter& m, std::vector<int>& o, int i, bool leave) : meter (m), order (o), id (i), leaves (leave) {}

        void updateLevelMetersUI (float, float) override
        {
            order.push_back (id);

            if (leaves)
                meter.removeListener (this);
        }

        void updateLevelMetersUIRMS (float, float) override {}

        LevelMeter& meter;
        std::vector<int>& order;
        int id;
        bool leaves;
    };

    Probe first (meter, order, 1, false), second (meter, order, 2, true), third (meter, order, 3, true);

    for (auto* probe : { &first, &second, &third, &second })
        meter.addListener (probe);

    // 257 samples fill a frame, and the last of them hands it over.
    push (meter, 257, 0.5f, 0.5f);
    meter.timerCallback();
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 })) << "each registered once, called last-first, none skipped";

    push (meter, 256, 0.5f, 0.5f);
    meter.timerCallback();
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1, 1 }));

    meter.removeListener (&first);
}
} // namespace
