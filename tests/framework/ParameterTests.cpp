/*
 * Tests how each kind of parameter maps, shows and reads back values, and how it refreshes its
 * listeners. Each factory builds a fresh parameter with a fixed range and default, so no case
 * shares state with another. setValue calls the bound functions before it returns and leaves a
 * refresh pending. That refresh runs only when the message loop is pumped, which refreshHasRun
 * does while RefreshRecorder counts what arrives. Many changes made while one refresh is pending
 * still end in a single refresh, which shows the latest value.
 */
#include "framework/PellAudioParameter.h"
#include "AllocationCounter.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace tavrine;

namespace
{
using ParameterFactory = std::function<std::unique_ptr<PellAudioParameter>()>;

std::unique_ptr<PellAudioParameter> makePreDelay()
{
    // A square-root mapping over 0..300 ms: the position is sqrt (ms / 300), so 75 ms sits at 0.5
    // and the default 10 ms at about 0.183.
    return std::make_unique<MilliSecondsParameter> ("predelay", "PreDelay", 10.0f, 0.0f, 300.0f, 1.0f, 0.5f);
}

std::unique_ptr<PellAudioParameter> makeSize()
{
    // Linear over 0.1..1.0, so the default 0.6 sits at position 0.556 and shows as 55.6%.
    return std::make_unique<PercentParameter> ("size", "Size", 0.6f, 0.1f, 1.0f, 0.0f, 1.0f);
}

std::unique_ptr<PellAudioParameter> makeMix()
{
    // The text shows the dry share first, so the default 0.3 reads 70/30.
    return std::make_unique<MixParameter> ("mix", "Dry/Wet", 0.3f, 0.0f, 1.0f, 0.0f, 1.0f);
}

std::unique_ptr<PellAudioParameter> makeBypass()
{
    // A position of zero is Off, and any other position shows On.
    return std::make_unique<OnOffParameter> ("bypass", "Bypass", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
}

std::unique_ptr<PellAudioParameter> makeBandwidth()
{
    // Logarithmic between 1000 and 21000 Hz.
    return std::make_unique<FrequencyParameter> ("band", "Bandwidth", 12000.0f, 1000.0f, 21000.0f, 0.0f);
}

std::unique_ptr<PellAudioParameter> makeDamping()
{
    auto damping = std::make_unique<FrequencyParameter> ("damp", "Damping", 7000.0f, 1500.0f, 15000.0f, 0.0f);
    // Inverted, so position 0 reads the maximum and 1 the minimum, and the default 7000 starts out
    // as 1500 + 15000 - 7000 = 9500 Hz.
    damping->inverted = true;
    return damping;
}

std::unique_ptr<PellAudioParameter> makePlainGain()
{
    // Linear over 0..20, with two decimals in its text.
    return std::make_unique<PellAudioParameter> ("gain", "Gain", 10.0f, 0.0f, 20.0f, 0.0f, 1.0f);
}

/** Counts refreshes and remembers the value each one saw. */
struct RefreshRecorder final : public PellAudioParameter::Listener
{
    void parameterChanged (PellAudioParameter& parameter) override
    {
        ++refreshes;
        // The value is read when the refresh runs, not when it was posted.
        seenValue = parameter.getValue();
    }

    void popupMenuResult (PellAudioParameter&, int) override {}

    int refreshes = 0;
    float seenValue = -1.0f;
};

/** Runs the message loop until the parameter's posted refresh has run. */
bool refreshHasRun (const PellAudioParameter& parameter)
{
    // Pumps the loop until nothing is pending; the tests assert its result.
    return orvtest::runMessageLoopUntil ([&] { return ! parameter.isUpdatePending(); });
}
} // namespace

//==============================================================================
TEST (Parameter, DisplayTextsOfEveryKind)
{
    struct Case
    {
        const char* what;
        ParameterFactory make;
        float normalised; // < 0: keep the start value
        const char* expected;
    };

    // Percent is taken of the position on the range, so 0.1 on 0..1.5 is 0.0667 and shows 6.7%.
    // 999.96 rounds to 1000.0 at one decimal, yet it is still below a whole second, so it stays in
    // ms.
    const std::vector<Case> cases {
        { "plain parameter, two decimals", makePlainGain, -1.0f, "10.00" },
        { "percent of the position on 0.1..1.0", makeSize, -1.0f, "55.6%" },
        { "percent on 0..1.5 standing for 0.1",
          [] { return std::make_unique<PercentParameter> ("el", "Early Level", 0.1f, 0.0f, 1.5f, 0.0f, 1.0f); }, -1.0f, "6.7%" },
        { "mix at 0.3, dry first", makeMix, -1.0f, "70/30" },
        { "mix at 0", makeMix, 0.0f, "100/0" },
        { "mix at 1", makeMix, 1.0f, "0/100" },
        { "milliseconds", makePreDelay, -1.0f, "10.0 ms" },
        { "just under a second rounds to 1000.0 ms",
          [] { return std::make_unique<MilliSecondsParameter> ("t", "Time", 999.96f, 0.0f, 2000.0f, 0.0f, 1.0f); }, -1.0f, "1000.0 ms" },
        { "a whole second switches to seconds",
          [] { return std::make_unique<MilliSecondsParameter> ("t", "Time", 1000.0f, 0.0f, 2000.0f, 0.0f, 1.0f); }, -1.0f, "1.00 sec" },
        { "off", makeBypass, -1.0f, "Off" },
        { "any value but 0 is on", makeBypass, 0.01f, "On" },
        { "frequency right after construction", makeBandwidth, -1.0f, "12000.00 hz" },
        { "inverted damping starts at min + max - default", makeDamping, -1.0f, "9500.00 hz" },
        { "inverted damping at 0 reads the maximum", makeDamping, 0.0f, "15000.00 hz" },
        { "inverted damping at 1 reads the minimum", makeDamping, 1.0f, "1500.00 hz" },
    };

    for (const auto& c : cases)
    {
        auto parameter = c.make();

        if (c.normalised >= 0.0f)
            parameter->setValue (c.normalised);

        EXPECT_EQ (parameter->getText (parameter->getValue(), 100), c.expected) << c.what;

        // The arguments never matter: the text always describes the value held now.
        EXPECT_EQ (parameter->getText (0.987f, 1), c.expected) << c.what;
        // The display text is getName (3), then a colon and a space, then the value text.
        EXPECT_EQ (parameter->getDisplayText(), parameter->getName (3) + ": " + c.expected) << c.what;
    }
}

TEST (Parameter, ConstructionNormalisesTheDefaultWithoutCallingAnything)
{
    auto preDelay = makePreDelay();
    // sqrt (10 / 300) is about 0.183.
    EXPECT_FLOAT_EQ (preDelay->getDefaultValue(), std::sqrt (10.0f / 300.0f));
    EXPECT_FLOAT_EQ (preDelay->getValue(), preDelay->getDefaultValue());
    EXPECT_FLOAT_EQ (preDelay->getRangedValue(), 10.0f);
    EXPECT_FALSE (preDelay->isUpdatePending());
    EXPECT_FALSE (preDelay->updating.load());
    EXPECT_EQ (preDelay->getLabel(), juce::String());
    EXPECT_EQ (preDelay->getName (2), "PreDelay");

    // Every kind is continuous to the host.
    auto bypass = makeBypass();
    EXPECT_FALSE (bypass->isBoolean());
    EXPECT_FALSE (bypass->isDiscrete());
}

TEST (Parameter, SetValueCallsTheBoundFunctionsInOrderWithFreshValuesAndPostsOneRefresh)
{
    auto preDelay = makePreDelay();
    std::vector<std::pair<int, float>> calls;

    preDelay->boundFunctions.add ([&] (float ms) { calls.emplace_back (1, ms); });
    preDelay->boundFunctions.add ([&] (float ms) { calls.emplace_back (2, ms); });

    // The bound functions run before setValue returns, in the order they were added, while the
    // refresh waits for the message loop.
    preDelay->setValue (0.5f);

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].first, 1);
    EXPECT_EQ (calls[1].first, 2);
    EXPECT_FLOAT_EQ (calls[0].second, 75.0f); // 300 * 0.5^2
    EXPECT_FLOAT_EQ (calls[1].second, 75.0f);
    EXPECT_TRUE (preDelay->updating.load());
    EXPECT_TRUE (preDelay->isUpdatePending());

    // A listener added after setValue still gets the refresh, because listeners are called only
    // when it runs.
    RefreshRecorder recorder;
    preDelay->listeners.add (&recorder);
    ASSERT_TRUE (refreshHasRun (*preDelay));

    EXPECT_EQ (recorder.refreshes, 1);
    EXPECT_FALSE (preDelay->updating.load());
}

