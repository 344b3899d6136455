// The editor window: the start size chosen from the three size memories, the constrained corner
// drag and what its release remembers, the double click on the corner, and the level meters.

#include "EditorWindowTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace orv::test;

// The design size is the panel's own pixel size: the content stays at this size and is only scaled
// by a transform, and 1594 x 661 is also the largest the window may be dragged to.
constexpr int designWidth = 1594;
constexpr int designHeight = 661;
// The ratio is divided in float and only then widened, so it carries float precision, about
// 2.4115, rather than the exact double quotient.
constexpr double aspect = (double) ((float) designWidth / (float) designHeight);

// Dividing in float before widening gives the same double the editor stores, which matters because
// expectShownAt compares scales with exact equality; for example, 1000 gives about 0.6274.
double widthScale (int width)
{
    return (double) ((float) width / (float) designWidth);
}

// A missing or unreadable file leaves the block empty, so the result is an empty string rather
// than a failure.
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

// These are the exact bytes a corner release writes, with the XML declaration, a blank line and
// CRLF endings, so tests can compare the file byte for byte or feed a chosen scale text in the
// written form.
juce::String guiSizeBytes (const char* scaleText)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GUISize scale=\"") + scaleText + "\"/>\r\n";
}

// The settings entry is a var, so it is converted to double here before being compared exactly
// with the editor's scale.
double storedRatio (Processor& processor)
{
    return (double) processor.pluginState.settings[tavrine::UI_SCALE_RATIO];
}

/** The window's size, scale, settings entry and content transform tell the same story. */
void expectShownAt (Editor& editor, Processor& processor, int width, int height, double scale)
{
    EXPECT_EQ (editor.getWidth(), width);
    EXPECT_EQ (editor.getHeight(), height);
    EXPECT_EQ (editor.getScale(), scale);
    EXPECT_EQ (storedRatio (processor), scale);
    // The panel is drawn at design size under a uniform scale, so a window at scale 0.5 needs the
    // transform scale (0.5f), not a resized content.
    EXPECT_EQ (editor.getContent()->getTransform(), juce::AffineTransform::scale ((float) scale));
    EXPECT_EQ (editor.getContent()->getBounds(), juce::Rectangle<int> (designWidth, designHeight));
    // The resize corner is a 20 by 20 square pinned to the bottom-right, so it follows the
    // window's size, for example to 777, 310 at 797 x 330.
    EXPECT_EQ (editor.getResizeCorner()->getBounds(), juce::Rectangle<int> (width - 20, height - 20, 20, 20));
}

using EditorWindow = FreshProductFolderTest;

