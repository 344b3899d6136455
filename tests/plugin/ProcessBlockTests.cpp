/*
 * Drives the reverb processor through processBlock with seeded noise and compares its output bit
 * for bit against a reference processor fed the same input. The tests check that splitting the
 * signal into blocks of any length, zero included, leaves the output unchanged, and that settings
 * are taken once per host block. Others check that one channel runs the stereo reverb and that
 * bypass passes audio untouched while freezing the reverb's state. The rest cover when the
 * processor hands meter frames over, what the IN and OUT meters show, that a silent tail reaches
 * zero, and that automation from another thread keeps the output finite.
 */
#include "AudioChecks.h"
#include "MessageLoop.h"
#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include <vector>

namespace
{
using Processor = TavrineAlgorithmicReverbAudioProcessor;
using orv::test::allFiniteAndNormal;
using orv::test::bitIdentical;

constexpr double sampleRate = 48000.0;

// Uniform noise in [-0.5, 0.5) from a seeded juce::Random, so equal seeds give equal buffers and
// two processors can be fed identical input.
juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);

    return buffer;
}

// Runs the whole signal through the processor in blocks of the given length, in place.
void processInBlocks (Processor& processor, juce::AudioBuffer<float>& signal, int blockLength)
{
    juce::MidiBuffer midi;

    // The last block is shorter when the length does not divide the signal; 40000 samples in
    // blocks of 512 end with a block of 64.
    for (int start = 0; start < signal.getNumSamples(); start += blockLength)
    {
        const auto length = juce::jmin (blockLength, signal.getNumSamples() - start);
        // The block borrows the signal's channel pointers from start, so processing writes
        // straight into the signal with nothing copied.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

// setValue takes the normalised 0 to 1 value, not the parameter's ranged one.
void setParameter (Processor& processor, const char* id, float normalised)
{
    processor.pluginState.getParameterForID (id).setValue (normalised);
}

// Records each peak pair; in the tests below first is the IN meter and second the OUT meter.
struct LevelRecorder final : public tavrine::LevelMeter::Listener
{
    void updateLevelMetersUI (float a, float b) override { levels.push_back ({ a, b }); }
    void updateLevelMetersUIRMS (float, float) override {}

    std::vector<std::pair<float, float>> levels;
};

TEST (ProcessBlock, AnyBlockLengthGivesTheOutputOfOrdinaryBlocks)
{
    const auto input = noise (2, 40000, 1);

    Processor reference;
    reference.prepareToPlay (sampleRate, 512);
    auto expected = input;
    processInBlocks (reference, expected, 512);
    // Both asserts guard the reference: its output must be finite and must differ from the input,
    // so matching it means the reverb ran the same way.
    ASSERT_TRUE (allFiniteAndNormal (expected.getReadPointer (0), expected.getNumSamples()));
    ASSERT_FALSE (bitIdentical (input.getReadPointer (0), expected.getReadPointer (0), 40000)) << "the reverb ran";

    // The lengths fall below and above the 512 given to prepareToPlay, and 37 and 4097 leave a
    // short final block.
    for (const auto blockLength : { 1, 37, 256, 4096, 4097, 16384 })
    {
        Processor processor;
        processor.prepareToPlay (sampleRate, 512);
        auto output = input;
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> empty (2, 0);

        for (int start = 0; start < output.getNumSamples(); start += blockLength)
        {
            processor.processBlock (empty, midi); // a block of 0 samples changes nothing
            const auto length = juce::jmin (blockLength, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            processor.processBlock (block, midi);
        }

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_TRUE (bitIdentical (expected.getReadPointer (channel), output.getReadPointer (channel), 40000))
                << "blocks of " << blockLength << ", channel " << channel;
    }
}

TEST (ProcessBlock, ASettingChangedDuringALongHostBlockWaitsForTheNextBlock)
{
    // The reverb takes a long host block in slices; the settings are taken once, at the start
    // of the host block, so all of it is heard with them. The editor changes the mix while the
    // block runs, as soon as the meter shows the block's first frame (which the callback hands
    // over after its first slice).
    struct MixOnFirstFrame final : public tavrine::LevelMeter::Listener
    {
        // Acts only on the first frame shown: it moves the mix to fully wet and notes whether the
        // audio thread was still inside processBlock at that moment.
        void updateLevelMetersUI (float, float) override
        {
            if (changed)
                return;

            parameter->setValue (1.0f);
            changedDuringBlock = ! blockDone->load();
            changed = true;
        }

        void updateLevelMetersUIRMS (float, float) override {}

        tavrine::PellAudioParameter* parameter = nullptr;
        const std::atomic<bool>* blockDone = nullptr;
        bool changed = false, changedDuringBlock = false;
    };

    // A block long enough for the meter's timer to fire while it runs; longer again if it did not.
    for (int blockLength = 48000 * 20, attempt = 0; attempt < 3; ++attempt, blockLength *= 2)
    {
        // Attempts use 960000, 1920000 and then 3840000 samples at 48 kHz.
        const auto input = noise (2, blockLength, 9);
        juce::MidiBuffer midi;

        Processor reference;
        reference.prepareToPlay (sampleRate, blockLength);
        auto expected = input;
        // The reference hears the whole block at the starting mix, since nothing changes it.
        reference.processBlock (expected, midi);

        Processor processor;
        processor.prepareToPlay (sampleRate, blockLength);
        std::atomic<bool> blockDone { false };
        MixOnFirstFrame editor;
        editor.parameter = &processor.pluginState.getParameterForID (MIX);
        editor.blockDone = &blockDone;
        processor.levelMeter->addListener (&editor);

        auto output = input;
        std::thread audio ([&]
        {
            processor.processBlock (output, midi);
            blockDone = true;
        });

        // Runs the message loop, where the meter's timer fires, until the block has finished and
        // the editor has reacted, or the limit passes.
        const auto finished = orvtest::runMessageLoopUntil ([&] { return blockDone.load() && editor.changed; }, 60000);
        audio.join();
        processor.levelMeter->removeListener (&editor);
        ASSERT_TRUE (finished) << "the meter never showed the block";

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_TRUE (bitIdentical (expected.getReadPointer (channel), output.getReadPointer (channel), blockLength))
                << "channel " << channel << ", mix changed " << (editor.changedDuringBlock ? "during" : "after") << " the block";

        // A change that landed only after the block proves nothing, so a longer block is tried; if
        // it landed during the block, matching the reference shows the block kept its starting
        // settings.
        if (editor.changedDuringBlock)
            return;
    }

    FAIL() << "the mix never changed while a block ran: nothing was shown";
}

// Fed the same signal on both inputs of the stereo processor, the mono processor must match it:
// its one channel is already the input mono mix, its output channel carries the left output, and
// the right output stays in rightScratch.
TEST (ProcessBlock, OneChannelFeedsBothReverbInputsAndKeepsTheLeftOutput)
{
    Processor mono;
    ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    mono.prepareToPlay (sampleRate, 1000);
    Processor stereo;
    stereo.prepareToPlay (sampleRate, 1000);

    const auto input = noise (1, 1000, 2);
    auto monoBuffer = input;
    juce::AudioBuffer<float> stereoBuffer (2, 1000);
    stereoBuffer.copyFrom (0, 0, input, 0, 0, 1000);
    stereoBuffer.copyFrom (1, 0, input, 0, 0, 1000);

    juce::MidiBuffer midi;
    mono.processBlock (monoBuffer, midi);
    stereo.processBlock (stereoBuffer, midi);

    EXPECT_TRUE (bitIdentical (input.getReadPointer (0), mono.inputMonoMix, 1000));
    EXPECT_TRUE (bitIdentical (stereoBuffer.getReadPointer (0), monoBuffer.getReadPointer (0), 1000));
    EXPECT_TRUE (bitIdentical (stereoBuffer.getReadPointer (1), mono.rightScratch, 1000))
        << "the right output stays in the scratch";
    EXPECT_TRUE (bitIdentical (stereo.outputMonoMix, mono.outputMonoMix, 1000));
}

// Bypass must leave the 512 samples untouched while the meter still sees them: the first 256 make
// a frame handed over inside the block, and the second frame, full but not handed over, waits.
TEST (ProcessBlock, BypassLeavesTheBlockBitIdenticalAndStillFeedsTheMeter)
{
    Processor processor;
    processor.prepareToPlay (sampleRate, 512);
    setParameter (processor, BYPASS, 1.0f);

    LevelRecorder recorder;
    processor.levelMeter->addListener (&recorder);

    const auto input = noise (2, 512, 3);
    auto buffer = input;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (bitIdentical (input.getReadPointer (channel), buffer.getReadPointer (channel), 512));

    float peakOfMonoMix = 0.0f;

    // The meter shows the peak of the mono mix (L + R) / 2 over that first frame, and a follower
    // starting from silence takes it whole, so the match is exact.
    for (int i = 0; i < 256; ++i)
        peakOfMonoMix = std::max (peakOfMonoMix, std::abs ((input.getSample (0, i) + input.getSample (1, i)) * 0.5f));

    processor.levelMeter->timerCallback();
    ASSERT_EQ (recorder.levels.size(), 1u);
    EXPECT_EQ (recorder.levels[0].first, peakOfMonoMix);
    EXPECT_EQ (recorder.levels[0].second, peakOfMonoMix) << "input and output meters show the same signal";

    processor.levelMeter->removeListener (&recorder);
}

// The reference goes straight from the noise burst to a silent block, while the processor gets
// twenty bypassed noise blocks in between; identical tails mean the bypassed blocks neither
// entered the reverb nor moved its state on.
TEST (ProcessBlock, TheReverbStandsStillWhileBypassedAndResumesItsTail)
{
    const auto impulse = noise (2, 512, 4);
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    juce::MidiBuffer midi;

    Processor reference;
    reference.prepareToPlay (sampleRate, 4096);
    auto referenceStart = impulse;
    reference.processBlock (referenceStart, midi);
    auto expectedTail = silence;
    reference.processBlock (expectedTail, midi);

    Processor processor;
    processor.prepareToPlay (sampleRate, 4096);
    auto start = impulse;
    processor.processBlock (start, midi);

    setParameter (processor, BYPASS, 1.0f);

    for (int i = 0; i < 20; ++i)
    {
        auto passing = noise (2, 4096, 100 + i);
        processor.processBlock (passing, midi);
    }

    setParameter (processor, BYPASS, 0.0f);
    auto tail = silence;
    processor.processBlock (tail, midi);

    // A tail above this RMS keeps the comparison from passing on two silent blocks.
    EXPECT_GT (orv::test::rms (expectedTail.getReadPointer (0), 4096), 1.0e-4) << "there is a tail to resume";

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (bitIdentical (expectedTail.getReadPointer (channel), tail.getReadPointer (channel), 4096));
}

// A 256-sample block fills a frame but hands nothing over; the first sample of the next block
// does, so the second tick shows one frame.
TEST (ProcessBlock, AFrameOfOneBlockIsHandedOverAtTheFirstSampleOfTheNext)
{
    Processor processor;
    processor.prepareToPlay (sampleRate, 256);
    LevelRecorder recorder;
    processor.levelMeter->addListener (&recorder);
    juce::MidiBuffer midi;

    auto first = noise (2, 256, 5);
    processor.processBlock (first, midi);
    processor.levelMeter->timerCallback();
    EXPECT_TRUE (recorder.levels.empty());

    auto second = noise (2, 1, 6);
    processor.processBlock (second, midi);
    processor.levelMeter->timerCallback();
    EXPECT_EQ (recorder.levels.size(), 1u);

    processor.levelMeter->removeListener (&recorder);
}

TEST (ProcessBlock, FullyWetWithAPreDelayTheInMeterShowsTheInputAndTheOutMeterTheOutput)
{
    // Fully wet, the output stays silent while the pre-delay holds a loud input back, and the
    // tail comes out after the input has stopped: the two meters disagree both ways.
    Processor processor;
    // The mix and pre-delay are set before prepareToPlay, and normalise turns 100 ms into the
    // parameter's 0 to 1 value.
    setParameter (processor, MIX, 1.0f);
    auto& preDelay = processor.pluginState.getParameterForID (PREDELAY);
    preDelay.setValue (preDelay.normalise (100.0f));
    processor.prepareToPlay (sampleRate, 256);

    LevelRecorder recorder;
    processor.levelMeter->addListener (&recorder);

    // One burst frame, then silence: 40 frames of 256 samples reach well past the 100 ms.
    constexpr int frameLength = 256, numFrames = 40;
    auto signal = noise (2, frameLength * numFrames, 9);
    // Clears every frame after the first, leaving one 256-sample burst.
    signal.clear (frameLength, frameLength * (numFrames - 1));

    const auto peakOfMonoMix = [] (const juce::AudioBuffer<float>& block)
    {
        float result = 0.0f;

        for (int i = 0; i < block.getNumSamples(); ++i)
            result = std::max (result, std::abs ((block.getSample (0, i) + block.getSample (1, i)) * 0.5f));

        return result;
    };

    std::vector<float> inputPeaks, outputPeaks;
    juce::MidiBuffer midi;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, frame * frameLength, frameLength);
        // Peaks are measured before and after processBlock, since the block is processed in place.
        inputPeaks.push_back (peakOfMonoMix (block));
        processor.processBlock (block, midi);
        outputPeaks.push_back (peakOfMonoMix (block));

        // The block's first sample handed the previous frame over; the tick shows it.
        if (frame > 0)
            processor.levelMeter->timerCallback();
    }

    processor.levelMeter->removeListener (&recorder);
    // Frame k is handed over during frame k + 1 and shown by that tick, so levels[k] belongs to
    // frame k and the last frame is never shown, leaving 39 entries.
    ASSERT_EQ (recorder.levels.size(), (size_t) numFrames - 1);

    // The burst, while the pre-delay holds it back. A follower starting from silence takes a
    // rise whole, so each meter shows its frame's peak exactly.
    ASSERT_GT (inputPeaks[0], 0.25f);
    ASSERT_EQ (outputPeaks[0], 0.0f) << "fully wet, nothing comes out during the pre-delay";
    EXPECT_EQ (recorder.levels[0].first, inputPeaks[0]) << "IN shows the input";
    EXPECT_EQ (recorder.levels[0].second, 0.0f) << "OUT shows the silent output";

    // The first frame of the tail, long after the input stopped.
    const auto tail = std::find_if (outputPeaks.begin(), outputPeaks.end(), [] (float p) { return p > 0.0f; });
    ASSERT_NE (tail, outputPeaks.end()) << "the tail came out";
    const auto tailFrame = (size_t) (tail - outputPeaks.begin());
    // Keeps the tail frame among the frames the meter showed.
    ASSERT_LT (tailFrame, recorder.levels.size());
    ASSERT_GT (*tail, 0.005f);
    ASSERT_EQ (inputPeaks[tailFrame], 0.0f);
    EXPECT_EQ (recorder.levels[tailFrame].second, *tail) << "OUT shows the tail";
    // By then the IN follower has released from the burst over many ticks without reaching zero,
    // so it is only bounded.
    EXPECT_LT (recorder.levels[tailFrame].first, *tail * 1.0e-3f) << "IN has fallen from the burst to near silence";
}

// 1000 silent blocks of 4096 samples, over 85 seconds at 48 kHz, run far past the 20-second tail
// the processor reports, and every sample of each must pass allFiniteAndNormal.
TEST (ProcessBlock, ALongSilentTailFlushesToZeroInsteadOfTurningSubnormal)
{
    Processor processor;
    processor.prepareToPlay (sampleRate, 4096);
    juce::MidiBuffer midi;

    auto burst = noise (2, 4096, 7);
    processor.processBlock (burst, midi);

    juce::AudioBuffer<float> block (2, 4096);

    for (int i = 0; i < 1000; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            ASSERT_TRUE (allFiniteAndNormal (block.getReadPointer (channel), 4096)) << "block " << i;
    }
}

TEST (ProcessBlock, HostThreadAutomatesWhileTheAudioThreadProcesses)
{
    Processor processor;
    processor.prepareToPlay (sampleRate, 256);
    std::atomic<bool> done { false };

    // This thread moves every parameter while the test thread processes 400 blocks; index 0 is
    // bypass in host order, switched on only every sixteenth round.
    std::thread host ([&]
    {
        juce::Random random (8);

        // Bypass only now and then, so that the reverb mostly runs.
        for (int round = 0; ! done.load(); ++round)
        {
            processor.pluginState.parameters[0]->setValue (round % 16 == 0 ? 1.0f : 0.0f);

            for (int i = 1; i < processor.pluginState.parameters.size(); ++i)
                processor.pluginState.parameters[i]->setValue (random.nextFloat());
        }
    });

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    bool finite = true;

    for (int i = 0; i < 400; ++i)
    {
        block = noise (2, 256, i);
        processor.processBlock (block, midi);
        // Once one block fails, finite stays false and the check is skipped for the rest.
        finite = finite && allFiniteAndNormal (block.getReadPointer (0), 256);
    }

    // Stopping and joining the host thread ends its parameter writes before the processor is
    // destroyed.
    done = true;
    host.join();
    EXPECT_TRUE (finite);
}
} // namespace
