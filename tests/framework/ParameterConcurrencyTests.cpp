// A host thread automating a parameter while the message thread reads it and runs its refreshes.
// Also built with ThreadSanitizer (scripts/tsan.sh), which reports any data race between the two.

#include "framework/PellAudioParameter.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tavrine;

namespace
{
struct RefreshValues final : public PellAudioParameter::Listener
{
    void parameterChanged (PellAudioParameter& parameter) override
    {
        ++refreshes;
        lastSeen = parameter.getValue();
    }

    void popupMenuResult (PellAudioParameter&, int) override {}

    int refreshes = 0;
    float lastSeen = -1.0f;
};
} // namespace

TEST (ParameterConcurrency, HostThreadWritesWhileTheMessageThreadReadsWholeValues)
{
    constexpr float startValue = 0.3f;
    constexpr float valueA = 0.125f;
    constexpr float valueB = 0.875f;
    constexpr int numChanges = 20000;

    MixParameter mix ("mix", "Dry/Wet", startValue, 0.0f, 1.0f, 0.0f, 1.0f);
    RefreshValues refreshValues;
    mix.listeners.add (&refreshValues);

    std::atomic<float> engineMix { 0.0f };
    mix.boundFunctions.add ([&engineMix] (float wet) { engineMix.store (wet); });

    std::atomic<bool> hostDone { false };
    std::atomic<bool> readerStarted { false };

    std::thread host ([&]
    {
        // Start only once the message thread reads, so that the two really overlap.
        while (! readerStarted)
            std::this_thread::yield();

        for (int i = 0; i < numChanges; ++i)
            mix.setValue ((i & 1) == 0 ? valueA : valueB);

        mix.setValue (valueA);
        hostDone = true;
    });

    const auto isWhole = [&] (float v) { return v == startValue || v == valueA || v == valueB; };
    int reads = 0;
    int tornReads = 0;

    do
    {
        readerStarted = true;
        const auto v = mix.getValue();
        tornReads += isWhole (v) ? 0 : 1;
        tornReads += isWhole (mix.getRangedValue()) ? 0 : 1;

        const auto text = mix.getText (0.0f, 0);
        tornReads += (text == "70/30" || text == "88/12" || text == "12/88") ? 0 : 1;

        ++reads;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    while (! hostDone);

    host.join();

    // The last change's refresh comes with the parameter's timer; a loaded machine may delay it.
    orvtest::runMessageLoopUntil ([&] { return ! mix.isUpdatePending() && refreshValues.lastSeen == valueA; });

    EXPECT_GT (reads, 0);
    EXPECT_EQ (tornReads, 0);
    EXPECT_GE (refreshValues.refreshes, 1);
    EXPECT_FLOAT_EQ (refreshValues.lastSeen, valueA);
    EXPECT_FLOAT_EQ (engineMix.load(), valueA);
    EXPECT_FALSE (mix.updating.load());
}