//==============================================================================
TEST_F (EditorWindow, OpensAtTheRememberedSizeTheFileScaleOrHalfSize)
{
    // Each case sets the processor's remembered size and, optionally, the exact text of the size
    // file, then gives the window expected on opening.
    struct Case
    {
        const char* what;
        int lastWidth, lastHeight;
        const char* guiSizeText; // null: no file
        int width, height;
        double scale;
    };

    // The choice runs from the processor's remembered size, to the file's scale, to half size.
    // Half size is 797 x 330 because 661 x 0.5 = 330.5 is truncated, and scale 0.75 gives 1195.5 x
    // 495.75, truncated to 1195 x 495.
    const Case cases[] = {
        { "nothing remembered", 0, 0, nullptr, 797, 330, 0.5 },
        { "processor's size wins over the file", 1000, 415, "<GUISize scale=\"1.0\"/>", 1000, 415, widthScale (1000) },
        { "remembered size outside the limits falls back", 400, 300, nullptr, 797, 330, 0.5 },
        { "file scale 1", 0, 0, "<GUISize scale=\"1.0\"/>", 1594, 661, 1.0 },
        { "file scale truncated to pixels", 0, 0, "<GUISize scale=\"0.75\"/>", 1195, 495, 0.75 },
        { "file scale above the maximum falls back", 0, 0, "<GUISize scale=\"2\"/>", 797, 330, 0.5 },
        { "any root element name", 0, 0, "<Something scale=\"1.0\"/>", 1594, 661, 1.0 },
        { "attribute name differs in case", 0, 0, "<GUISize Scale=\"1.0\"/>", 797, 330, 0.5 },
        { "no scale attribute", 0, 0, "<GUISize/>", 797, 330, 0.5 },
        { "file does not parse", 0, 0, "<GUISize scale=\"1.0\"", 797, 330, 0.5 },
        { "scale 0 would open an empty window", 0, 0, "<GUISize scale=\"0\"/>", 797, 330, 0.5 },
        { "negative scale", 0, 0, "<GUISize scale=\"-1\"/>", 797, 330, 0.5 },
        { "scale holds no number", 0, 0, "<GUISize scale=\"big\"/>", 797, 330, 0.5 },
        { "scale far beyond any screen", 0, 0, "<GUISize scale=\"1e9\"/>", 797, 330, 0.5 },
        { "remembered size beyond any screen falls back to the file", 2147483647, 415, "<GUISize scale=\"1.0\"/>", 1594, 661, 1.0 },
        { "remembered size without a height falls back", 1000, 0, nullptr, 797, 330, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture clears the folder only around the whole test, so each case clears it again
        // to keep one case's file from reaching the next.
        productFolder().deleteRecursively();

        Processor processor;

        if (c.guiSizeText != nullptr)
        {
            // The text goes in unchanged, so a malformed or odd file is read exactly as written.
            ASSERT_TRUE (guiSizeFile().replaceWithText (c.guiSizeText));
        }

        processor.lastUIWidth = c.lastWidth;
        // These fields are set directly, as a size remembered in the same instance would be.
        processor.lastUIHeight = c.lastHeight;

        OpenEditor editor (processor);
        ASSERT_NE (editor.editor, nullptr);
        expectShownAt (*editor, processor, c.width, c.height, c.scale);

        // Opening remembers nothing and writes nothing.
        EXPECT_EQ (processor.lastUIWidth, c.lastWidth);
        EXPECT_EQ (processor.lastUIHeight, c.lastHeight);
        // A file exists only when the case wrote one, and it still holds the written text, so
        // opening neither creates nor rewrites it.
        EXPECT_EQ (guiSizeFile().existsAsFile(), c.guiSizeText != nullptr);

        if (c.guiSizeText != nullptr)
        {
            EXPECT_EQ (fileText (guiSizeFile()), c.guiSizeText);
        }
    }
}

// A restored size is accepted only inside 531 to 1594 wide with a height on the aspect; 1000 /
// 2.4115 is about 414.67, so 415 and 414 pass while 413 and 500 fall back.
TEST_F (EditorWindow, ARememberedSizeFromAHostsStateIsUsedOnlyWhenADragCouldHaveGivenIt)
{
    struct Case
    {
        const char* width;
        const char* height;
        // Zero marks a rejected size, and the window then opens at the file's scale 0.75, which is
        // 1195 x 495.
        int openedWidth, openedHeight; // 0: falls back to the file's scale
    };

    const Case cases[] = {
        { "1000", "415", 1000, 415 },
        { "1594", "661", 1594, 661 },
        { "531", "220", 531, 220 },
        { "797", "330", 797, 330 },   // the double click's half size
        { "1000", "414", 1000, 414 }, // a pixel off the aspect, as rounding may leave it
        { "1000.9", "415", 1000, 415 },
        { "1e9", "415", 0, 0 },       // reads as 1
        { "1", "1", 0, 0 },
        { "6376", "100", 0, 0 },
        { "6376", "2644", 0, 0 },     // four times the design size
        { "1000", "500", 0, 0 },
        { "1000", "413", 0, 0 },
        { "530", "220", 0, 0 },
        { "1595", "661", 0, 0 },
        { "-1000", "-415", 0, 0 },
        { "2147483647", "2147483647", 0, 0 },
        { "99999999999999999999", "415", 0, 0 },
        { "nan", "nan", 0, 0 },
        { "inf", "inf", 0, 0 },
        { "", "", 0, 0 },
    };

    // An instance the user resized: its state carries the size entries, which a restore reads.
    Processor processor;
    processor.lastUIWidth = 900;
    // Setting a size before saving makes the saved state carry the UIWidth and UIHeight entries,
    // which later restores read.
    processor.lastUIHeight = 373;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // The state is parsed once, and each case only overwrites the two size attributes before
    // serialising it again.
    const auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (state, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + c.height);
        // Each case rewrites the file with 0.75, so a rejected size shows a distinct fallback
        // window rather than half size.
        ASSERT_TRUE (guiSizeFile().replaceWithText ("<GUISize scale=\"0.75\"/>"));

        state->setAttribute ("UIWidth", c.width);
        state->setAttribute ("UIHeight", c.height);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*state, chunk);
        // Each case is restored into the same instance, so the size entries it reads come only
        // from this chunk.
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

        OpenEditor editor (processor);

        if (c.openedWidth != 0)
            expectShownAt (*editor, processor, c.openedWidth, c.openedHeight, widthScale (c.openedWidth));
        else
            expectShownAt (*editor, processor, 1195, 495, 0.75);

        // The corner can be reached, and a drag brings any size back inside the limits.
        dragCorner (*editor, 5000, 5000);
        // A drag of 5000 in both directions ends at full size from any start, proving the corner
        // can be reached even from a rejected or odd size.
        EXPECT_EQ (editor->getWidth(), 1594);
        EXPECT_EQ (editor->getHeight(), 661);
    }
}