TEST (Parameter, SetValueAllocatesNothingWhileARefreshIsPending)
{
    auto preDelay = makePreDelay();

    // A capture this large lives on the heap inside std::function: copying it per call would allocate.
    std::array<float, 32> engineSettings {};
    // A 32-float capture, taken by value and mutable, so any per-call copy would show up in the
    // count.
    preDelay->boundFunctions.add ([engineSettings, &preDelay] (float ms) mutable
    {
        engineSettings[0] = ms;
        preDelay->name.isEmpty();
    });

    // Posted outside the counted region, so all 100 later calls find a refresh already pending;
    // the first of them, 0.0, still differs from 0.1.
    preDelay->setValue (0.1f); // posts the refresh

    const auto allocations = orv::test::allocationsDuring ([&]
    {
        for (int i = 0; i < 100; ++i)
            preDelay->setValue ((float) i / 100.0f);
    });

    EXPECT_EQ (allocations, 0);
}

TEST (Parameter, AnEqualOrNaNValueChangesNothing)
{
    // The two rejected values are the start value itself, sqrt (10 / 300), and NaN.
    for (const auto rejected : { std::sqrt (10.0f / 300.0f), std::numeric_limits<float>::quiet_NaN() })
    {
        auto preDelay = makePreDelay();
        const auto before = preDelay->getValue();
        int calls = 0;
        preDelay->boundFunctions.add ([&] (float) { ++calls; });

        preDelay->setValue (rejected);

        EXPECT_EQ (calls, 0);
        EXPECT_FALSE (preDelay->isUpdatePending());
        EXPECT_FALSE (preDelay->updating.load());
        EXPECT_EQ (preDelay->getValue(), before);
    }
}

