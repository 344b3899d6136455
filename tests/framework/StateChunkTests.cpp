/*
 * Checks how the processor writes and reads its state chunk: a four-byte magic, a little-endian
 * length, one line of XML text and a NUL byte. SavedState gives one processor whose parameters all
 * moved off their defaults, and keeps its chunk and bare text. makeChunk wraps any text in that
 * layout with a length field and NUL chosen by the test, so a case can break one part at a time.
 * The tests restore into fresh StateTestProcessor instances and compare parameter bits, preset
 * names, event logs, the remembered editor size and the locking during a restore.
 */
#include "StateTestProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace tavrine;
using orv::test::StateTestProcessor;

namespace
{
/** A processor whose parameters all differ from their defaults, and its chunk. */
struct SavedState
{
    SavedState()
    {
        // One value per parameter, taken by index; the format test later finds the 0.4f as the
        // "mix" attribute.
        const float values[] = { 1.0f, 0.1f, 0.2f, 0.3f, 0.4f };

        for (int i = 0; i < processor.pluginState.parameters.size(); ++i)
            processor.pluginState.parameters[i]->setValue (values[i]);

        processor.pluginState.presetName = "Saved";
        chunk = processor.saveChunk();
        // Skips the 8 header bytes (magic and length) and drops the trailing NUL: for a 300-byte
        // chunk the text is bytes 8 to 298, 291 characters.
        text = std::string (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9);
    }

    StateTestProcessor processor { "Chunk source" };
    juce::MemoryBlock chunk;
    std::string text;
};

// Writes the length field as given, not as measured, so a case can claim too much or too little;
// writeInt stores it little-endian, and withNul false leaves off the final byte. makeChunk ("", 0,
// false) is just the 8 header bytes.
juce::MemoryBlock makeChunk (const std::string& text, juce::uint32 lengthField, bool withNul = true)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) lengthField);
    out.write (text.data(), text.size());

    if (withNul)
        out.writeByte (0);

    return out.getMemoryBlock();
}

juce::MemoryBlock makeChunk (const std::string& text)
{
    // The matching form: the length field counts the text bytes, without the NUL.
    return makeChunk (text, (juce::uint32) text.size());
}

std::string replaced (std::string text, const std::string& what, const std::string& with)
{
    // Replaces the first occurrence only; the assertion catches a case whose anchor no longer
    // appears in the saved text.
    const auto at = text.find (what);
    jassert (at != std::string::npos);
    return text.replace (at, what.size(), with);
}

std::string repeated (const std::string& piece, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += piece;

    return result;
}
} // namespace

//==============================================================================
TEST (StateChunk, IsMagicLengthOneLineOfXmlAndANulByte)
{
    SavedState saved;
    const auto& chunk = saved.chunk;
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());

    // A chunk of 9 bytes or fewer would hold no text at all.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::vector<juce::uint8> (bytes, bytes + 4), (std::vector<juce::uint8> { 0x56, 0x43, 0x32, 0x21 }));
    // The length field counts only the text, so adding the 8 header bytes and the NUL gives the
    // whole size.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4) + 9, chunk.getSize());
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);
    EXPECT_EQ (saved.text.find_first_of ("\r\n"), std::string::npos);
    EXPECT_EQ (saved.text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PluginState preset=\"Saved\" bank=\"Arps\"", 0), 0u);

    // JUCE reads it as its own, and the same state saves to the same bytes.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    // The attribute holds the float 0.4f widened to double and written to 16 significant digits.
    EXPECT_EQ (xml->getStringAttribute ("mix"), "0.4000000059604645");
    // Saving the same state again gives the same bytes, so nothing in the chunk varies between
    // saves.
    EXPECT_EQ (saved.processor.saveChunk(), chunk);

    // A block that held something else is replaced from its first byte, not appended to.
    juce::MemoryBlock reused (chunk.getSize() * 3);
    // The 'x' bytes would show any leftover; the block must also shrink from three times the chunk
    // size to exactly its size.
    reused.fillWith ('x');
    saved.processor.getStateInformation (reused);
    EXPECT_EQ (reused, chunk);
}

