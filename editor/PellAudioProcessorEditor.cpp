#include "editor/PellAudioProcessorEditor.h"

#include "framework/UntrustedXml.h"

#include <cmath>

namespace tavrine
{
namespace
{
/** "GUISize.txt" holds one short element; anything much larger is not that file. */
constexpr juce::int64 maxGuiSizeFileBytes = 64 * 1024;

/** The file is shared by every instance on the machine and may be damaged: it is read with the
    parser the framework uses for text from outside the program. */
std::unique_ptr<juce::XmlElement> readGuiSizeFile (const juce::File& file)
{
    juce::String error;
    return parseUntrustedXmlFile (file, maxGuiSizeFileBytes, error);
}

double widthRatio (int width, int baseWidth)
{
    // Divided in single precision, as the size memory has always stored it.
    return (double) ((float) width / (float) baseWidth);
}
} // namespace

//==============================================================================
PellAudioProcessorEditor::PellAudioProcessorEditor (PellAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      ownerProcessor (&processor)
{
    setLookAndFeel (processor.pluginState.lookAndFeel.get());
}

PellAudioProcessorEditor::~PellAudioProcessorEditor()
{
    resizeCorner.reset();
    content.reset();
}

//==============================================================================
void PellAudioProcessorEditor::setContent (std::unique_ptr<juce::Component> newContent)
{
    jassert (newContent != nullptr && ! newContent->getBounds().isEmpty());

    content = std::move (newContent);
    addAndMakeVisible (*content);

    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, this);
    addAndMakeVisible (*resizeCorner);
    resizeCorner->addMouseListener (this, false);

    baseWidth = content->getWidth();
    baseHeight = content->getHeight();

    setFixedAspectRatio ((double) ((float) baseWidth / (float) baseHeight));
    setMaximumSize (baseWidth, baseHeight);
    setMinimumSize (baseWidth / 3, baseHeight / 3);

    // The start size is one a drag could give, or half size.
    const auto start = chooseStartSize();
    setScale (start.scale);
    setBounds (getX(), getY(), start.width, start.height);
}

PellAudioProcessorEditor::StartSize PellAudioProcessorEditor::chooseStartSize() const
{
    // A remembered size comes from a host's state or a shared file, either of which may have been
    // edited: only a size a drag of the corner can give is used, so the corner stays in reach and
    // the panel is never cut to a strip. A drag rounds one side to fit the other, so the aspect
    // holds to within a pixel (as it does for the double click's half size).
    const auto isReachableByDrag = [this] (int width, int height)
    {
        return width >= getMinimumWidth() && width <= getMaximumWidth()
            && height >= getMinimumHeight() && height <= getMaximumHeight()
            && std::abs (height - width / getFixedAspectRatio()) <= 1.0;
    };

    const auto rememberedWidth = ownerProcessor->lastUIWidth;
    const auto rememberedHeight = ownerProcessor->lastUIHeight;

    if (isReachableByDrag (rememberedWidth, rememberedHeight))
        return { widthRatio (rememberedWidth, baseWidth), rememberedWidth, rememberedHeight };

    if (const auto xml = readGuiSizeFile (getGuiSizeFile()); xml != nullptr && xml->hasAttribute ("scale"))
    {
        const auto fileScale = readUntrustedDouble (xml->getStringAttribute ("scale"));

        // Above the design size it cannot be a size a drag gave; limited before it becomes pixels,
        // since the conversion of NaN, an infinity or a huge value to int is undefined.
        if (fileScale > 0.0 && fileScale <= 1.0)
        {
            const StartSize fromFile { fileScale, (int) (baseWidth * fileScale), (int) (baseHeight * fileScale) };

            if (isReachableByDrag (fromFile.width, fromFile.height))
                return fromFile;
        }
    }

    return { 0.5, baseWidth / 2, baseHeight / 2 };
}

void PellAudioProcessorEditor::setScale (double newScale)
{
    scale = newScale;
    ownerProcessor->pluginState.settings.set (UI_SCALE_RATIO, scale);
    content->setTransform (juce::AffineTransform::scale ((float) scale));
}

juce::File PellAudioProcessorEditor::getGuiSizeFile() const
{
    return ownerProcessor->pluginState.productFolder.getChildFile (guiSizeFileName);
}

//==============================================================================
void PellAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (resizeCorner == nullptr || event.eventComponent != resizeCorner.get())
        return;

    applyBoundsToComponent (*this, { 0, 0, baseWidth / 2, baseHeight / 2 });
    resizeEnd();
}

void PellAudioProcessorEditor::resized()
{
    if (content != nullptr)
        content->setBounds (0, 0, baseWidth, baseHeight);

    if (resizeCorner != nullptr)
        resizeCorner->setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
}

void PellAudioProcessorEditor::applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds)
{
    // A drag only changes the window; the size becomes lasting in resizeEnd ().
    setBounds (bounds);
    setScale (widthRatio (bounds.getWidth(), baseWidth));
}

void PellAudioProcessorEditor::resizeEnd()
{
    ownerProcessor->lastUIWidth = getWidth();
    ownerProcessor->lastUIHeight = getHeight();

    // XmlElement writes a double attribute with JUCE's own number format ("1.0", "0.5").
    juce::XmlElement guiSize ("GUISize");
    guiSize.setAttribute ("scale", scale);

    // Not being able to write the file (no product folder) costs only the memory across instances;
    // a failed or shortened write keeps the size saved before.
    writeXmlFile (guiSize, getGuiSizeFile());
}
} // namespace tavrine
