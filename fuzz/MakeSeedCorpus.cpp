// Writes the fuzz targets' seed corpus: state chunks and preset files made by the framework
// itself, from a fresh state to one with every section filled.
//
// Usage: orv_fuzz_seeds <chunk folder> <preset folder>

#include "FuzzProcessor.h"
#include "framework/UntrustedXml.h"

#include <iostream>

namespace
{
void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    if (! folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
        orv::fuzz::fail ("a seed could not be written");
}

void writeSeeds (orv::fuzz::FuzzProcessor& processor, const juce::File& chunks, const juce::File& presets, const juce::String& name)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    writeSeed (chunks, name + ".chunk", chunk);

    // Presets are the same element in the small files' text format, as the editor saves them.
    const auto xml = processor.pluginState.convertStateToXml();
    writeSeed (presets, name + ".orv", juce::MemoryBlock (xml->toString().toRawUTF8(), xml->toString().getNumBytesAsUTF8()));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: orv_fuzz_seeds <chunk folder> <preset folder>\n";
        return 2;
    }

    orv::fuzz::setUpEnvironment();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto chunks = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto presets = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    chunks.createDirectory();
    presets.createDirectory();

    {
        orv::fuzz::FuzzProcessor fresh;
        fresh.lastUIWidth = 0;
        writeSeeds (fresh, chunks, presets, "fresh");
    }

    orv::fuzz::FuzzProcessor full;
    full.fillEverySection();
    writeSeeds (full, chunks, presets, "every-section");

    {
        // The longest escaped names a state may hold: each character becomes a reference, and
        // JUCE's reader spends time on the square of the references in one value, so mutations
        // that repeat parts of these reach the inputs that would be slow.
        orv::fuzz::FuzzProcessor longNames;
        const auto name = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9&\"\n"), tavrine::maxUntrustedXmlEscapesPerValue / 4);
        longNames.pluginState.presetName = name;
        longNames.pluginState.bankName = name;
        writeSeeds (longNames, chunks, presets, "long-names");
    }

    // An older state: sequencer steps in threes, no preset version.
    juce::XmlElement old ("PluginState");
    old.setAttribute ("preset", "Old");
    old.setAttribute ("size", 0.75);
    old.createNewChildElement ("SeqPreset")->setAttribute ("Seq", "1,2,0.5,3,4,0.25");
    juce::MemoryBlock oldChunk;
    juce::AudioProcessor::copyXmlToBinary (old, oldChunk);
    writeSeed (chunks, "version-1.chunk", oldChunk);

    std::cout << "seeds written: " << chunks.getNumberOfChildFiles (juce::File::findFiles)
              << " chunks, " << presets.getNumberOfChildFiles (juce::File::findFiles) << " presets\n";
    return 0;
}