TEST (StateChunk, RestoresEveryParameterAndReadsChunksThatJuceWrote)
{
    SavedState saved;
    StateTestProcessor target ("Chunk target");
    target.restoreChunk (saved.chunk);

    EXPECT_EQ (target.valueBits(), saved.processor.valueBits());
    EXPECT_EQ (target.pluginState.presetName, "Saved");
    // One "before" and one "after" event: the chunk is applied as a single change.
    EXPECT_EQ (target.events, (std::vector<juce::String> { "before", "after" }));

    juce::XmlElement xml ("PluginState");
    xml.setAttribute ("size", 0.875);
    juce::MemoryBlock juceChunk;
    // A chunk written by JUCE's copyXmlToBinary that names only "size" restores too, and that
    // parameter takes its value.
    juce::AudioProcessor::copyXmlToBinary (xml, juceChunk);
    target.restoreChunk (juceChunk);
    EXPECT_EQ (target.parameter ("size").getValue(), 0.875f);
}

TEST (StateChunk, RestoringHoldsTheCallbackLockAndSuspendsProcessing)
{
    SavedState saved;
    StateTestProcessor target ("Chunk lock");
    // Starts true, so the expectation fails if the hook never runs.
    bool otherThreadGotLock = true;
    bool suspended = false;

    // The size parameter's hook fires while the restore is under way, which is when the lock and
    // the suspension are sampled.
    target.onSizeChangedHook = [&] (float)
    {
        suspended = target.isSuspended();
        // Tried from another thread because a JUCE CriticalSection is reentrant: the restoring
        // thread itself would always get it.
        std::thread audioThread ([&]
                                 {
                                     otherThreadGotLock = target.getCallbackLock().tryEnter();

                                     // Released only when taken, so the check leaves no lock held.
                                     if (otherThreadGotLock)
                                         target.getCallbackLock().exit();
                                 });
        audioThread.join();
    };

    target.restoreChunk (saved.chunk);
    EXPECT_FALSE (otherThreadGotLock);
    EXPECT_TRUE (suspended);
    // Processing resumes once the restore is done.
    EXPECT_FALSE (target.isSuspended());
}

TEST (StateChunk, CarriesTheRememberedEditorSize)
{
    StateTestProcessor processor;
    processor.lastUIWidth = 900;
    processor.lastUIHeight = 373;
    const auto chunk = processor.saveChunk();

    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("UIWidth"), "900");
    EXPECT_EQ (xml->getStringAttribute ("UIHeight"), "373");

    // Zeroed first, so the values below show the restore set them.
    processor.lastUIWidth = 0;
    processor.lastUIHeight = 0;
    processor.restoreChunk (chunk);
    EXPECT_EQ (processor.lastUIWidth, 900);
    EXPECT_EQ (processor.lastUIHeight, 373);

    // A new instance has no such string parameters yet: it takes the parameters, not the size.
    StateTestProcessor fresh ("Fresh instance");
    fresh.parameter ("size").setValue (0.0f);
    fresh.restoreChunk (chunk);
    // The chunk's size of 0.5 replaces the 0 set above, so the parameters applied even though the
    // size did not.
    EXPECT_EQ (fresh.parameter ("size").getValue(), 0.5f);
    EXPECT_EQ (fresh.lastUIWidth, 0);
    EXPECT_EQ (fresh.lastUIHeight, 0);
}

