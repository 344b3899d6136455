#pragma once

// A small product for the state tests: one parameter of each kind, bound to plain fields.

#include "PellTestProcessor.h"

#include <cstring>
#include <vector>

namespace orv::test
{
class StateTestProcessor final : public PellTestProcessor
{
public:
    explicit StateTestProcessor (const juce::String& productFolderName = "State tests")
        : PellTestProcessor (productFolderName)
    {
        // Defaults chosen so that their normalised values are exact binary fractions.
        pluginState.addAudioParameter (new tavrine::OnOffParameter ("bypass", "Bypass", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
        pluginState.addAudioParameter (new tavrine::MilliSecondsParameter ("predelay", "PreDelay", 150.0f, 0.0f, 200.0f, 0.0f, 1.0f));
        pluginState.addAudioParameter (new tavrine::PercentParameter ("size", "Size", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f));
        pluginState.addAudioParameter (new tavrine::FrequencyParameter ("damp", "Damping", 10000.0f, 1000.0f, 100000.0f, 0.0f));
        pluginState.addAudioParameter (new tavrine::MixParameter ("mix", "Dry/Wet", 0.25f, 0.0f, 1.0f, 0.0f, 1.0f));

        pluginState.bindToFunction ("damp", [this] (float hz) { dampingHz = hz; });
        pluginState.bindToFunction ("size", [this] (float v) { onSizeChanged (v); });
    }

    void beforePresetLoaded() override { events.push_back ("before"); }
    void presetLoaded() override { events.push_back ("after"); }

    float LoadingOldParameterValueFromPreset (juce::String id, float value) override
    {
        ++oldValueCalls;
        return PellAudioProcessor::LoadingOldParameterValueFromPreset (id, value);
    }

    tavrine::PellAudioParameter& parameter (const juce::String& id) { return pluginState.getParameterForID (id); }

    /** The normalised values as raw bits, for bit-for-bit comparisons. */
    std::vector<juce::uint32> valueBits() const
    {
        std::vector<juce::uint32> bits;

        for (auto* p : pluginState.parameters)
        {
            const auto v = p->getValue();
            juce::uint32 b;
            std::memcpy (&b, &v, sizeof (b));
            bits.push_back (b);
        }

        return bits;
    }

    juce::MemoryBlock saveChunk()
    {
        juce::MemoryBlock chunk;
        getStateInformation (chunk);
        return chunk;
    }

    void restoreChunk (const juce::MemoryBlock& chunk) { setStateInformation (chunk.getData(), (int) chunk.getSize()); }

    float dampingHz = 0.0f;
    std::vector<juce::String> events;
    int oldValueCalls = 0;

    /** Called from the "size" binding: lets a test look inside a state load. */
    std::function<void (float)> onSizeChangedHook;

private:
    void onSizeChanged (float v)
    {
        if (onSizeChangedHook)
            onSizeChangedHook (v);
    }
};
} // namespace orv::test
