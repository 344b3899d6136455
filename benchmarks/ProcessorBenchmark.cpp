// The whole audio callback (engine, mono mixes, level meter) beside the bare engine of the same
// instance, per stereo frame at 48 kHz, so that the processor's own overhead shows as a ratio; and
// one parameter change as a host makes it (setValue with its bound function).

#include "ScratchDataFolder.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;

template <bool wholeCallback>
void processorVersusEngine (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const orv::bench::ScratchDataFolder dataFolder;

    const auto blockLength = (int) state.range (0);
    TavrineAlgorithmicReverbAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockLength);

    juce::AudioBuffer<float> source (2, blockLength);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockLength; ++i)
            source.setSample (channel, i, random.nextFloat() - 0.5f);

    juce::AudioBuffer<float> block (2, blockLength);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Fresh input each time, so the output never feeds back into the input.
        block.copyFrom (0, 0, source, 0, 0, blockLength);
        block.copyFrom (1, 0, source, 1, 0, blockLength);

        if constexpr (wholeCallback)
            processor.processBlock (block, midi);
        else
            processor.reverb.process (block.getWritePointer (0), block.getWritePointer (1), blockLength);

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockLength);
    state.SetLabel ("items = stereo frames");
}
} // namespace

BENCHMARK_TEMPLATE (processorVersusEngine, true)->Name ("ProcessorProcessBlock")->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK_TEMPLATE (processorVersusEngine, false)->Name ("ProcessorBareEngine")->Arg (64)->Arg (256)->Arg (1024);

namespace
{
void parameterSetValue (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const orv::bench::ScratchDataFolder dataFolder;

    TavrineAlgorithmicReverbAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 256);
    auto& parameter = *processor.pluginState.parameters[(int) state.range (0)];
    state.SetLabel (parameter.paramID.toStdString());
    auto high = false;

    for (auto _ : state)
    {
        parameter.setValue (high ? 0.8f : 0.2f);
        high = ! high;
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (parameterSetValue)->Name ("ParameterSetValue")->DenseRange (0, 9);
