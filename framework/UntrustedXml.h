#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavrine
{
/** The deepest element nesting that text from outside may have; the state format itself uses two levels. */
inline constexpr int maxUntrustedXmlDepth = 16;

/** Limits on text from outside that keep JUCE's XmlDocument about linear in the size of the text.

    JUCE appends each character reference of an attribute value to the value read so far, measuring
    and copying that value again each time: one value of n references costs n * n / 2. A value may
    therefore hold at most maxUntrustedXmlEscapesPerValue characters that JUCE's writer escapes
    (references, and what it writes as references: non-ASCII characters, controls, '<' and '>'),
    and the whole text at most maxUntrustedXmlEscapeWork, the sum over those characters of their
    place in their value. Both count characters of the decoded value, so a state that passes still
    passes once it has been saved again. A run of text between tags may hold at most
    maxUntrustedXmlEscapesPerValue references too.

    JUCE keeps every element and attribute name in one process-wide sorted pool, inserting a new
    name by moving every name after it, so distinct names are limited; so are elements (each becomes
    an object many times the size of its text) and the attributes of one element (each lookup is a
    linear search).

    The longest values a state holds are names and paths; a path of 4096 bytes has at most 4096
    escapes, and the total allows eight such values. A state uses a few dozen names, elements and
    attributes. */
inline constexpr int maxUntrustedXmlEscapesPerValue = 8192;
inline constexpr juce::int64 maxUntrustedXmlEscapeWork = juce::int64 { 1 } << 26;
inline constexpr int maxUntrustedXmlNames = 4096;
inline constexpr int maxUntrustedXmlElements = 4096;
inline constexpr int maxUntrustedXmlAttributesPerElement = 4096;

/**
    Parses XML text that came from outside the program: a host's state chunk or a preset file.

    JUCE's XmlDocument is only safe on the kind of text that JUCE itself writes. Malformed UTF-8,
    a document type declaration (its entities, external files), unknown or unterminated character
    references and processing instructions inside elements make it read past the end of the text,
    loop forever or expand without bound, and deep nesting exhausts the stack of the host's thread.
    The text is therefore first checked against the XML that the state format uses (elements,
    quoted attributes, text, comments, CDATA, the five named and the numeric character references,
    and processing instructions before the root element only); only text that passes reaches
    JUCE's parser.

    The text ends at `numBytes` or at its first NUL byte, whichever comes first; it carries no
    byte-order mark. Returns the document element, or null with the reason in `error`.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8Text, size_t numBytes, juce::String& error);

/** Reads and parses a small XML file of ours (a preset, "Settings.txt", "GUISize.txt") as JUCE's
    XmlDocument would read a file (a UTF-8 byte-order mark is skipped, UTF-16 with a byte-order
    mark is converted), but through parseUntrustedXml (), since such a file may be damaged or
    foreign. A file larger than `maxBytes` is refused before it is read, and no more than that
    is ever read, so a file that grows meanwhile cannot exhaust memory either. */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, juce::int64 maxBytes, juce::String& error);

/** Decodes juce::MemoryBlock::toBase64Encoding () text like juce::MemoryBlock::fromBase64Encoding (),
    but refuses a size prefix that is negative or larger than the encoded characters can fill,
    so a damaged prefix cannot allocate gigabytes. Returns false and leaves `dest` alone when refused. */
bool decodeUntrustedBase64 (const juce::String& text, juce::MemoryBlock& dest);

/** C's atoi () for text from outside: leading blanks, one sign, the digits up to the first other
    character, 0 without any. Values beyond int saturate, where atoi () and
    juce::String::getIntValue () would overflow. */
int readUntrustedInt (const juce::String& text);

/** juce::String::getDoubleValue () for text from outside. JUCE accumulates an exponent in an int
    without a bound; an exponent of more than six digits is read as 999999, which gives the same
    infinity or zero that the huge exponent stands for. */
double readUntrustedDouble (const juce::String& text);

/** readUntrustedDouble () narrowed to float. Values beyond float's range become
    infinities, as the hardware would make them, without the undefined behaviour of a plain cast. */
float readUntrustedFloat (const juce::String& text);

/** The most bytes of UTF-8 in a name read from a state. A preset, bank or file name is one file
    or folder name, which the file systems the product runs on hold to 255 bytes; the product never
    writes a longer one, and a longer one costs its size again wherever it is shown or saved. */
inline constexpr int maxUntrustedNameBytes = 255;

/** A name (of a preset, a bank, a sequence...) from outside: the text cut to its first
    maxUntrustedNameBytes bytes of UTF-8 at a character boundary; a name within them unchanged. */
juce::String readUntrustedName (const juce::String& text);
} // namespace tavrine