TEST_F (EditorWindow, TheFileScaleIsReadLikeEveryNumberFromOutside)
{
    struct Case
    {
        const char* scaleText;
        int width, height;
        double scale;
    };

    // The third case is widthScale (531) as JUCE writes it, and 661 times it is about 220.2, so it
    // opens at 531 x 220; scales below that or above 1 fall back to half size.
    const Case cases[] = {
        { "1.0", 1594, 661, 1.0 },
        { "0.75", 1195, 495, 0.75 },
        { "0.3331242203712463", 531, 220, 0.3331242203712463 }, // what the smallest drag writes
        { "1.0abc", 1594, 661, 1.0 },                          // the leading number, as JUCE reads it
        { "0.3", 797, 330, 0.5 },                              // below the smallest size
        { "1.01", 797, 330, 0.5 },
        { "2", 797, 330, 0.5 },
        { "1e4294967296", 797, 330, 0.5 },
        { "2e4294967296", 797, 330, 0.5 },
        { "1e-4294967296", 797, 330, 0.5 },
        { "0.75e99999999999", 797, 330, 0.5 },
        { "-1e4294967296", 797, 330, 0.5 },
        { "nan", 797, 330, 0.5 },
        { "inf", 797, 330, 0.5 },
        { "", 797, 330, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scaleText);
        Processor processor;
        // The scale is wrapped in the exact form a release writes, so only the number differs
        // between cases.
        ASSERT_TRUE (guiSizeFile().replaceWithText (guiSizeBytes (c.scaleText)));

        OpenEditor editor (processor);
        expectShownAt (*editor, processor, c.width, c.height, c.scale);
    }
}

