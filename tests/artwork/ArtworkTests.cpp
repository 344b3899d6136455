// The compiled-in artwork: picture sizes, PNG colour types and frame layouts the panel relies on,
// and frames whose content matches what the knobs and meters mean by them.

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// Each strip holds 128 frames. The table below stacks the knob frames vertically (width 142,
// height 133 x 128 = 17024) and lays the meter frames side by side (width 19 x 128 = 2432, height
// 345).
constexpr int numFrames = 128;
constexpr int knobFrameWidth = 142;
constexpr int knobFrameHeight = 133;
constexpr int meterFrameWidth = 19;
constexpr int meterFrameHeight = 345;

// PNG colour-type codes as the IHDR chunk stores them: 2 is truecolour without alpha, 6 is
// truecolour with alpha.
constexpr juce::uint8 pngRgb = 2;
constexpr juce::uint8 pngRgba = 6;

struct Picture
{
    const char* name;
    int width, height;
    juce::uint8 colourType;
};

// Each compiled-in picture with the size and colour type it must have. The first test also checks
// that the resource count equals this table's length, so a resource missing from the table fails.
const Picture pictures[] = {
    { "resource_MainUI_background_png", 1594, 661, pngRgb },
    { "resource_Knob_early_strip_png", knobFrameWidth, knobFrameHeight * numFrames, pngRgba },
    { "resource_Knob_main_strip_png", knobFrameWidth, knobFrameHeight * numFrames, pngRgba },
    { "resource_Meter_strip_png", meterFrameWidth * numFrames, meterFrameHeight, pngRgba },
    { "resource_Bypass_off_png", 132, 54, pngRgb },
    { "resource_Bypass_hover_png", 132, 54, pngRgb },
    { "resource_Bypass_on_png", 132, 54, pngRgb },
    { "resource_Reset_off_png", 132, 54, pngRgb },
    { "resource_Reset_hover_png", 132, 54, pngRgb },
    { "resource_Reset_on_png", 132, 54, pngRgb },
    { "resource_Save_off_png", 132, 54, pngRgb },
    { "resource_Save_hover_png", 132, 54, pngRgb },
    { "resource_Save_on_png", 132, 54, pngRgb },
    { "resource_Next_off_png", 54, 54, pngRgb },
    { "resource_Next_hover_png", 54, 54, pngRgb },
    { "resource_Next_on_png", 54, 54, pngRgb },
    { "resource_Previous_off_png", 54, 54, pngRgb },
    { "resource_Previous_hover_png", 54, 54, pngRgb },
    { "resource_Previous_on_png", 54, 54, pngRgb },
};

struct Data
{
    const char* bytes;
    int size;
};

// getNamedResource fills size through its reference argument and returns the bytes. Callers assert
// the pointer is non-null before reading through it.
Data dataOf (const juce::String& name)
{
    int size = 0;
    const auto* bytes = OrvArtwork::getNamedResource (name.toRawUTF8(), size);
    return { bytes, size };
}

struct PngHeader
{
    juce::uint32 width, height;
    juce::uint8 bitDepth, colourType, interlace;
};

/** The IHDR fields, which a PNG must carry as its first chunk. */
std::optional<PngHeader> readPngHeader (const char* data, int size)
{
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);

    // 33 bytes is the least that holds the header: an 8-byte signature, a 4-byte chunk length at
    // offset 8, the type at 12, 13 data bytes from 16 to 28, and a 4-byte CRC. A length other than
    // 13 or a first chunk other than IHDR is rejected.
    if (size < 33 || std::memcmp (bytes, signature, sizeof (signature)) != 0
        || std::memcmp (bytes + 12, "IHDR", 4) != 0 || juce::ByteOrder::bigEndianInt (bytes + 8) != 13)
        return std::nullopt;

    // Width and height are big-endian at offsets 16 and 20. Bit depth and colour type sit at 24
    // and 25. Compression and filter (26, 27) are skipped, and interlace is at 28.
    return PngHeader { juce::ByteOrder::bigEndianInt (bytes + 16), juce::ByteOrder::bigEndianInt (bytes + 20),
                       bytes[24], bytes[25], bytes[28] };
}

// Decodes through the image cache, keyed on the data, so a later call with the same name returns
// the cached image. The first test relies on this to compare two calls.
juce::Image decode (const juce::String& name)
{
    const auto data = dataOf (name);
    return juce::ImageCache::getFromMemory (data.bytes, data.size);
}

// vertical selects a knob-sized frame and horizontal a meter-sized one. For example, knob frame 2
// is the 142 x 133 rectangle at y = 266, and meter frame 2 is the 19 x 345 rectangle at x = 38.
juce::Image frameOf (const juce::Image& strip, int frame, bool vertical)
{
    return vertical ? strip.getClippedImage ({ 0, frame * knobFrameHeight, knobFrameWidth, knobFrameHeight })
                    : strip.getClippedImage ({ frame * meterFrameWidth, 0, meterFrameWidth, meterFrameHeight });
}

