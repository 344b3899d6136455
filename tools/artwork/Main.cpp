// Writes the panel's artwork as PNG files.
//
//   orv_artwork_generator <resources folder> [--preview <file.png>]
//
// The preview is the whole panel as a user sees it (knobs at mid-travel, meters showing a level),
// for judging the design; it is not part of the product.

#include "Artwork.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace artwork
{
namespace
{
// The typeface name used by every font() call; main checks it is installed before any drawing
// starts.
const juce::String typeface ("Inter");

// Pairs an output file name with its image; the vector's order is the order files are written and
// listed.
struct Picture
{
    juce::String fileName;
    juce::Image image;
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The library's FileOutputStream appends to an existing file, so the old file is deleted first
    // to avoid PNG data landing after stale bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image frameOf (const juce::Image& strip, int frame, bool vertical)
{
    // Vertical strips stack frames down the image and horizontal ones across it. If a horizontal
    // strip were 1280 wide with 128 frames, frame 3 would be the 10-pixel column at x 30.
    const auto w = vertical ? strip.getWidth() : strip.getWidth() / numFrames;
    const auto h = vertical ? strip.getHeight() / numFrames : strip.getHeight();
    return strip.getClippedImage (vertical ? juce::Rectangle<int> (0, frame * h, w, h)
                                           : juce::Rectangle<int> (frame * w, 0, w, h));
}

std::vector<Picture> createPictures()
{
    // The one background is both written out and passed to every button, so each button picture
    // carries the panel pixels it covers.
    const auto background = createBackground();
    std::vector<Picture> pictures { { "resource_MainUI_background.png", background },
                                    { "resource_Knob_early_strip.png", createKnobStrip (true) },
                                    { "resource_Knob_main_strip.png", createKnobStrip (false) },
                                    { "resource_Meter_strip.png", createMeterStrip() } };

    const std::pair<ButtonKind, const char*> buttons[] = { { ButtonKind::bypass, "Bypass" },
                                                           { ButtonKind::reset, "Reset" },
                                                           { ButtonKind::save, "Save" },
                                                           { ButtonKind::next, "Next" },
                                                           { ButtonKind::previous, "Previous" } };
    const std::pair<ButtonState, const char*> states[] = { { ButtonState::off, "off" },
                                                           { ButtonState::hover, "hover" },
                                                           { ButtonState::on, "on" } };

    // Five kinds times three states add 15 button pictures to the 4 above, named like
    // resource_Save_hover.png.
    for (const auto& [kind, name] : buttons)
        for (const auto& [state, stateName] : states)
            pictures.push_back ({ "resource_" + juce::String (name) + "_" + stateName + ".png",
                                  createButton (background, kind, state) });

    return pictures;
}

juce::Image createPreview (const std::vector<Picture>& pictures)
{
    // Looks pictures up by exact file name; a name that matches none yields an empty image.
    const auto find = [&pictures] (const juce::String& name)
    {
        for (const auto& p : pictures)
            if (p.fileName == name)
                return p.image;

        return juce::Image();
    };

    juce::Image preview (juce::Image::RGB, panelWidth, panelHeight, true);
    juce::Graphics g (preview);
    g.drawImageAt (find ("resource_MainUI_background.png"), 0, 0);

    // Knob frame 64 and meter frames 104 and 119 stand for the mid-travel knobs and metered level
    // described at the top.
    for (const auto& knob : Layout::knobs)
        g.drawImageAt (frameOf (find (knob.early ? "resource_Knob_early_strip.png" : "resource_Knob_main_strip.png"),
                                64, true),
                       knob.x, knob.y);

    const auto meter = find ("resource_Meter_strip.png");
    g.drawImageAt (frameOf (meter, 104, false), Layout::inputMeter.getX(), Layout::inputMeter.getY());
    g.drawImageAt (frameOf (meter, 119, false), Layout::outputMeter.getX(), Layout::outputMeter.getY());

    // The buttons are shown in a mix of off, hover and on states so each look can be judged on one
    // panel.
    g.drawImageAt (find ("resource_Previous_off.png"), Layout::previousButton.getX(), Layout::previousButton.getY());
    g.drawImageAt (find ("resource_Next_hover.png"), Layout::nextButton.getX(), Layout::nextButton.getY());
    g.drawImageAt (find ("resource_Save_off.png"), Layout::saveButton.getX(), Layout::saveButton.getY());
    g.drawImageAt (find ("resource_Reset_off.png"), Layout::resetButton.getX(), Layout::resetButton.getY());
    g.drawImageAt (find ("resource_Bypass_on.png"), Layout::bypassButton.getX(), Layout::bypassButton.getY());

    // The preset name as the product's look-and-feel draws it: light green, 30 pixels, centred.
    g.setColour (juce::Colours::lightgreen);
    g.setFont (30.0f);
    g.drawFittedText ("Default", Layout::presetName, juce::Justification::centred, 2);
    return preview;
}
} // namespace

//==============================================================================
juce::Font font (const juce::String& weight, float height, float tracking)
{
    // weight is passed as the typeface's style name, and tracking as an extra kerning factor
    // relative to the font height.
    return juce::Font (typeface, weight, height).withExtraKerningFactor (tracking);
}

juce::Font fontWithCapHeight (const juce::String& weight, float capHeight, float tracking)
{
    // A font's height is its ascent plus descent; the ink of a capital is a typeface-dependent part of that.
    constexpr float reference = 100.0f;
    juce::GlyphArrangement glyphs;
    // H is measured at a 100-pixel height. If its ink is 72 pixels tall, a cap height of 10 gives
    // a font height of 100 × 10 / 72 ≈ 13.9.
    glyphs.addLineOfText (font (weight, reference), "H", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return font (weight, reference * capHeight / path.getBounds().getHeight(), tracking);
}

void fail (const juce::String& message)
{
    // Throws rather than exiting, so main's catch around createPictures can print the message and
    // return 1.
    throw std::runtime_error (message.toStdString());
}

bool designFontAvailable()
{
    return juce::Font::findAllTypefaceNames().contains (typeface);
}

// Meant for text that must appear whole: an overlong caption stops generation instead of being
// clipped.
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& f,
                  juce::Colour colour, juce::Justification justification)
{
    // drawText would silently drop the glyphs that do not fit.
    if (f.getStringWidthFloat (text) > area.getWidth())
    {
        fail ("\"" + text + "\" is wider than its area");
    }

    g.setFont (f);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}
} // namespace artwork

int main (int argc, char* argv[])
{
    using namespace artwork;

    // Sets up the library's GUI subsystems, which the font and drawing calls below use.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // argv[0], the program name, is skipped, so args[0] is the resources folder.
    const juce::StringArray args (argv + 1, argc - 1);
    const auto previewIndex = args.indexOf ("--preview");

    // Also rejects a --preview with no file after it. Since args[0] may not start with "-", a
    // valid previewIndex is at least 1.
    if (args.isEmpty() || args[0].startsWith ("-") || (previewIndex >= 0 && previewIndex + 1 >= args.size()))
    {
        std::cerr << "usage: orv_artwork_generator <resources folder> [--preview <file.png>]\n";
        return 2;
    }

    // Checked before drawing, because measurements such as text widths and cap heights depend on
    // the typeface.
    if (! designFontAvailable())
    {
        std::cerr << "The typeface \"" << typeface << "\" is not installed (Debian package fonts-inter).\n";
        return 1;
    }

    // A relative folder is resolved against the working directory; createDirectory does nothing if
    // it already exists.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    folder.createDirectory();

    std::vector<Picture> pictures;

    try
    {
        // Every picture is drawn before any file is written, so a fail() from an overlong label
        // leaves no partial set of new files.
        pictures = createPictures();
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    for (const auto& picture : pictures)
    {
        const auto file = folder.getChildFile (picture.fileName);

        if (! writePng (picture.image, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << picture.fileName << "  " << picture.image.getWidth() << " x " << picture.image.getHeight()
                  << "  " << file.getSize() << " bytes\n";
    }

    if (previewIndex >= 0)
    {
        // The preview path is resolved against the working directory, not the resources folder,
        // and it is built from the pictures already in memory.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[previewIndex + 1]);

        if (! writePng (createPreview (pictures), file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
