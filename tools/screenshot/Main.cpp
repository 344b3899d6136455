// Renders the editor of a fresh instance, at its default values, into a PNG file: the editor alone,
// without a window, drawn offscreen.
//
//   orv_screenshot <out.png> [scale]
//
// The scale is the editor's, from a third to 1 (the design size, the default). The instance reads
// and may create its product folder: run it with ORV_REVERB_DATA_DIR set to a folder of its own,
// as scripts/screenshot.sh does. Without that variable it refuses to run.

#include "editor/PellAudioProcessorEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <memory>

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: orv_screenshot <out.png> [scale]\n";
        return 2;
    }

    if (std::getenv ("ORV_REVERB_DATA_DIR") == nullptr)
    {
        std::cerr << "ORV_REVERB_DATA_DIR is not set: the instance would use the machine-wide product folder\n";
        return 2;
    }

    const auto scale = argc == 3 ? juce::String (argv[2]).getDoubleValue() : 1.0;

    if (scale < 0.33 || scale > 1.0)
    {
        std::cerr << "the scale must lie between 0.33 and 1\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::Image image;

    {
        TavrineAlgorithmicReverbAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* pellEditor = dynamic_cast<tavrine::PellAudioProcessorEditor*> (editor.get());

        if (pellEditor == nullptr)
        {
            std::cerr << "the processor made no editor\n";
            return 1;
        }

        // As a drag of the corner would: the editor takes the size and scales its panel to it.
        // The panel keeps its design size; the editor's transform does the scaling.
        const auto* panel = pellEditor->getContent();
        const auto width = (int) (panel->getWidth() * scale);
        const auto height = (int) (panel->getHeight() * scale);
        pellEditor->applyBoundsToComponent (*pellEditor, { width, height });
        image = pellEditor->createComponentSnapshot (pellEditor->getLocalBounds(), true, 1.0f);

        processor.editorBeingDeleted (editor.get());
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << "  " << image.getWidth() << " x " << image.getHeight() << "\n";
    return 0;
}