TEST_F (EditorWindow, DraggingTheCornerKeepsTheAspectInsideAThirdToFullSize)
{
    struct Case
    {
        int dx, dy;
        int width, height; // 0: only the limits and the aspect are checked
    };

    // From half size 797 x 330, moving 797, 331 reaches 1594 x 661 and moving -266, -110 reaches
    // 531 x 220. The cases marked zero move one axis alone or the two against each other, so only
    // the limits and the aspect are checked.
    const Case cases[] = {
        { 5000, 5000, 1594, 661 },
        { 797, 331, 1594, 661 },
        { -5000, -5000, 531, 220 },
        { -266, -110, 531, 220 },
        { 203, 0, 0, 0 },
        { 0, 85, 0, 0 },
        { 300, -40, 0, 0 },
        { -100, 200, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        productFolder().deleteRecursively();
        Processor processor;
        OpenEditor editor (processor);

        // The corner is left pressed, so the checks below see the size during the drag, before
        // anything is remembered.
        dragCorner (*editor, c.dx, c.dy, false);

        const auto width = editor->getWidth();
        const auto height = editor->getHeight();

        if (c.width != 0)
        {
            EXPECT_EQ (width, c.width);
            EXPECT_EQ (height, c.height);
        }

        EXPECT_GE (width, 531);
        EXPECT_LE (width, 1594);
        EXPECT_GE (height, 220);
        EXPECT_LE (height, 661);
        // Either axis may lead the constrained drag, so one of the two sides must be the rounded
        // image of the other through the aspect.
        EXPECT_TRUE (height == juce::roundToInt (width / aspect) || width == juce::roundToInt (height * aspect))
            << width << " x " << height;
        expectShownAt (*editor, processor, width, height, widthScale (width));

        // Only the release makes the size lasting.
        EXPECT_EQ (processor.lastUIWidth, 0);
        // The folder was cleared for this case, so a file here could only come from the unreleased
        // drag.
        EXPECT_FALSE (guiSizeFile().exists());

        juce::Component& corner = *editor->getResizeCorner();
        // The release lands away from where the drag ended, yet the remembered size is the one the
        // drag left, which was captured above.
        corner.mouseUp (mouseEvent (corner, {}, {}, 1, {}));

        EXPECT_EQ (processor.lastUIWidth, width);
        EXPECT_EQ (processor.lastUIHeight, height);

        // The file is parsed instead of compared byte for byte, because the scale for an arbitrary
        // width has many digits.
        const auto written = juce::XmlDocument::parse (guiSizeFile());
        ASSERT_NE (written, nullptr);
        // JUCE writes 16 decimals, a few bits short of the whole double below 0.5.
        EXPECT_NEAR (written->getDoubleAttribute ("scale"), widthScale (width), 1.0e-15);
    }
}

TEST_F (EditorWindow, ReleasingTheCornerWritesTheScaleFileByteForByte)
{
    Processor processor;
    OpenEditor editor (processor);

    dragCorner (*editor, 5000, 5000);
    // Full size is written as 1.0, with JUCE's shortest form for a whole number.
    EXPECT_EQ (fileText (guiSizeFile()), guiSizeBytes ("1.0"));

    // The file is replaced whole on every release.
    dragCorner (*editor, -5000, -5000);
    ASSERT_EQ (editor->getWidth(), 531);
    // The file keeps no trace of the earlier 1.0; 531 / 1594 in float, widened, is written as the
    // sixteen-decimal text shown.
    EXPECT_EQ (fileText (guiSizeFile()), guiSizeBytes ("0.3331242203712463"));
}

TEST_F (EditorWindow, DoubleClickOnTheCornerReturnsToHalfSizeAndRemembersIt)
{
    Processor processor;
    OpenEditor editor (processor);
    dragCorner (*editor, 5000, 5000);
    // Starting at full size makes the return to half size a visible change.
    ASSERT_EQ (editor->getWidth(), 1594);

    auto& panel = *editor->mainUI;
    // The event comes from the panel, so it shows that the editor acts only on double clicks
    // coming from the corner.
    editor->mouseDoubleClick (mouseEvent (panel, { 100.0f, 100.0f }, {}, 2, { 100.0f, 100.0f }));
    EXPECT_EQ (editor->getWidth(), 1594) << "a double click on the panel does nothing";
    EXPECT_EQ (fileText (guiSizeFile()), guiSizeBytes ("1.0"));

    auto& corner = *editor->getResizeCorner();
    // A double click on the corner sets half size, 797 x 330 at scale 0.5, and remembers it in the
    // processor and the file as a release would.
    editor->mouseDoubleClick (mouseEvent (corner, { 10.0f, 10.0f }, {}, 2, { 10.0f, 10.0f }));

    expectShownAt (*editor, processor, 797, 330, 0.5);
    EXPECT_EQ (processor.lastUIWidth, 797);
    EXPECT_EQ (processor.lastUIHeight, 330);
    EXPECT_EQ (fileText (guiSizeFile()), guiSizeBytes ("0.5"));
}

TEST_F (EditorWindow, TheSizeComesBackOnReopeningInANewInstanceAndFromTheHostsState)
{
    Processor processor;
    juce::MemoryBlock chunk;

    {
        OpenEditor editor (processor);
        dragCorner (*editor, 203, 85);
        // A size other than half size keeps a restored window distinguishable from the default
        // one.
        ASSERT_NE (editor->getWidth(), 797);
        // The state is taken while the dragged size is remembered, so the chunk carries its size
        // entries.
        processor.getStateInformation (chunk);
    }

    const auto width = processor.lastUIWidth;
    const auto height = processor.lastUIHeight;
    const auto scale = widthScale (width);

    {
        SCOPED_TRACE ("reopened in the same instance");
        OpenEditor editor (processor);
        expectShownAt (*editor, processor, width, height, scale);
    }

    {
        SCOPED_TRACE ("a new instance with a fresh state takes the file's scale");
        Processor fresh;
        OpenEditor editor (fresh);
        // A fresh instance has no remembered size, so it opens from the file's scale, with each
        // side truncated as in the opening cases.
        expectShownAt (*editor, fresh, (int) (designWidth * scale), (int) (designHeight * scale), scale);
    }

    // With the file gone, a restored size can only come from the host's state.
    guiSizeFile().deleteFile();

    {
        SCOPED_TRACE ("the host's state brings the size back into the instance that saved it");
        // Clearing the remembered size leaves the chunk as the only source of the size.
        processor.lastUIWidth = processor.lastUIHeight = 0;
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        OpenEditor editor (processor);
        expectShownAt (*editor, processor, width, height, scale);
    }

    {
        // Its state does not hold the size entries yet, so they are not read (as in a fresh instance).
        SCOPED_TRACE ("a new instance given the host's state starts without a remembered size");
        Processor restored;
        restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
        OpenEditor editor (restored);
        // With no file and no size read from the state, this instance opens at half size.
        expectShownAt (*editor, restored, 797, 330, 0.5);
    }
}

TEST_F (EditorWindow, AMissingProductFolderCostsOnlyTheFile)
{
    Processor processor;
    OpenEditor editor (processor);
    // The folder is removed after opening, so the release has nowhere to write.
    productFolder().deleteRecursively();

    dragCorner (*editor, 5000, 5000);

    // The processor still remembers the released size, and no folder or file is created for it.
    EXPECT_EQ (processor.lastUIWidth, 1594);
    EXPECT_FALSE (guiSizeFile().exists());
}

//==============================================================================
TEST_F (EditorWindow, MetersShowTheLevelsInDecibelsHeldInsideTheirRange)
{
    struct Case
    {
        // The level is a linear amplitude; it is shown in decibels held between -60 and 6 and
        // drawn as a frame of the meter's image strip.
        float level;
        double shownDb;
        int frame;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // As traced here, 1e-4 is -80 dB, held at -60, while 2.0 is about 6.02 dB, held at 6. Zero,
    // negative and NaN levels show the bottom frame 0, and infinity shows the top frame 127; 0 dB
    // is frame 115.
    const Case cases[] = {
        { 0.0f, -60.0, 0 },
        { 1.0e-4f, -60.0, 0 },
        { -1.0f, -60.0, 0 },
        { nan, -60.0, 0 },
        { 0.5f, 20.0 * std::log10 (0.5), 103 },
        { 1.0f, 0.0, 115 },
        { 2.0f, 6.0, 127 },
        { infinity, 6.0, 127 },
    };

    Processor processor;
    OpenEditor editor (processor);
    auto& input = *editor->mainUI->inputMeter;
    auto& output = *editor->mainUI->outputMeter;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);

        // Each value on one meter, the other meter at the opposite end, so the two are not mixed up.
        editor->updateLevelMetersUI (c.level, 2.0f);
        EXPECT_NEAR (input.getValue(), c.shownDb, 1.0e-9);
        EXPECT_EQ (input.getCurrentFrame(), c.frame);
        EXPECT_EQ (output.getValue(), 6.0);

        editor->updateLevelMetersUI (0.0f, c.level);
        EXPECT_NEAR (output.getValue(), c.shownDb, 1.0e-9);
        EXPECT_EQ (output.getCurrentFrame(), c.frame);
        EXPECT_EQ (input.getValue(), -60.0);
    }

    // toDecibels has its own floor of -96 for silence and NaN, below the meters' -60; the meter
    // range is applied separately.
    EXPECT_EQ (Editor::toDecibels (0.0f), -96.0);
    EXPECT_EQ (Editor::toDecibels (nan), -96.0);
    EXPECT_NEAR (Editor::toDecibels (2.0f), 6.0206, 1.0e-4);
}