//==============================================================================
TEST (Artwork, everyPictureHasItsSizeColourTypeAndDecodesOnceThroughTheImageCache)
{
    // The table must list exactly as many pictures as the binary holds.
    EXPECT_EQ (OrvArtwork::namedResourceListSize, (int) std::size (pictures));

    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        const auto data = dataOf (picture.name);
        ASSERT_NE (data.bytes, nullptr);
        const auto header = readPngHeader (data.bytes, data.size);
        ASSERT_TRUE (header.has_value());
        EXPECT_EQ (header->width, (juce::uint32) picture.width);
        EXPECT_EQ (header->height, (juce::uint32) picture.height);
        // Every picture is 8 bits per channel and not interlaced, whatever its colour type.
        EXPECT_EQ (header->bitDepth, 8);
        EXPECT_EQ (header->colourType, picture.colourType);
        EXPECT_EQ (header->interlace, 0);

        const auto image = decode (picture.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        // Only the RGBA pictures decode with an alpha channel.
        EXPECT_EQ (image.hasAlphaChannel(), picture.colourType == pngRgba);

        // A second request hands out the same decoded pixels, so knobs sharing a strip share memory.
        EXPECT_EQ (decode (picture.name), image);
    }
}

TEST (Artwork, knobPointerSweepsTheSlidersRotaryRangeFrameByFrame)
{
    // The knobs keep a slider's default rotary range, and show frame f for the proportion f / 127.
    const auto rotary = juce::Slider().getRotaryParameters();
    // The centre of a knob frame is (71, 66.5), the point the pointer angle is measured from.
    const juce::Point<float> centre (knobFrameWidth * 0.5f, knobFrameHeight * 0.5f);

    for (const auto* strip : { "resource_Knob_early_strip_png", "resource_Knob_main_strip_png" })
    {
        SCOPED_TRACE (strip);
        const auto image = decode (strip);
        ASSERT_EQ (image.getHeight(), knobFrameHeight * numFrames);

        for (int frame = 0; frame < numFrames; ++frame)
        {
            SCOPED_TRACE (frame);
            const auto pixels = frameOf (image, frame, true);

            // Frames line up: clear corners, an opaque knob in the middle.
            for (const auto& corner : { juce::Point<int> (0, 0), { knobFrameWidth - 1, 0 },
                                        { 0, knobFrameHeight - 1 }, { knobFrameWidth - 1, knobFrameHeight - 1 } })
                EXPECT_EQ (pixels.getPixelAt (corner.x, corner.y).getAlpha(), 0);

            EXPECT_EQ (pixels.getPixelAt ((int) centre.x, (int) centre.y).getAlpha(), 255);

            // The pointer is the one near-white mark on the knob.
            juce::Point<float> sum;
            int count = 0;

            for (int y = 0; y < knobFrameHeight; ++y)
            {
                for (int x = 0; x < knobFrameWidth; ++x)
                {
                    const auto c = pixels.getPixelAt (x, y);

                    // A pixel belongs to the pointer only if it is fully opaque and each channel
                    // is at least 0xe0.
                    if (c.getAlpha() == 255 && c.getRed() >= 0xe0 && c.getGreen() >= 0xe0 && c.getBlue() >= 0xe0)
                    {
                        // Adds the pixel centre, not its corner, so the centroid is not shifted by
                        // half a pixel.
                        sum += { (float) x + 0.5f, (float) y + 0.5f };
                        ++count;
                    }
                }
            }

            // More than 20 pointer pixels are required, so a stray light speck cannot set the
            // angle.
            ASSERT_GT (count, 20);
            const auto offset = sum / (float) count - centre;
            // atan2 (x, -y) measures the angle clockwise from straight up, because screen y grows
            // downward. For example, a pointer straight to the right gives pi / 2.
            const auto seen = std::atan2 (offset.x, -offset.y);
            // The linear sweep: frame 0 is at the start angle, frame 127 at the end angle, and
            // frame 63 just short of halfway.
            const auto expected = rotary.startAngleRadians
                                  + (rotary.endAngleRadians - rotary.startAngleRadians) * (float) frame
                                        / (float) (numFrames - 1);
            // std::remainder wraps the difference into [-pi, pi], so angles one turn apart count
            // as equal.
            const auto difference = std::remainder (seen - expected, juce::MathConstants<float>::twoPi);
            EXPECT_LT (std::abs (juce::radiansToDegrees (difference)), 1.0f);
        }
    }
}

