// Cost of the four-plate reverb per stereo frame, and its share of one core in real time at 48 kHz.

#include "engine/MegaOrvReverb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr double benchmarkSampleRate = 48000.0;

// The processor's starting settings.
void applyStartingSettings (MegaOrvReverb& reverb)
{
    reverb.setPreDelay (10.0f);
    reverb.setDecayTime (0.6f);
    reverb.setHighCut (12000.0f);
    reverb.setDamping (9500.0f);
    reverb.setWidth (1.0f);
    reverb.setMix (0.3f);
    reverb.setModulationDepth (0.0);
    reverb.setEarlySize (0.2f);
    reverb.setEarlyLevel (0.1f);
}

std::vector<float> noise (int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) numSamples);

    for (auto& sample : samples)
        sample = random.nextFloat() * 0.5f - 0.25f;

    return samples;
}

// Reports the cost of one stereo frame, and the share of one core that real time at 48 kHz takes.
void setFrameCounters (benchmark::State& state, int blockSize, double seconds)
{
    const auto frames = (double) state.iterations() * blockSize;
    const auto nanosecondsPerFrame = seconds * 1.0e9 / frames;

    state.SetItemsProcessed ((int64_t) frames);
    state.counters["ns_per_frame"] = nanosecondsPerFrame;
    state.counters["core_percent_at_48k"] = nanosecondsPerFrame * benchmarkSampleRate * 1.0e-9 * 100.0;
}

void fourPlateReverb (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    // As in the processor's audio callback.
    const juce::ScopedNoDenormals noDenormals;

    // Set up as the processor does: settings at construction, then the host's rate.
    auto reverb = std::make_unique<MegaOrvReverb>();
    applyStartingSettings (*reverb);
    reverb->setSampleRate (benchmarkSampleRate);

    const auto sourceLength = 1 << 16;
    const auto sourceLeft = noise (sourceLength, 1);
    const auto sourceRight = noise (sourceLength, 2);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    // A second of audio first, so the tanks are full and the ramps done.
    for (int done = 0; done < (int) benchmarkSampleRate; done += blockSize)
    {
        std::copy_n (sourceLeft.begin(), blockSize, left.begin());
        std::copy_n (sourceRight.begin(), blockSize, right.begin());
        reverb->process (left.data(), right.data(), blockSize);
    }

    int position = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        if (position + blockSize > sourceLength)
            position = 0;

        std::copy_n (sourceLeft.begin() + position, blockSize, left.begin());
        std::copy_n (sourceRight.begin() + position, blockSize, right.begin());
        position += blockSize;

        reverb->process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    setFrameCounters (state, blockSize, elapsed.count());
}
} // namespace

BENCHMARK (fourPlateReverb)->Name ("MegaOrvReverb/block")->Arg (64)->Arg (256)->Arg (4096);