TEST (Parameter, WithoutNotifyUINoRefreshIsPosted)
{
    auto size = makeSize();
    size->notifyUI = false;
    // A real change of value, yet no refresh is posted.
    size->setValue (0.2f);
    EXPECT_FALSE (size->isUpdatePending());
}

TEST (Parameter, ValuesOutsideZeroToOneAreKeptAndEachReaderHandlesThem)
{
    auto plain = makePlainGain();
    plain->setValue (1.5f);
    EXPECT_FLOAT_EQ (plain->getValue(), 1.5f);
    EXPECT_FLOAT_EQ (plain->getRangedValue(), 20.0f); // clamped to the range's end

    auto mix = makeMix();
    mix->setValue (1.5f);
    // Dry is 100 minus the wet share: 100 - 150 = -50.
    EXPECT_EQ (mix->getText (0.0f, 0), "-50/150");

    // A host may send any float: far off the range the two shares must still add up to 100.
    for (const auto huge : { 1.0e30f, -1.0e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity() })
    {
        // Far-off values must still split into two integer shares, with the wet share's sign
        // following the input's.
        mix->setValue (huge);
        const auto shares = juce::StringArray::fromTokens (mix->getText (0.0f, 0), "/", {});
        ASSERT_EQ (shares.size(), 2) << huge;
        EXPECT_EQ ((juce::int64) shares[0].getLargeIntValue() + shares[1].getLargeIntValue(), 100) << huge;
        EXPECT_EQ (shares[1].getLargeIntValue() > 0, huge > 0.0f) << huge;
    }

    auto bandwidth = makeBandwidth();
    bandwidth->setValue (2.0f);
    // The log scale is carried one full range further: 1000 * 21 * 21 = 21000 * 21.
    EXPECT_NEAR (bandwidth->getRangedValue(), 21000.0f * 21.0f, 1.0f); // extrapolated on the log scale
}

