// libFuzzer's own mutations change an input a few bytes at a time, so they seldom build the
// inputs whose cost grows faster than their size: one piece of markup repeated thousands of times
// (a character reference in one value, an attribute, an element). Every other mutation here
// repeats such a piece of the input right after itself, which keeps the markup around it intact
// (and a state chunk's length in step); the others are libFuzzer's own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>

extern "C" size_t LLVMFuzzerMutate (std::uint8_t* data, size_t size, size_t maxSize);

namespace
{
/** A piece of markup: from its opening character through the `numClosers`-th closing one. */
struct Piece
{
    char opener, closer;
    int numClosers;
};

constexpr Piece pieces[] = {
    { '&', ';', 1 },  // a character reference
    { ' ', '"', 2 },  // an attribute with its value
    { '<', '>', 1 },  // a tag
};

constexpr size_t maxPieceLength = 256;
} // namespace

extern "C" size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random (seed);

    if (size == 0 || random() % 2 != 0)
        return LLVMFuzzerMutate (data, size, maxSize);

    // The first piece of the kind from a random place on, else the first one of all.
    const auto& piece = pieces[random() % std::size (pieces)];
    const auto* end = data + size;
    const auto from = (size_t) (random() % size);
    const auto* start = static_cast<const std::uint8_t*> (std::memchr (data + from, piece.opener, size - from));

    if (start == nullptr)
        start = static_cast<const std::uint8_t*> (std::memchr (data, piece.opener, size));

    const auto* finish = start;

    for (int i = 0; finish != nullptr && i < piece.numClosers; ++i)
        finish = static_cast<const std::uint8_t*> (std::memchr (finish + 1, piece.closer, (size_t) (end - finish - 1)));

    if (finish == nullptr || finish + 1 - start > (std::ptrdiff_t) maxPieceLength || size >= maxSize)
        return LLVMFuzzerMutate (data, size, maxSize);

    const auto length = (size_t) (finish + 1 - start);
    const auto mostRepetitions = (maxSize - size) / length;

    if (mostRepetitions == 0)
        return LLVMFuzzerMutate (data, size, maxSize);

    // Many: libFuzzer's own mutations already repeat a few times. From 1/128 of as many as fit
    // up to all, evenly spread over the powers of two.
    const auto repetitions = std::max<size_t> (1, mostRepetitions >> (random() % 8));
    const auto insertAt = (size_t) (finish + 1 - data);
    const auto added = repetitions * length;

    std::memmove (data + insertAt + added, data + insertAt, size - insertAt);

    for (size_t i = 0; i < repetitions; ++i)
        std::memcpy (data + insertAt + i * length, data + insertAt - length, length);

    // A state chunk's header counts the bytes of its text: the text that grew is counted too,
    // or the reader would never reach the repetitions.
    constexpr size_t headerSize = 8;

    if (size >= headerSize && std::memcmp (data, "VC2!", 4) == 0 && insertAt >= headerSize)
    {
        std::uint64_t textLength = 0;

        for (int i = 3; i >= 0; --i)
            textLength = (textLength << 8) | data[4 + i];

        if (insertAt <= headerSize + textLength && textLength + added <= 0x7fffffff)
            for (int i = 0; i < 4; ++i)
                data[4 + i] = (std::uint8_t) ((textLength + added) >> (8 * i));
    }

    return size + added;
}
