#include "StateTestProcessor.h"
#include "framework/UntrustedXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace tavrine;
using orv::test::StateTestProcessor;

namespace
{
std::string repeated (const char* piece, int times)
{
    return juce::String::repeatedString (juce::CharPointer_UTF8 (piece), times).toStdString();
}

std::unique_ptr<juce::XmlElement> parse (const std::string& text, juce::String& error)
{
    return parseUntrustedXml (text.data(), text.size(), error);
}

/** Attributes of distinct names with empty values. */
std::string distinctAttributes (int count)
{
    std::string result;

    for (int i = 0; i < count; ++i)
        result += " a" + std::to_string (i) + "=\"\"";

    return result;
}

// The limits as fixed numbers, from what a state holds rather than from the checker's own
// constants, so that a limit moved far from them fails here, whichever way it moved.
//
// The longest text in a state is a file reference: a path of at most 4096 bytes (PATH_MAX), each
// of which may be a character that the writer escapes; preset and bank names are file names of
// at most 255 bytes (NAME_MAX). One value may hold twice a path's escapes, and the whole text
// eight paths escaped throughout (each escape costs its place in its value: 4096 * 4095 / 2).
constexpr int pathBytes = 4096;
constexpr int escapesPerValue = 2 * pathBytes;
constexpr int escapedPathsInOneText = 8;

// A state of ours has about two dozen names, two elements, fifteen attributes on its root and two
// levels; these leave ample room beyond them.
constexpr int maxNames = 4096;
constexpr int maxElements = 4096;
constexpr int maxAttributesOfOneElement = 4096;
constexpr int maxDepth = 16;
} // namespace

//==============================================================================
TEST (UntrustedXml, EachLimitAcceptsTheMostAStateMayHoldAndRefusesOneMore)
{
    struct Case
    {
        const char* name;
        std::function<std::string (int)> makeText;
        int accepted;
        const char* refusal;
    };

    const Case cases[] = {
        { "references in one value", [] (int n) { return "<r v=\"" + repeated ("&#233;", n) + "\"/>"; },
          escapesPerValue, "too many escaped characters in one value" },
        // JUCE's writer escapes each of them, so they count as the references they become.
        { "non-ASCII characters in one value", [] (int n) { return "<r v=\"" + repeated ("\xc3\xa9", n) + "\"/>"; },
          escapesPerValue, "too many escaped characters in one value" },
        { "controls and angle brackets in one value", [] (int n) { return "<r v=\"" + repeated ("\t<>", n / 3) + repeated ("\n", n % 3) + "\"/>"; },
          escapesPerValue, "too many escaped characters in one value" },
        { "references in one text", [] (int n) { return "<r>" + repeated ("&amp;", n) + "</r>"; },
          escapesPerValue, "too many character references in one text" },
        { "paths escaped throughout", [] (int n)
          {
              std::string text = "<r";

              for (int i = 0; i < n; ++i)
                  text += " v" + std::to_string (i) + "=\"" + repeated ("&#1114111;", pathBytes) + "\"";

              return text + "/>";
          },
          escapedPathsInOneText, "too many escaped characters in long values" },
        { "distinct names", [] (int n) { return "<r" + distinctAttributes (n - 1) + "/>"; },
          maxNames, "too many different names" },
        { "elements", [] (int n) { return "<r>" + repeated ("<c/>", n - 1) + "</r>"; },
          maxElements, "too many elements" },
        { "texts and CDATA sections", [] (int n) { return "<r>" + repeated ("x<![CDATA[y]]>", (n - 1) / 2) + repeated ("x", (n - 1) % 2) + "</r>"; },
          maxElements, "too many elements" },
        { "attributes of one element", [] (int n) { return "<r" + repeated (" a=\"\"", n) + "/>"; },
          maxAttributesOfOneElement, "too many attributes in one element" },
        { "nested elements", [] (int n) { return repeated ("<a>", n) + repeated ("</a>", n); },
          maxDepth, "elements nested too deeply" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;

        EXPECT_TRUE (parse (c.makeText (c.accepted), error) != nullptr);
        EXPECT_EQ (error.toStdString(), "");

        EXPECT_TRUE (parse (c.makeText (c.accepted + 1), error) == nullptr);
        EXPECT_EQ (error.toStdString(), c.refusal);
    }
}

TEST (UntrustedXml, AStateWithTheLongestEscapedValuesThatPassSavesAndRestoresUnchanged)
{
    // Non-ASCII text, an ampersand, a quote and a line break each become a reference in the chunk.
    // A string parameter's value, since names are held to what a file name holds.
    const auto longValue = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9&\"\n"), escapesPerValue / 4);

    StateTestProcessor source ("Long values");
    source.pluginState.addStringParameter ("Notes", {});
    source.pluginState.stringParameters.getLast()->value = longValue;
    source.parameter ("size").setValue (0.125f);
    const auto chunk = source.saveChunk();
    const std::string text (static_cast<const char*> (chunk.getData()), chunk.getSize());
    EXPECT_NE (text.find ("Notes=\"&#233;&amp;&quot;&#10;&#233;"), std::string::npos);

    StateTestProcessor target ("Long values restored");
    target.pluginState.addStringParameter ("Notes", {});
    target.restoreChunk (chunk);
    EXPECT_EQ (target.pluginState.stringParameters.getLast()->value, longValue);
    EXPECT_EQ (target.valueBits(), source.valueBits());
    EXPECT_EQ (target.saveChunk(), chunk);
}