TEST (Parameter, FrequencyMappingIsLogarithmic)
{
    auto bandwidth = makeBandwidth();

    // The midpoint is the geometric mean, about 4583 Hz.
    const std::vector<std::pair<float, float>> positions { { 0.0f, 1000.0f }, { 1.0f, 21000.0f },
                                                           { 0.5f, std::sqrt (1000.0f * 21000.0f) } };
    for (const auto& [position, hz] : positions)
    {
        bandwidth->setValue (position);
        EXPECT_NEAR (bandwidth->getRangedValue(), hz, hz * 1.0e-6f) << position;
    }
}

TEST (Parameter, SetRangeWithoutABoundKnobCallsNothing)
{
    auto plain = makePlainGain();
    int calls = 0;
    plain->boundFunctions.add ([&] (float) { ++calls; });

    // The position stays at 0.5, so the ranged value becomes 20 on 0..40.
    plain->setRange (0.0f, 40.0f, 1.0f, 1.0f);

    EXPECT_EQ (calls, 0);
    EXPECT_FLOAT_EQ (plain->range.end, 40.0f);
    EXPECT_FLOAT_EQ (plain->range.interval, 1.0f);
    EXPECT_FLOAT_EQ (plain->getRangedValue(), 20.0f); // same position, new range
}

TEST (Parameter, NormaliseClampsToTheRange)
{
    auto preDelay = makePreDelay();
    // 75 ms normalises to 0.5, and values beyond the range clamp to 0 and 1.
    EXPECT_FLOAT_EQ (preDelay->normalise (75.0f), 0.5f);
    EXPECT_FLOAT_EQ (preDelay->normalise (-20.0f), 0.0f);
    EXPECT_FLOAT_EQ (preDelay->normalise (1000.0f), 1.0f);
}

//==============================================================================
TEST (ParameterText, TypedTextsInTheParametersUnitsBecomeNormalisedValues)
{
    struct Case
    {
        ParameterFactory make;
        const char* text;
        float expected;
    };

    // A position on a log10 scale between lo and hi.
    const auto logPosition = [] (float hz, float lo, float hi)
    {
        return (std::log10 (hz) - std::log10 (lo)) / (std::log10 (hi) - std::log10 (lo));
    };

    // A number alone is read in the parameter's own unit, kHz multiplies by 1000, and values
    // beyond the range clamp. Damping reads inverted, so 9500 Hz gives the position of 1500 +
    // 15000 - 9500 = 7000. A single number in a mix text is the wet share, and a dry share alone,
    // as in 60/, leaves a wet share of 0.4.
    const std::vector<Case> cases {
        { makePreDelay, "75 ms", 0.5f },
        { makePreDelay, "75", 0.5f },
        { makePreDelay, "0.075 sec", 0.5f },
        { makePreDelay, "1.2 sec", 1.0f },
        { makePreDelay, "-4 ms", 0.0f },
        { makeBandwidth, "12000 hz", logPosition (12000.0f, 1000.0f, 21000.0f) },
        { makeBandwidth, "12 kHz", logPosition (12000.0f, 1000.0f, 21000.0f) },
        { makeBandwidth, "500", 0.0f },
        { makeDamping, "15000 hz", 0.0f },
        { makeDamping, "1500 hz", 1.0f },
        { makeDamping, "9500 hz", logPosition (7000.0f, 1500.0f, 15000.0f) },
        { makeSize, "55.6%", 0.556f },
        { makeSize, "  80 ", 0.8f },
        { makeSize, "150%", 1.0f },
        { makeMix, "70/30", 0.3f },
        { makeMix, "30", 0.3f },
        { makeMix, "60/", 0.4f },
        { makeMix, "100/0", 0.0f },
        { makeBypass, "On", 1.0f },
        { makeBypass, " off ", 0.0f },
        { makeBypass, "2", 1.0f },
        { makeBypass, "0", 0.0f },
        { makePlainGain, "5", 0.25f },
        { makePlainGain, "25 units", 1.0f },
    };

    for (const auto& c : cases)
    {
        auto parameter = c.make();
        EXPECT_NEAR (parameter->getValueForText (c.text), c.expected, 2.0e-5f)
            << parameter->paramID << " \"" << c.text << "\"";
    }
}