TEST (StateChunk, SavingRepeatedlyKeepsOneSizeEntryEach)
{
    StateTestProcessor processor;
    const auto withoutSize = processor.saveChunk();
    // With width and height at 0, no UIWidth entry is written.
    EXPECT_EQ (withoutSize.toString().indexOf ("UIWidth"), -1);

    // Each save with a nonzero size stores it as string parameters; repeating it must update those
    // entries, not add more.
    for (int i = 0; i < 10; ++i)
    {
        processor.lastUIWidth = 800 + i;
        processor.lastUIHeight = 300 + i;
        processor.saveChunk();
    }

    int widths = 0, heights = 0;

    for (auto* stringParameter : processor.pluginState.stringParameters)
    {
        widths += stringParameter->name == "UIWidth" ? 1 : 0;
        heights += stringParameter->name == "UIHeight" ? 1 : 0;
    }

    EXPECT_EQ (widths, 1);
    EXPECT_EQ (heights, 1);
    // The width entry comes first and holds the last width saved, 800 + 9.
    EXPECT_EQ (processor.pluginState.stringParameters[0]->value, "809");
}

TEST (StateChunk, ReadsTheRememberedSizeAsADecimalNumber)
{
    struct Case
    {
        const char* text;
        int expected;
    };

    // Leading spaces and a plus sign are skipped and reading stops at the first non-digit, so "
    // +512px" gives 512; no digits give 0, and a value too large for an int stops at 2147483647.
    for (const auto& c : { Case { "640", 640 }, Case { "  +512px", 512 }, Case { "wide", 0 }, Case { "99999999999", 2147483647 } })
    {
        SCOPED_TRACE (c.text);
        StateTestProcessor processor;
        // The entry must exist beforehand; a fresh instance takes no size from a chunk.
        processor.pluginState.addStringParameter ("UIWidth", "1");

        juce::XmlElement xml ("PluginState");
        xml.setAttribute ("UIWidth", c.text);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (xml, chunk);
        processor.restoreChunk (chunk);

        EXPECT_EQ (processor.lastUIWidth, c.expected);
        // There is no UIHeight attribute, so the height stays 0.
        EXPECT_EQ (processor.lastUIHeight, 0);
    }
}

