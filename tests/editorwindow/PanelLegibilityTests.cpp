// The panel's texts as a user sees them: rendered by the real editor at the size it opens at, every
// label is tall enough to read and lies clear of the knobs, meters and buttons.

#include "EditorWindowTestSupport.h"

#include <vector>

namespace
{
using namespace orv::test;

struct Label
{
    juce::String text;
    juce::Rectangle<int> box; // design pixels; the text must lie wholly inside
    bool onButton = false;    // drawn into a button's picture rather than the background
};

std::vector<Label> panelLabels()
{
    std::vector<Label> labels = {
        { "EARLY REFLECTIONS", { 88, 80, 440, 26 } }, { "INPUT", { 88, 306, 440, 24 } },
        { "REVERB", { 622, 80, 440, 26 } },           { "OUTPUT", { 1156, 80, 176, 26 } },
        { "LEVEL", { 1406, 80, 100, 26 } },           { "dB", { 1510, 80, 40, 26 } },
        { "IN", { 1404, 469, 56, 34 } },              { "OUT", { 1470, 469, 80, 34 } },
        { "PRESET", { 96, 552, 220, 36 } },           { "STEREO PLATE REVERB", { 280, 12, 440, 42 } },
        { "Tavrine Audio", { 1300, 12, 250, 42 } },
    };

    // Under each knob, within its section.
    const std::pair<const char*, juce::Point<int>> knobs[] = {
        { "EARLY SIZE", { 99, 107 } }, { "EARLY LEVEL", { 366, 107 } }, { "SIZE", { 633, 107 } },
        { "WIDTH", { 900, 107 } },     { "MIX", { 1167, 107 } },        { "PRE-DELAY", { 99, 331 } },
        { "BANDWIDTH", { 366, 331 } }, { "DAMPING", { 633, 331 } },     { "MODULATION", { 900, 331 } },
    };

    for (const auto& [text, knob] : knobs)
        labels.push_back ({ text, { knob.x - 40, knob.y + 136, 222, 42 } });

    // The meter scale's figures, between the two meters, one every 6 dB from +6 at the top.
    for (int i = 0; i < 12; ++i)
        labels.push_back ({ "scale " + juce::String (6 - 6 * i), { 1444, 118 + 31 * i - 12, 54, 25 } });

    // On the button pictures, from right of the icon to the button's rim.
    labels.push_back ({ "SAVE", { 665 + 46, 593 + 8, 80, 38 }, true });
    labels.push_back ({ "RESET", { 803 + 42, 593 + 8, 84, 38 }, true });
    labels.push_back ({ "BYPASS", { 1242 + 30, 593 + 8, 96, 38 }, true });

    return labels;
}

struct Ink
{
    juce::Rectangle<int> bounds; // empty when the box holds no ink
};

/** The bounds of the bright pixels (text on the dark panel) inside a box of the image. */
Ink findInk (const juce::Image& image, juce::Rectangle<int> box)
{
    juce::Rectangle<int> ink;
    bool found = false;

    for (int y = box.getY(); y < box.getBottom(); ++y)
    {
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            if (image.getPixelAt (x, y).getPerceivedBrightness() < 0.42f)
                continue;

            const juce::Rectangle<int> pixel (x, y, 1, 1);
            ink = found ? ink.getUnion (pixel) : pixel;
            found = true;
        }
    }

    return { ink };
}

//==============================================================================
using PanelLegibility = FreshProductFolderTest;

TEST_F (PanelLegibility, EveryLabelIsAtLeastSevenPixelsTallAtTheOpeningSizeAndClearOfTheWidgets)
{
    Processor processor;
    OpenEditor editor (processor);
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 797, 330)); // half size, where it opens

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto* panel = editor->getContent();

    for (const auto& label : panelLabels())
    {
        SCOPED_TRACE (label.text);

        if (! label.onButton)
        {
            for (const auto* child : panel->getChildren())
                EXPECT_FALSE (label.box.intersects (child->getBounds())) << child->getBounds().toString();
        }

        // Ink touching the box's edge would mean a text cut off or spilling towards a widget.
        const auto box = (label.box.toFloat() * 0.5f).toNearestInt();
        const auto ink = findInk (snapshot, box).bounds;
        if (ink.isEmpty())
        {
            ADD_FAILURE() << "no text in " << box.toString();
            continue;
        }

        EXPECT_TRUE (box.reduced (1).contains (ink)) << ink.toString() << " in " << box.toString();
        EXPECT_GE (ink.getHeight(), 7) << ink.toString();
    }
}
} // namespace