//==============================================================================
TEST (UntrustedXml, OnlyStrictUtf8Passes)
{
    // Each character's shortest form, from the edges of each length and of the surrogates,
    // passes and reads as its code point; every other form is refused before JUCE reads it.
    struct Accepted
    {
        const char* bytes;
        juce::juce_wchar codePoint;
    };

    const Accepted accepted[] {
        { "\x7f", 0x7f },
        { "\xc2\x80", 0x80 },
        { "\xdf\xbf", 0x7ff },
        { "\xe0\xa0\x80", 0x800 },
        { "\xed\x9f\xbf", 0xd7ff },
        { "\xee\x80\x80", 0xe000 },
        { "\xef\xbf\xbf", 0xffff },
        { "\xf0\x90\x80\x80", 0x10000 },
        { "\xf4\x8f\xbf\xbf", 0x10ffff },
    };

    for (const auto& c : accepted)
    {
        SCOPED_TRACE (juce::String::toHexString (c.codePoint));
        juce::String error;
        const auto xml = parse (std::string ("<r v=\"") + c.bytes + "\"/>", error);
        ASSERT_TRUE (xml != nullptr) << error;
        EXPECT_EQ (xml->getStringAttribute ("v"), juce::String::charToString (c.codePoint));
    }

    const char* const refused[] {
        "\xc0\x80",                 // two-byte forms of ASCII
        "\xc1\xbf",
        "\xe0\x80\x80",             // three-byte forms of what two bytes or one hold
        "\xe0\x80\xaf",
        "\xe0\x9f\xbf",
        "\xf0\x80\x80\xaf",         // four-byte forms of what three bytes hold
        "\xf0\x8f\xbf\xbf",
        "\xed\xa0\x80",             // surrogates: U+D800, U+DFFF, and a pair written as two characters
        "\xed\xbf\xbf",
        "\xed\xa0\xbd\xed\xb8\x80",
        "\xf4\x90\x80\x80",         // beyond U+10FFFF
        "\xf7\xbf\xbf\xbf",
        "\xf8\x88\x80\x80\x80",
        "\x80",                     // a continuation without a lead
        "\xc3",                     // a lead without its continuation
        "\xe2\x82",
        "\xfe",
    };

    for (const auto* bytes : refused)
    {
        SCOPED_TRACE (juce::String::toHexString (bytes, (int) std::strlen (bytes)));
        juce::String error;
        EXPECT_TRUE (parse (std::string ("<r v=\"") + bytes + "\"/>", error) == nullptr);
        EXPECT_EQ (error.toStdString(), "the text is not valid UTF-8");
    }
}

TEST (UntrustedXml, AUtf16FileReadsACharacterBeyondTheFirstPlaneAndRefusesALoneSurrogate)
{
    // JUCE's writer gives a little-endian file; other editors may write big-endian.
    const juce::TemporaryFile temporary ("orv");
    const auto& file = temporary.getFile();

    const auto utf16File = [] (bool bigEndian, std::initializer_list<juce::uint16> valueUnits)
    {
        std::vector<juce::uint16> units { 0xfeff };

        for (auto c : std::string ("<r v=\""))
            units.push_back ((juce::uint16) c);

        units.insert (units.end(), valueUnits);

        for (auto c : std::string ("\"/>"))
            units.push_back ((juce::uint16) c);

        std::string bytes;

        for (auto unit : units)
        {
            const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }

        return bytes;
    };

    for (const auto bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "big-endian" : "little-endian");
        juce::String error;

        const auto pair = utf16File (bigEndian, { 'a', 0xd83d, 0xde00, 'b' });
        ASSERT_TRUE (file.replaceWithData (pair.data(), pair.size()));
        const auto xml = parseUntrustedXmlFile (file, 1024, error);
        ASSERT_TRUE (xml != nullptr) << error;
        EXPECT_EQ (xml->getStringAttribute ("v"), "a" + juce::String::charToString (0x1f600) + "b");

        for (const auto& lone : { utf16File (bigEndian, { 0xd83d, 'b' }), utf16File (bigEndian, { 'a', 0xde00 }) })
        {
            ASSERT_TRUE (file.replaceWithData (lone.data(), lone.size()));
            EXPECT_TRUE (parseUntrustedXmlFile (file, 1024, error) == nullptr);
            EXPECT_EQ (error.toStdString(), "the text is not valid UTF-8");
        }
    }
}