TEST (ParameterText, APreDelayIsReadInSecondsOnlyAfterAWordForSeconds)
{
    // 75 ms is the middle of the pre-delay's skewed range. A number with a word for seconds is
    // seconds; any other word leaves it in milliseconds, as a number alone would be.
    struct Case
    {
        const char* text;
        float expected;
    };

    // Any word other than one for seconds, even samples, leaves the number in ms; 0.3 s is 300 ms,
    // the top of the range.
    const Case cases[] {
        { "0.075 s", 0.5f },
        { "0.075s", 0.5f },
        { "0,075s", 0.5f },
        { "0,075 S", 0.5f },
        { "0.075 sec", 0.5f },
        { "0.075 secs", 0.5f },
        { "0.075 seconds", 0.5f },
        { "0.075 s.", 0.5f },
        { "0.3 s", 1.0f },
        { "75 ms", 0.5f },
        { "75ms", 0.5f },
        { "75 msec", 0.5f },
        { "75 milliseconds", 0.5f },
        { "75 samples", 0.5f },
        { "0.075 ms", std::sqrt (0.075f / 300.0f) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (makePreDelay()->getValueForText (c.text), c.expected, 2.0e-5f) << "\"" << c.text << "\"";
}

TEST (ParameterText, ACommaIsReadAsDecimalMarkOnlyWhereItCanBeNothingElse)
{
    // A text that may group thousands is not read at all: the value stays as it was.
    constexpr auto unchanged = 0.42f;

    struct Case
    {
        ParameterFactory make;
        const char* text;
        float expected;
    };

    // 1,5 sec is 1500 ms, beyond the range; 70,5/29,5 gives the wet share 0.295.
    const std::vector<Case> cases {
        { makePreDelay, "1,5 sec", 1.0f },               // 1500 ms, beyond the range
        { makePreDelay, "0,075 sec", 0.5f },             // 75 ms
        { makePreDelay, "7,5 ms", std::sqrt (7.5f / 300.0f) },
        { makePreDelay, "-0,5", 0.0f },
        { makeSize, "55,6%", 0.556f },
        { makeMix, "70,5/29,5", 0.295f },
        { makeBandwidth, "12,5 kHz", (std::log10 (12500.0f) - 3.0f) / (std::log10 (21000.0f) - 3.0f) },
        { makePreDelay, "1,500 ms", unchanged },         // 1.5 or 1500
        { makeBandwidth, "12,000 hz", unchanged },
        { makePreDelay, "1,000,5", unchanged },
        { makePreDelay, "1,500.5 ms", unchanged },
        { makePreDelay, "1.000,5 ms", unchanged },
        { makePreDelay, "1, 5 ms", unchanged },
    };

    for (const auto& c : cases)
    {
        auto parameter = c.make();
        // 0.42 is what any text that is not read leaves behind.
        parameter->setValue (unchanged);
        EXPECT_NEAR (parameter->getValueForText (c.text), c.expected, 2.0e-5f)
            << parameter->paramID << " \"" << c.text << "\"";
    }
}

TEST (ParameterText, ATextWithoutANumberGivesTheCurrentValueWithinZeroToOne)
{
    for (const auto& make : std::vector<ParameterFactory> { makePreDelay, makeSize, makeMix, makeBypass, makeBandwidth, makePlainGain })
    {
        auto parameter = make();
        parameter->setValue (0.42f);

        // nan and inf count as no number at all.
        for (const auto* text : { "", "abc", "ms", "-", "/", "nan", "inf hz" })
            EXPECT_FLOAT_EQ (parameter->getValueForText (text), 0.42f) << parameter->paramID << " \"" << text << "\"";

        parameter->setValue (1.7f);
        // A held value outside 0..1 is clamped on the way out.
        EXPECT_FLOAT_EQ (parameter->getValueForText ("what"), 1.0f) << parameter->paramID;
    }
}

TEST (ParameterText, EveryDisplayTextReadsBackToTheValueItShows)
{
    for (const auto& make : std::vector<ParameterFactory> { makePreDelay, makeSize, makeMix, makeBypass, makeBandwidth, makeDamping, makePlainGain })
    {
        for (const auto position : { 0.0f, 0.2f, 0.437f, 0.81f, 1.0f })
        {
            auto parameter = make();
            parameter->setValue (position);
            const auto shown = parameter->getText (0.0f, 0);
            // Bypass texts read back only as 0 or 1.
            const auto expected = parameter->paramID == "bypass" ? (position != 0.0f ? 1.0f : 0.0f) : position;

            const auto tolerance = parameter->paramID == "mix" ? 0.005f : 1.0e-3f; // the mix shows whole percents

            EXPECT_NEAR (parameter->getValueForText (shown), expected, tolerance) << parameter->paramID << " \"" << shown << "\"";
        }
    }
}

//==============================================================================
TEST (ParameterRefresh, ManyHostChangesGiveOneRefreshShowingTheLastValue)
{
    auto mix = makeMix();
    RefreshRecorder recorder;
    mix->listeners.add (&recorder);

    // 1000 changes arrive from another thread while no loop runs. Joining first means the single
    // refresh runs after the last value, 1.0.
    std::thread host ([&mix]
    {
        for (int i = 1; i <= 1000; ++i)
            mix->setValue ((float) i / 1000.0f);
    });
    host.join();

    // Once the refresh has run nothing is pending, so no later one can follow.
    ASSERT_TRUE (refreshHasRun (*mix));

    EXPECT_EQ (recorder.refreshes, 1);
    EXPECT_FLOAT_EQ (recorder.seenValue, 1.0f);
    EXPECT_FALSE (mix->updating.load());
}

TEST (ParameterRefresh, ListenersAreCalledFromTheLastRegisteredToTheFirst)
{
    struct OrderRecorder final : public PellAudioParameter::Listener
    {
        OrderRecorder (std::vector<int>& o, int i) : order (o), id (i) {}
        void parameterChanged (PellAudioParameter&) override { order.push_back (id); }
        void popupMenuResult (PellAudioParameter&, int) override {}
        std::vector<int>& order;
        int id;
    };

    std::vector<int> order;
    OrderRecorder first (order, 1), second (order, 2), third (order, 3);

    auto size = makeSize();
    size->listeners.add (&first);
    size->listeners.add (&second);
    size->listeners.add (&third);

    size->setValue (0.9f);
    ASSERT_TRUE (refreshHasRun (*size));

    // Listeners run last added first.
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));
}

TEST (ParameterRefresh, APendingRefreshIsCancelledWhenTheParameterGoes)
{
    RefreshRecorder recorder, youngerRecorder;
    auto younger = std::unique_ptr<PellAudioParameter>();

    {
        auto size = makeSize();
        size->listeners.add (&recorder);
        // Posts a refresh, and then the parameter is destroyed at the end of this block.
        size->setValue (0.9f);

        // A parameter made later, with a refresh posted later: timers of one interval fire in
        // the order they were started, so once its refresh has run the first one's would have.
        younger = makeSize();
        younger->listeners.add (&youngerRecorder);
        younger->setValue (0.9f);
    }

    // Once the younger parameter's refresh has run, the older one's would have run too, had that
    // parameter survived.
    ASSERT_TRUE (refreshHasRun (*younger));
    EXPECT_EQ (youngerRecorder.refreshes, 1);
    EXPECT_EQ (recorder.refreshes, 0);
}