TEST_F (EditorWindow, TheLevelMeterFeedsTheOpenEditorOnlyUntilItCloses)
{
    Processor processor;
    auto& meter = *processor.levelMeter;

    const auto publishFrame = [&meter] (float input, float output)
    {
        // 257 samples finish the frame being filled and hand it over, wherever it stood.
        for (int i = 0; i < 257; ++i)
            meter.pushSample (input, output);
    };

    // Counts the frames the meter hands on: the mark that its own timer has run.
    struct FrameCounter final : public tavrine::LevelMeter::Listener
    {
        void updateLevelMetersUI (float, float) override { ++frames; }
        void updateLevelMetersUIRMS (float, float) override {}
        int frames = 0;
    } counter;

    meter.addListener (&counter);

    {
        OpenEditor editor (processor);
        publishFrame (0.5f, 0.25f);
        // Calling the timer callback directly delivers the frame at once, without running the
        // message loop.
        meter.timerCallback();

        EXPECT_NEAR (editor->mainUI->inputMeter->getValue(), 20.0 * std::log10 (0.5), 1.0e-6);
        EXPECT_NEAR (editor->mainUI->outputMeter->getValue(), 20.0 * std::log10 (0.25), 1.0e-6);

        // Opened and closed while the meter's own timer runs on the message thread.
        const auto framesWhileOpen = counter.frames;
        publishFrame (1.0f, 1.0f);
        // This waits for the meter's own timer to hand a frame on while the editor is open.
        ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return counter.frames > framesWhileOpen; }));
    }

    // No editor is registered any more: a frame the meter's timer hands on reaches no editor.
    const auto framesAfterClose = counter.frames;
    publishFrame (1.0f, 1.0f);
    // The meter's timer keeps running after the editor closes, and a frame is delivered with no
    // editor open.
    ASSERT_TRUE (orvtest::runMessageLoopUntil ([&] { return counter.frames > framesAfterClose; }));

    // Levels above every earlier one: the peak follower takes a rise at once.
    OpenEditor reopened (processor);
    publishFrame (1.5f, 1.25f);
    // A reopened editor must register again to receive this frame.
    meter.timerCallback();
    EXPECT_NEAR (reopened->mainUI->inputMeter->getValue(), 20.0 * std::log10 (1.5), 1.0e-6);
    EXPECT_NEAR (reopened->mainUI->outputMeter->getValue(), 20.0 * std::log10 (1.25), 1.0e-6);
    // The counter is a local destroyed before the processor, so it is removed here so the meter
    // holds no pointer to it afterwards.
    meter.removeListener (&counter);
}

TEST_F (EditorWindow, TheWindowIsBlackUnderTheScaledPanel)
{
    Processor processor;
    OpenEditor editor (processor);

    const auto image = paintToImage (*editor);
    // The panel is painted unscaled at design size, to serve as the reference for the half-size
    // window.
    const auto panel = paintToImage (*editor->mainUI);

    // Half size: window pixel (x, y) shows panel pixel (2x, 2y), here a spot of plain background.
    EXPECT_TRUE (nearlySameColour (image.getPixelAt (20, 20), panel.getPixelAt (40, 40), 24))
        << image.getPixelAt (20, 20).toDisplayString (true) << " vs " << panel.getPixelAt (40, 40).toDisplayString (true);

    // Nothing of the design outside the scaled panel: make the window larger than its content.
    editor->setSize (900, 400);
    // At 900 x 400 the window is wider than the panel at scale 0.5, 797 wide, so column 850 lies
    // outside it and must show only black.
    const auto larger = paintToImage (*editor);
    EXPECT_EQ (larger.getPixelAt (850, 50), juce::Colour (juce::Colours::black));
}
} // namespace
