#include "Artwork.h"

namespace artwork
{
namespace
{
constexpr int barLeft = 2;
constexpr int barRight = meterFrameWidth - 2; // exclusive
constexpr int rowsPerSegment = 4;             // three lit rows, then a dark gap

struct ZoneColours
{
    juce::Colour lit, unlit;
};

ZoneColours zoneAtRow (int row)
{
    // A row belongs to the zone of the levels it spans; the zone boundaries are whole rows.
    if ((float) row < meterRowForDb (meterRedDb))
        return { juce::Colour (0xffff4f45), juce::Colour (0xff3a1917) };

    if ((float) row < meterRowForDb (meterAmberDb))
        return { juce::Colour (0xfff5b942), juce::Colour (0xff3a3116) };

    return { juce::Colour (0xff57d86a), juce::Colour (0xff17321c) };
}

bool isGapRow (int row)
{
    return row % rowsPerSegment == rowsPerSegment - 1;
}

/** How much of a pixel row lies below the level line, i.e. is lit. */
float litCoverage (int row, float levelRow)
{
    return juce::jlimit (0.0f, 1.0f, (float) (row + 1) - levelRow);
}

void drawFrame (juce::Image::BitmapData& pixels, int frameX, float levelDb)
{
    const auto levelRow = meterRowForDb (levelDb);
    const auto firstRow = (int) meterTopRow;
    const auto lastRow = (int) meterRowForDb (meterMinDb); // exclusive

    for (int y = 0; y < meterFrameHeight; ++y)
    {
        for (int x = 0; x < meterFrameWidth; ++x)
        {
            auto colour = juce::Colour (0xff07090a);

            if (y >= firstRow && y < lastRow && x >= barLeft && x < barRight)
            {
                const auto zone = zoneAtRow (y);
                colour = zone.unlit.interpolatedWith (zone.lit, litCoverage (y, levelRow));

                // Rounded shading across the bar, like a lens over the segments.
                const auto across = ((float) (x - barLeft) + 0.5f) / (float) (barRight - barLeft) * 2.0f - 1.0f;
                colour = colour.darker (0.35f * across * across);

                if (isGapRow (y))
                    colour = colour.darker (1.6f);
            }

            pixels.setPixelColour (frameX + x, y, colour);
        }
    }
}
} // namespace

juce::Image createMeterStrip()
{
    juce::Image strip (juce::Image::ARGB, meterFrameWidth * numFrames, meterFrameHeight, true);

    {
        juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::writeOnly);

        for (int frame = 0; frame < numFrames; ++frame)
            drawFrame (pixels, frame * meterFrameWidth, meterDbForFrame (frame));
    }

    // A faint glassy glint down the left third of every frame.
    juce::Graphics g (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        const auto x = (float) (frame * meterFrameWidth + barLeft + 2);
        g.setGradientFill ({ juce::Colours::white.withAlpha (0.09f), x, 0.0f, juce::Colours::transparentWhite,
                             x + 5.0f, 0.0f, false });
        g.fillRect (x, meterTopRow, 5.0f, meterRowForDb (meterMinDb) - meterTopRow);
    }

    return strip;
}
} // namespace artwork
