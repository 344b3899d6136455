#include "framework/UntrustedXml.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <unordered_set>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace tavrine
{
namespace untrustedXml
{
namespace
{
/** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. JUCE's own check lets
    overlong forms through, which its parser then reads as an early end of the text. Our writer puts
    every character beyond ASCII into a reference, so none of this is refused in a state of ours. */
bool isStrictUtf8 (const unsigned char* p, const unsigned char* end)
{
    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int numContinuations = 0;
        unsigned char lowestSecond = 0x80, highestSecond = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       { numContinuations = 1; }
        else if (lead == 0xe0)                  { numContinuations = 2; lowestSecond = 0xa0; }
        else if (lead == 0xed)                  { numContinuations = 2; highestSecond = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  { numContinuations = 2; }
        else if (lead == 0xf0)                  { numContinuations = 3; lowestSecond = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  { numContinuations = 3; }
        else if (lead == 0xf4)                  { numContinuations = 3; highestSecond = 0x8f; }
        else                                    { return false; }

        if (end - p < numContinuations || *p < lowestSecond || *p > highestSecond)
            return false;

        for (int i = 1; i < numContinuations; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += numContinuations;
    }

    return true;
}

/** The text of UTF-16 bytes that start with a byte-order mark. JUCE's createStringFromData ()
    keeps each half of a surrogate pair as a character of its own, which the UTF-8 check refuses;
    JUCE's UTF-16 reader joins them. A lone half still reaches the check and is refused there. */
juce::String fromUtf16 (const char* bytes, size_t numBytes)
{
    const auto bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes);
    const auto numUnits = numBytes / 2 - 1;
    juce::HeapBlock<juce::CharPointer_UTF16::CharType> units (numUnits + 1, true);

    for (size_t i = 0; i < numUnits; ++i)
    {
        const auto* unit = bytes + 2 * (i + 1);
        units[i] = (juce::CharPointer_UTF16::CharType) (bigEndian ? juce::ByteOrder::bigEndianShort (unit)
                                                                  : juce::ByteOrder::littleEndianShort (unit));
    }

    return juce::String (juce::CharPointer_UTF16 (units.get()));
}

/** Whether JUCE's XML writer puts the character into an attribute value as it is, rather than as
    a character reference. */
bool isWrittenAsItIs (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c != 0 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", c) != nullptr);
}

/** Walks the text the way JUCE's XmlDocument will, accepting only constructs on which that
    parser's path is known and bounded; see parseUntrustedXml (). */
class XmlTextCheck
{
public:
    XmlTextCheck (const char* start, const char* finish) : p (start), end (finish) {}

    bool run()
    {
        if (p == end)
            return fail ("not enough input");

        // Before the root element: blanks, comments and processing instructions (the XML declaration).
        for (const Section* skipped = &comment; skipped != nullptr;)
        {
            skipBlanks();

            if (! skipSection ({ &comment, &header }, skipped))
                return false;
        }

        if (startsWith ("<!DOCTYPE"))
            return fail ("document type declarations are not accepted");

        if (p == end || *p != '<')
            return fail ("no document element");

        for (int depth = 0;;)
        {
            // p is at the '<' of a start tag.
            ++p;

            if (! skipName ("tag name missing"))
                return false;

            if (++depth > maxUntrustedXmlDepth)
                return fail ("elements nested too deeply");

            if (! countElement() || ! readAttributes())
                return false;

            if (startsWith ("/>"))
            {
                p += 2;

                if (--depth == 0)
                    return true;
            }
            else
            {
                ++p;
            }

            // Content of the innermost open element, up to the next child's start tag.
            for (;;)
            {
                if (! skipContentText())
                    return false;

                if (p == end)
                    return fail ("unmatched tags");

                const Section* skipped = nullptr;

                if (! skipSection ({ &comment, &cdata }, skipped))
                    return false;

                // JUCE keeps a CDATA section as a text element and drops a comment.
                if (skipped == &cdata && ! countElement())
                    return false;

                if (skipped != nullptr)
                    continue;

                if (startsWith ("</"))
                {
                    p += 2;

                    if (! skipPast (">"))
                        return fail ("unmatched tags");

                    if (--depth == 0)
                        return true;
                }
                else if (startsWith ("<!") || startsWith ("<?"))
                {
                    // JUCE's parser loops forever on a processing instruction inside an element.
                    return fail ("tag name missing");
                }
                else
                {
                    break;
                }
            }
        }
    }

    juce::String error;

private:
    bool fail (const char* reason)
    {
        error = reason;
        return false;
    }

    bool startsWith (const char* prefix) const
    {
        const auto length = std::strlen (prefix);
        return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
    }

    bool startsWithIgnoringCase (const char* prefix) const
    {
        const auto length = std::strlen (prefix);

        if ((size_t) (end - p) < length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) p[i]) != (juce::juce_wchar) prefix[i])
                return false;

        return true;
    }

    bool skipPast (const char* terminator)
    {
        const auto length = std::strlen (terminator);

        for (auto q = p; (size_t) (end - q) >= length; ++q)
        {
            if (std::memcmp (q, terminator, length) == 0)
            {
                p = q + length;
                return true;
            }
        }

        return false;
    }

    /** A part of the text that runs from its opener through its closer. */
    struct Section
    {
        const char* opener;
        const char* closer;
        const char* unterminated;
    };

    static constexpr Section comment { "<!--", "-->", "unterminated comment" };
    static constexpr Section header { "<?", "?>", "malformed header" };
    static constexpr Section cdata { "<![CDATA[", "]]>", "unterminated CDATA section" };

    // When p is at the opener of one of the sections, skips through its closer; `skipped` tells
    // which one started here, if any. False only for a section that is not closed.
    bool skipSection (std::initializer_list<const Section*> sections, const Section*& skipped)
    {
        skipped = nullptr;

        for (const auto* section : sections)
        {
            if (startsWith (section->opener))
            {
                skipped = section;
                p += std::strlen (section->opener);
                return skipPast (section->closer) || fail (section->unterminated);
            }
        }

        return true;
    }

    // Skips an attribute value up to its closing quote or the end, accepting only complete
    // references and counting what JUCE's reader and writer escape (see maxUntrustedXmlEscapeWork).
    bool skipAttributeValue (char quote)
    {
        juce::int64 position = 0;
        int numEscapes = 0;

        for (; p < end && *p != quote; ++position)
        {
            const auto c = (unsigned char) *p;
            const auto isEscape = c == '&' || (c < 0x80 && ! isWrittenAsItIs (c)) || c >= 0xc0;

            if (c == '&')
            {
                if (! skipReference())
                    return fail ("illegal escape sequence");
            }
            else
            {
                // A character's UTF-8 continuation bytes are skipped with it.
                for (++p; p < end && (*p & 0xc0) == 0x80; ++p) {}
            }

            if (! isEscape)
                continue;

            if (++numEscapes > maxUntrustedXmlEscapesPerValue)
                return fail ("too many escaped characters in one value");

            escapeWork += position;

            if (escapeWork > maxUntrustedXmlEscapeWork)
                return fail ("too many escaped characters in long values");
        }

        return true;
    }

    // Skips text between tags up to the next '<' or the end, accepting only complete references.
    bool skipContentText()
    {
        int numReferences = 0;
        bool isBlank = true;

        while (p < end && *p != '<')
        {
            if (*p == '&')
            {
                if (++numReferences > maxUntrustedXmlEscapesPerValue)
                    return fail ("too many character references in one text");

                if (! skipReference())
                    return fail ("illegal escape sequence");

                isBlank = false;
            }
            else
            {
                isBlank = isBlank && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n');
                ++p;
            }
        }

        // JUCE keeps text that is not blank as an element of its own.
        return isBlank || countElement();
    }

    bool countElement()
    {
        return ++numElements <= maxUntrustedXmlElements || fail ("too many elements");
    }

    void skipBlanks()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }

    static bool isNameStart (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameChar (char c)
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // ASCII names only: every name JUCE accepts without an assertion and the state format needs.
    // Each distinct one is counted, since JUCE keeps it in its pool of names.
    bool skipName (const char* reasonWhenMissing)
    {
        if (p == end || ! isNameStart (*p))
            return fail (reasonWhenMissing);

        const auto* start = p;

        while (p < end && isNameChar (*p))
            ++p;

        names.emplace (start, (size_t) (p - start));
        return (int) names.size() <= maxUntrustedXmlNames || fail ("too many different names");
    }

    // Leaves p at the "/>" or ">" that ends the start tag.
    bool readAttributes()
    {
        for (int numAttributes = 0;; ++numAttributes)
        {
            skipBlanks();

            if (p == end)
                return fail ("unmatched tags");

            if (*p == '>' || startsWith ("/>"))
                return true;

            if (numAttributes == maxUntrustedXmlAttributesPerElement)
                return fail ("too many attributes in one element");

            if (! skipName ("illegal character found in tag"))
                return false;

            skipBlanks();

            if (p == end || *p != '=')
                return fail ("expected '=' after attribute");

            ++p;
            skipBlanks();

            if (p == end || (*p != '"' && *p != '\''))
                return fail ("expected a quoted attribute value");

            const auto quote = *p++;

            if (! skipAttributeValue (quote))
                return false;

            if (p == end)
                return fail ("unmatched quotes");

            ++p;
        }
    }

    // p is at '&'. JUCE resolves an unknown entity by skipping to the next ';' anywhere in the
    // text, and reads past the end of an unterminated numeric one: only complete references pass.
    bool skipReference()
    {
        ++p;

        for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (named))
            {
                p += std::strlen (named);
                return true;
            }
        }

        if (p == end || *p != '#')
            return false;

        ++p;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        const int maxDigits = hex ? 8 : 12;

        if (hex)
            ++p;

        juce::int64 code = 0;
        int numDigits = 0;

        for (; p < end && *p != ';'; ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            if (digit < 0 || ++numDigits > maxDigits)
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        if (p == end || numDigits == 0 || code < 1 || code > 0x10ffff)
            return false;

        ++p;
        return true;
    }

    const char* p;
    const char* const end;
    int numElements = 0;
    juce::int64 escapeWork = 0;
    std::unordered_set<std::string_view> names;
};
} // namespace
} // namespace untrustedXml

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8Text, size_t numBytes, juce::String& error)
{
    error.clear();

    if (utf8Text == nullptr)
        numBytes = 0;

    const auto length = numBytes == 0 ? size_t { 0 } : ::strnlen (utf8Text, numBytes);

    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8Text);

    if (! untrustedXml::isStrictUtf8 (bytes, bytes + length))
    {
        error = "the text is not valid UTF-8";
        return {};
    }

    untrustedXml::XmlTextCheck check (utf8Text, utf8Text + length);

    if (! check.run())
    {
        error = check.error;
        return {};
    }

    // JUCE drops the names that nothing holds any more from its pool only every 30 seconds:
    // until then, restoring state after state of new names would grow the pool without bound,
    // and each new name moves every name after it. Dropping them now keeps the pool at the names
    // in use and this text's.
    juce::StringPool::getGlobalPool().garbageCollect();

    juce::XmlDocument document (juce::String::fromUTF8 (utf8Text, (int) length));
    auto element = document.getDocumentElement();

    if (element == nullptr)
        error = document.getLastParseError();

    return element;
}