//==============================================================================
TEST (StateChunk, AnInvalidChunkAppliesNothingAndTheInstanceKeepsWorking)
{
    SavedState saved;
    const auto& text = saved.text;
    // The XML declaration and its trailing space, the prefix the saved text starts with, for
    // hand-built chunks.
    const auto header = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");

    struct Case
    {
        const char* name;
        juce::MemoryBlock chunk;
    };

    // Each case breaks one part: the header size, the magic, the length field, the text, its
    // UTF-8, the markup, the root tag, or it is input large enough to take long to parse.
    // 0xfffffff0u read as a signed 32-bit length is -16.
    const Case cases[] = {
        { "no bytes", {} },
        { "eight bytes", makeChunk ("", 0, false) },
        { "nine bytes", makeChunk ("", 1) },
        { "wrong magic", [&] { auto c = makeChunk (text); c[3] = '?'; return c; }() },
        { "zero length", makeChunk (text, 0) },
        { "negative length", makeChunk (text, 0xfffffff0u) },
        { "text cut in half", makeChunk (text.substr (0, text.size() / 2)) },
        { "length cuts the text", makeChunk (text, (juce::uint32) text.size() - 10) },
        { "damaged markup", makeChunk (replaced (text, "\"Saved\"", "\"Saved")) },
        { "not UTF-8", makeChunk (replaced (text, "Saved", "Sa\xff\xfe")) },
        { "overlong UTF-8", makeChunk (replaced (text, "Saved", "Sa\xc0\x80")) },
        { "UTF-8 cut inside a character", makeChunk (text + "\xe2\x82") },
        { "foreign root tag", makeChunk (replaced (replaced (text, "<PluginState", "<Settings"), "</PluginState>", "</Settings>")) },
        { "unclosed deep nesting", makeChunk (header + "<PluginState>" + repeated ("<a>", 200000)) },
        { "closed deep nesting", makeChunk (header + "<PluginState>" + repeated ("<a>", 50) + repeated ("</a>", 50) + "</PluginState>") },
        { "entity expansion", makeChunk ("<!DOCTYPE r [<!ENTITY a \"<PluginState size='0.9'>&a;</PluginState>\">]><r>&a;</r>") },
        { "unknown entity", makeChunk (replaced (text, "Saved", "&unknown;")) },
        { "unterminated character reference", makeChunk (header + "<PluginState size=\"0.9\">&#x") },
        { "character reference beyond Unicode", makeChunk (replaced (text, "Saved", "&#x110000;")) },
        { "processing instruction inside", makeChunk (header + "<PluginState size=\"0.9\"><?pi x?>text</PluginState>") },
        { "unquoted attribute", makeChunk (header + "<PluginState size=0.9/>") },
        // JUCE's reader takes a time that grows with the square of the references in one value.
        { "8 MB name of &amp;", makeChunk (replaced (text, "Saved", repeated ("&amp;", (8 << 20) / 5))) },
        { "8 MB name of &#233;", makeChunk (replaced (text, "Saved", repeated ("&#233;", (8 << 20) / 6))) },
        { "1000 &amp; after 8 MB of letters", makeChunk (replaced (text, "Saved", repeated ("x", 8 << 20) + repeated ("&amp;", 1000))) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateTestProcessor target ("Invalid chunks");
        target.parameter ("size").setValue (0.0625f);
        // Set to 640, so the check below shows that even a rejected chunk clears the remembered
        // width to 0.
        target.lastUIWidth = 640;
        const auto before = target.valueBits();

        target.restoreChunk (c.chunk);

        EXPECT_EQ (target.valueBits(), before);
        EXPECT_TRUE (target.events.empty());
        EXPECT_EQ (target.pluginState.presetName, "Init");
        EXPECT_EQ (target.lastUIWidth, 0);
        EXPECT_FALSE (target.isSuspended());
        // A rejected chunk leaves no debug file in the product folder either.
        EXPECT_FALSE (target.pluginState.productFolder.getChildFile ("Preset Debug.txt").exists());

        // A good chunk right after shows the instance still restores normally.
        target.restoreChunk (saved.chunk);
        EXPECT_EQ (target.valueBits(), saved.processor.valueBits());
    }
}

TEST (StateChunk, ChunksThatAreUnusualButWellFormedStillApply)
{
    SavedState saved;
    const auto& text = saved.text;

    struct Case
    {
        const char* name;
        juce::MemoryBlock chunk;
    };

    // A length field larger than the data, a missing NUL and bytes after it are all tolerated, as
    // are a 4 MB attribute and character references in the preset name.
    const Case cases[] = {
        { "length beyond the data", makeChunk (text, 0x7fffffffu) },
        { "no NUL byte at the end", makeChunk (text, (juce::uint32) text.size(), false) },
        { "bytes after the NUL", [&] { auto c = makeChunk (text); c.append ("\xff\xff", 2); return c; }() },
        { "a huge attribute", makeChunk (replaced (text, "PresetVersion", "Notes=\"" + repeated ("x", 4 << 20) + "\" PresetVersion")) },
        { "character references", makeChunk (replaced (text, "\"Saved\"", "\"S&#97;v&#x65;&amp;d\"")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateTestProcessor target ("Unusual chunks");
        target.restoreChunk (c.chunk);
        // Each chunk applies in full: every parameter matches the source processor.
        EXPECT_EQ (target.valueBits(), saved.processor.valueBits());
    }
}

TEST (StateChunk, AnswersTheHostFacingQuestionsWithTheFrameworksDefaults)
{
    StateTestProcessor processor;
    processor.pluginState.presetName = "Hall";

    EXPECT_EQ (processor.getName(), "Tavrine Orv Reverb");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // There is one program, so any index answers with the current preset name.
    EXPECT_EQ (processor.getProgramName (3), "Hall");
    // Channel names are the channel numbers counted from 1.
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.isInputChannelStereoPair (0));
    EXPECT_TRUE (processor.isOutputChannelStereoPair (0));
    EXPECT_FALSE (processor.silenceInProducesSilenceOut());

    // Program changes and renames are ignored: the program stays 0 and its name stays the
    // preset's.
    processor.setCurrentProgram (2);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Hall");
}
