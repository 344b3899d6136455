// Cost of the four-plate reverb per stereo frame, and its share of one core in real time at 48 kHz;
// the cost of each setter, and of a block that takes every setting changed since the last one.

#include "engine/MegaOrvReverb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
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

//==============================================================================
struct Setter
{
    const char* name;
    std::function<void (MegaOrvReverb&, float)> set;
    float low, high;
};

// The ranges of the processor's parameters, in the setters' units.
const Setter setters[] {
    { "preDelay", [] (auto& r, float v) { r.setPreDelay (v); }, 10.0f, 120.0f },
    { "size", [] (auto& r, float v) { r.setDecayTime (v); }, 0.3f, 0.9f },
    { "bandwidth", [] (auto& r, float v) { r.setHighCut (v); }, 3000.0f, 12000.0f },
    { "damping", [] (auto& r, float v) { r.setDamping (v); }, 2500.0f, 9500.0f },
    { "width", [] (auto& r, float v) { r.setWidth (v); }, 0.3f, 1.0f },
    { "mix", [] (auto& r, float v) { r.setMix (v); }, 0.3f, 0.8f },
    { "modulation", [] (auto& r, float v) { r.setModulationDepth ((double) v); }, 0.0f, 1.5f },
    { "earlySize", [] (auto& r, float v) { r.setEarlySize (v); }, 0.2f, 0.4f },
    { "earlyLevel", [] (auto& r, float v) { r.setEarlyLevel (v); }, 0.1f, 0.7f },
};

/** A reverb set up as the processor's, with its tanks full. */
std::unique_ptr<MegaOrvReverb> preparedReverb()
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    applyStartingSettings (*reverb);
    reverb->setSampleRate (benchmarkSampleRate);

    const auto source = noise (4096, 3);
    std::vector<float> left (source), right (source);

    for (int done = 0; done < (int) benchmarkSampleRate; done += 4096)
        reverb->process (left.data(), right.data(), 4096);

    return reverb;
}

// One setter call, each a change (as on a parameter's thread: nothing is processed meanwhile).
void setterCall (benchmark::State& state)
{
    const auto& setter = setters[state.range (0)];
    state.SetLabel (setter.name);
    auto reverb = preparedReverb();
    auto high = false;

    for (auto _ : state)
    {
        setter.set (*reverb, high ? setter.high : setter.low);
        high = ! high;
        benchmark::ClobberMemory();
    }
}

// A block of 64 samples after every setting was changed, setter calls included: what a host
// that automates everything costs per block.
void blockAfterEveryChange (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    auto reverb = preparedReverb();
    const auto source = noise (blockSize, 4);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    auto high = false;

    for (auto _ : state)
    {
        for (const auto& setter : setters)
            setter.set (*reverb, high ? setter.high : setter.low);

        high = ! high;
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.begin(), source.end(), right.begin());
        reverb->process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (fourPlateReverb)->Name ("MegaOrvReverb/block")->Arg (64)->Arg (256)->Arg (4096);
BENCHMARK (setterCall)->Name ("MegaOrvReverb/setter")->DenseRange (0, (int) std::size (setters) - 1);
BENCHMARK (blockAfterEveryChange)->Name ("MegaOrvReverb/blockAfterEveryChange")->Arg (64);
