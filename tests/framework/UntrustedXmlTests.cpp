#include "StateTestProcessor.h"
#include "framework/UntrustedXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

constexpr auto escapesPerValue = maxUntrustedXmlEscapesPerValue;

/** As many values of the most escapes one value may hold as the total work allows. */
constexpr auto fullValuesInTheWork = (int) (maxUntrustedXmlEscapeWork / ((juce::int64) escapesPerValue * (escapesPerValue - 1) / 2));
} // namespace

//==============================================================================
TEST (UntrustedXml, EveryLimitAcceptsTextAtItAndRefusesTextOneBeyond)
{
    struct Case
    {
        const char* name;
        std::function<std::string (int)> makeText;
        int limit;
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
        { "values of the most references", [] (int n)
          {
              std::string text = "<r";

              for (int i = 0; i < n; ++i)
                  text += " v" + std::to_string (i) + "=\"" + repeated ("&#1114111;", escapesPerValue) + "\"";

              return text + "/>";
          },
          fullValuesInTheWork, "too many escaped characters in long values" },
        { "distinct names", [] (int n) { return "<r" + distinctAttributes (n - 1) + "/>"; },
          maxUntrustedXmlNames, "too many different names" },
        { "elements", [] (int n) { return "<r>" + repeated ("<c/>", n - 1) + "</r>"; },
          maxUntrustedXmlElements, "too many elements" },
        { "texts and CDATA sections", [] (int n) { return "<r>" + repeated ("x<![CDATA[y]]>", (n - 1) / 2) + repeated ("x", (n - 1) % 2) + "</r>"; },
          maxUntrustedXmlElements, "too many elements" },
        { "attributes of one element", [] (int n) { return "<r" + repeated (" a=\"\"", n) + "/>"; },
          maxUntrustedXmlAttributesPerElement, "too many attributes in one element" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;

        EXPECT_NE (parse (c.makeText (c.limit), error), nullptr);
        EXPECT_EQ (error, "");

        EXPECT_EQ (parse (c.makeText (c.limit + 1), error), nullptr);
        EXPECT_EQ (error, c.refusal);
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
