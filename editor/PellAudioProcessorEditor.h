#pragma once

#include "framework/PellAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tavrine
{
//==============================================================================
/**
    The framework's editor window: one content component drawn at its design size and scaled as
    a whole by a transform, so the window can take any size from a third of the design size up to
    the design size itself, keeping its aspect.

    The editor is the constrainer of its own corner resizer. A drag resizes the window live; the
    release makes the size lasting in three places: the processor's lastUIWidth/lastUIHeight
    (carried in the host's state), "GUISize.txt" in the product folder (shared by every instance)
    and the settings entry UI_SCALE_RATIO (read by the look-and-feels). A double click on the
    corner returns the window to half size.

    A product derives from it and hands its panel to setContent () in its constructor.
*/
class PellAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::ComponentBoundsConstrainer
{
public:
    /** Name of the file in the product folder that remembers the last scale chosen in any instance. */
    static constexpr const char* guiSizeFileName = "GUISize.txt";

    /** Side of the square corner resizer, in window pixels. */
    static constexpr int cornerSize = 20;

    /** Sets the plug-in state's look-and-feel on the editor, so that the content draws with it. */
    explicit PellAudioProcessorEditor (PellAudioProcessor& processor);

    /** Deletes the corner, then the content. */
    ~PellAudioProcessorEditor() override;

    //==============================================================================
    /** A double click on the corner resizer sets half size and remembers it; any other is ignored. */
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The content at its design size, the corner at the lower right. */
    void resized() override;

    /** Sizes the editor (whatever component is passed) and scales the content to the new width. */
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;

    /** Remembers the current size in the processor and in "GUISize.txt". */
    void resizeEnd() override;

    //==============================================================================
    /** The current scale of the content. */
    double getScale() const noexcept { return scale; }

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::ResizableCornerComponent* getResizeCorner() const noexcept { return resizeCorner.get(); }

    /** "GUISize.txt" in the processor's product folder. */
    juce::File getGuiSizeFile() const;

protected:
    /** Takes the content, adds the corner over it, sets the size limits from the content's size,
        and opens at the remembered size (the processor's, else the file's scale, else half size);
        a remembered size that a drag of the corner could not give counts as none. */
    void setContent (std::unique_ptr<juce::Component> newContent);

private:
    //==============================================================================
    struct StartSize
    {
        double scale;
        int width, height;
    };

    StartSize chooseStartSize() const;
    void setScale (double newScale);

    std::unique_ptr<juce::Component> content;
    PellAudioProcessor* ownerProcessor;
    int baseWidth = 0, baseHeight = 0;
    double scale = 0.5;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellAudioProcessorEditor)
};
} // namespace tavrine
