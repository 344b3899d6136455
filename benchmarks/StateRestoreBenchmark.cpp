// Restoring a host's state chunk of a few megabytes: plain letters beside the crafted forms that
// make an XML reader's work grow faster than its input (many character references in one value,
// very many attributes with distinct names, very many children) or that a record would multiply
// (a sequencer record of a million short steps). Side by side in one run, so the crafted chunks
// show as a ratio to the plain one of the same size.

#include "ScratchDataFolder.h"
#include "framework/UntrustedXml.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace
{
enum class Content
{
    plainLetters,
    ampersandReferences,
    numericReferences,
    distinctAttributes,
    children,
    escapesAtTheLimits,
    sequencerSteps
};

/** The text of `numBytes` bytes that the chunk's preset name or root element gets. */
juce::String makeBody (Content content, int numBytes)
{
    juce::MemoryOutputStream out ((size_t) numBytes + 64);

    const auto repeat = [&out, numBytes] (const char* piece)
    {
        const auto length = std::strlen (piece);

        while (out.getDataSize() + length <= (size_t) numBytes)
            out.write (piece, length);
    };

    switch (content)
    {
        case Content::plainLetters:        repeat ("a"); break;
        case Content::ampersandReferences: repeat ("&amp;"); break;
        case Content::numericReferences:   repeat ("&#233;"); break;
        case Content::children:            repeat ("<a/>"); break;
        case Content::sequencerSteps:      repeat ("0,0,0,1,"); break;

        case Content::escapesAtTheLimits:
            repeat ("a");
            break;

        case Content::distinctAttributes:
            for (int i = 0; out.getDataSize() + 16 <= (size_t) numBytes; ++i)
                out << " a" << juce::String::toHexString (i) << "=\"\"";
            break;
    }

    return out.toUTF8();
}

/** The processor's own chunk with the body put in: as the preset name, as further attributes of
    the root element or as further children. */
juce::MemoryBlock makeChunk (juce::AudioProcessor& processor, Content content, int numBytes)
{
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    auto text = juce::String::fromUTF8 (static_cast<const char*> (own.getData()) + 8, (int) own.getSize() - 9);
    const auto body = makeBody (content, numBytes);

    if (content == Content::escapesAtTheLimits)
    {
        // The costliest values the reader accepts: characters of four UTF-8 bytes, each written
        // as a reference, as many in one value and as many such values as the limits allow,
        // beside plain letters up to the size.
        juce::String value;

        for (int i = 0; i < tavrine::maxUntrustedXmlEscapesPerValue; ++i)
            value << "&#1114111;";

        const auto valueWork = (juce::int64) tavrine::maxUntrustedXmlEscapesPerValue * (tavrine::maxUntrustedXmlEscapesPerValue - 1) / 2;
        juce::String values;

        for (int i = 0; i < (int) (tavrine::maxUntrustedXmlEscapeWork / valueWork); ++i)
            values << " Escapes" << i << "=\"" << value << "\"";

        text = text.replace ("preset=\"Init\"", "preset=\"" + body.dropLastCharacters (values.length()) + "\"" + values);
    }
    else if (content == Content::distinctAttributes)
        text = text.replace ("<PluginState ", "<PluginState" + body + " ");
    else if (content == Content::children)
        text = text.replace ("</PluginState>", body + "</PluginState>");
    else if (content == Content::sequencerSteps)
        text = text.replace ("Seq=\"\"", "Seq=\"" + body + "\"");
    else
        text = text.replace ("preset=\"Init\"", "preset=\"" + body + "\"");

    juce::MemoryOutputStream chunk;
    chunk.writeInt (0x21324356);
    chunk.writeInt ((int) text.getNumBytesAsUTF8());
    chunk << text;
    chunk.writeByte (0);
    return chunk.getMemoryBlock();
}

void restoreChunk (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const orv::bench::ScratchDataFolder dataFolder;

    const auto content = (Content) state.range (0);
    const auto numBytes = (int) state.range (1);
    TavrineAlgorithmicReverbAudioProcessor processor;
    const auto chunk = makeChunk (processor, content, numBytes);

    for (auto _ : state)
    {
        // Each restore starts from a name that no chunk holds, so an applied chunk shows.
        processor.pluginState.presetName = "Before";
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    state.SetBytesProcessed (state.iterations() * (juce::int64) chunk.getSize());
    state.SetLabel (processor.pluginState.presetName == "Before" ? "refused" : "applied");
}

/** Chunks of the same size, each with attribute names that no earlier one had, restored one after
    the other into one instance, as a host restores the instances of a project. */
void restoreChunksOfNewNames (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const orv::bench::ScratchDataFolder dataFolder;

    constexpr int namesPerChunk = 4000;
    TavrineAlgorithmicReverbAudioProcessor processor;
    juce::int64 serial = 0, bytes = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PluginState";

        for (int i = 0; i < namesPerChunk; ++i)
            text << " n" << juce::String (serial++) << "=\"\"";

        text << "/>";
        juce::MemoryOutputStream chunk;
        chunk.writeInt (0x21324356);
        chunk.writeInt ((int) text.getDataSize());
        chunk << text.toUTF8();
        chunk.writeByte (0);
        bytes += (juce::int64) chunk.getDataSize();
        state.ResumeTiming();

        processor.setStateInformation (chunk.getData(), (int) chunk.getDataSize());
    }

    state.SetBytesProcessed (bytes);
}

void everyContent (benchmark::internal::Benchmark* benchmark)
{
    constexpr int eightMegabytes = 8 * 1024 * 1024;

    benchmark->ArgNames ({ "content", "bytes" });

    for (auto content : { Content::plainLetters, Content::ampersandReferences, Content::numericReferences,
                          Content::distinctAttributes, Content::children, Content::escapesAtTheLimits,
                          Content::sequencerSteps })
        benchmark->Args ({ (int) content, eightMegabytes });
}
} // namespace

// content: 0 plain letters in the preset name, 1 "&amp;" in it, 2 "&#233;" in it,
// 3 distinct attribute names on the root element, 4 empty children of the root element,
// 5 plain letters in the preset name beside the costliest references that the reader accepts,
// 6 the sequencer's steps.
BENCHMARK (restoreChunk)->Name ("StateChunkRestore")->Apply (everyContent)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (restoreChunksOfNewNames)->Name ("StateChunkRestoreNewNames")->Iterations (200)->Unit (benchmark::kMillisecond)->UseRealTime();