bool decodeUntrustedBase64 (const juce::String& text, juce::MemoryBlock& dest)
{
    const auto dot = text.indexOfChar ('.');

    // JUCE writes the size as plain decimal digits; anything else could read as a negative or
    // wrapped number, which fromBase64Encoding () would turn into an enormous allocation.
    if (dot < 1 || dot > 10 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto declaredSize = text.substring (0, dot).getLargeIntValue();
    const auto numCharacters = (juce::int64) text.length() - dot - 1;

    if (declaredSize > std::numeric_limits<int>::max() || declaredSize > numCharacters * 6 / 8)
        return false;

    return dest.fromBase64Encoding (text);
}

int readUntrustedInt (const juce::String& text)
{
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), value);
}

double readUntrustedDouble (const juce::String& text)
{
    constexpr int maxExponentDigits = 6;
    juce::MemoryOutputStream limited;
    bool changed = false;

    // Every exponent-like run is limited, wherever it stands: JUCE reads only the leading number's.
    for (const auto* p = text.toRawUTF8(); *p != 0;)
    {
        const auto* start = p;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            p += (*p == '+' || *p == '-') ? 1 : 0;

            while (*p == '0')
                ++p;

            const auto* digits = p;

            while (*p >= '0' && *p <= '9')
                ++p;

            if (p - digits > maxExponentDigits)
            {
                limited.write (start, (size_t) (digits - start));
                limited.writeRepeatedByte ('9', (size_t) maxExponentDigits);
                changed = true;
                continue;
            }
        }
        else
        {
            ++p;
        }

        limited.write (start, (size_t) (p - start));
    }

    return changed ? limited.toUTF8().getDoubleValue() : text.getDoubleValue();
}