TEST (Artwork, meterFrameLightsTheZonesOfTheLevelTheMeterShowsItFor)
{
    // The meter shows frame trunc (127 x (dB + 60) / 66), so frame f stands for the levels from
    // -60 + 66 f / 127 dB upwards. Green lights below -12 dB, amber up to 0 dB, red above 0 dB.
    const auto image = decode ("resource_Meter_strip_png");
    int previousLit = -1;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        SCOPED_TRACE (frame);
        // For example, frame 0 stands for -60 dB, frame 127 for +6 dB, and frame 63 for about
        // -27.3 dB.
        const auto level = -60.0 + 66.0 * frame / (numFrames - 1);
        const auto pixels = frameOf (image, frame, false);
        int green = 0, amber = 0, red = 0;

        for (int y = 0; y < meterFrameHeight; ++y)
        {
            for (int x = 0; x < meterFrameWidth; ++x)
            {
                const auto c = pixels.getPixelAt (x, y);
                EXPECT_EQ (c.getAlpha(), 255);

                // Red is tested first because amber also has high red. A pixel with high red
                // counts as amber only if its green is at least 150.
                if (c.getRed() >= 200 && c.getGreen() <= 120 && c.getBlue() <= 120)
                    ++red;
                else if (c.getRed() >= 200 && c.getGreen() >= 150 && c.getBlue() <= 120)
                    ++amber;
                else if (c.getGreen() >= 180 && c.getRed() <= 150)
                    ++green;
            }
        }

        // Only frame 0 is wholly unlit. Amber first shows at frame 93 (-11.67 dB; frame 92 is
        // -12.19 dB). Red first shows at frame 116 (+0.28 dB; frame 115 is -0.24 dB).
        EXPECT_EQ (green > 0, frame > 0);
        EXPECT_EQ (amber > 0, level > -12.0);
        EXPECT_EQ (red > 0, level > 0.0);

        // The number of lit pixels never drops from one frame to the next, so the meter only grows
        // as the level rises.
        const auto lit = green + amber + red;
        EXPECT_GE (lit, previousLit);
        previousLit = lit;
    }
}

TEST (Artwork, buttonPicturesCarryThePanelAtTheirPlaceAndDifferByState)
{
    // Where the panel places each button.
    const std::pair<juce::String, juce::Rectangle<int>> buttons[] = {
        { "Bypass", { 1242, 593, 132, 54 } }, { "Reset", { 803, 593, 132, 54 } },
        { "Save", { 665, 593, 132, 54 } },    { "Next", { 553, 593, 54, 54 } },
        { "Previous", { 101, 593, 54, 54 } },
    };

    // Decoded once and compared with every state of every button.
    const auto background = decode ("resource_MainUI_background_png");

    for (const auto& [button, bounds] : buttons)
    {
        SCOPED_TRACE (button);
        juce::Image states[3];
        int i = 0;

        for (const auto* state : { "off", "hover", "on" })
        {
            SCOPED_TRACE (state);
            auto& image = states[i++];
            // Builds names such as "resource_Bypass_hover_png" from the button and state.
            image = decode ("resource_" + button + "_" + state + "_png");
            // Each picture is exactly the size of its slot on the panel.
            ASSERT_EQ (image.getBounds(), bounds.withZeroOrigin());
            // Counts border pixels that differ from the background at the button's place. Each
            // corner is checked twice, which cannot turn a zero count into a non-zero one.
            int seams = 0;

            // The outermost ring of pixels is the panel's own, so no edge shows on the panel.
            for (int x = 0; x < bounds.getWidth(); ++x)
                for (const auto y : { 0, bounds.getHeight() - 1 })
                    seams += image.getPixelAt (x, y) != background.getPixelAt (bounds.getX() + x, bounds.getY() + y);

            // The left and right columns, after the top and bottom rows above.
            for (int y = 0; y < bounds.getHeight(); ++y)
                for (const auto x : { 0, bounds.getWidth() - 1 })
                    seams += image.getPixelAt (x, y) != background.getPixelAt (bounds.getX() + x, bounds.getY() + y);

            EXPECT_EQ (seams, 0);
        }

        // The number of positions whose colours differ. It walks a's size, so it assumes both
        // images share it, as the size assertion above ensures.
        const auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
        {
            int count = 0;

            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    count += a.getPixelAt (x, y) != b.getPixelAt (x, y);

            return count;
        };

        // 132 x 54 = 7128 pixels, so more than 1782 must differ; a 54 x 54 button needs more than
        // 729. Each pair of states must differ over more than a quarter of the picture.
        const auto area = states[0].getWidth() * states[0].getHeight();
        EXPECT_GT (differingPixels (states[0], states[1]), area / 4);
        EXPECT_GT (differingPixels (states[1], states[2]), area / 4);
        EXPECT_GT (differingPixels (states[0], states[2]), area / 4);
    }
}
} // namespace