float readUntrustedFloat (const juce::String& text)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    const auto value = readUntrustedDouble (text);

    if (value > largest)
        return std::numeric_limits<float>::infinity();

    if (value < -largest)
        return -std::numeric_limits<float>::infinity();

    return (float) value;
}

juce::String readUntrustedName (const juce::String& text)
{
    const auto start = text.getCharPointer();
    auto end = start;

    while (! end.isEmpty())
    {
        auto next = end;
        ++next;

        if (next.getAddress() - start.getAddress() > maxUntrustedNameBytes)
            return juce::String (start, end);

        end = next;
    }

    return text;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, juce::int64 maxBytes, juce::String& error)
{
   #if ! JUCE_WINDOWS
    // Opening a named pipe blocks until something writes to it: the message thread would hang.
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
    {
        error = "the file is not a regular file";
        return {};
    }
   #endif

    if (file.getSize() > maxBytes)
    {
        error = "the file is too large";
        return {};
    }

    juce::MemoryBlock data;

    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
        {
            error = "the file cannot be opened";
            return {};
        }

        // Bounded even when the file grows while it is read.
        in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    }

    if ((juce::int64) data.getSize() > maxBytes)
    {
        error = "the file is too large";
        return {};
    }

    const auto* bytes = static_cast<const char*> (data.getData());
    auto numBytes = data.getSize();

    if (numBytes > 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
    {
        const auto text = untrustedXml::fromUtf16 (bytes, numBytes);
        return parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
    }

    if (numBytes > 2 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }

    return parseUntrustedXml (bytes, numBytes, error);
}

} // namespace tavrine
