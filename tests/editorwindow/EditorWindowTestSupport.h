#pragma once

// Shared by the editor-window tests: a fresh product folder per test, the editor opened and closed
// the way hosts do it, and the corner resizer driven by hand.

#include "editor/PluginEditor.h"
#include "framework/DataFolder.h"
#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace orv::test
{
using Processor = TavrineAlgorithmicReverbAudioProcessor;
using Editor = TavrineAlgorithmicReverbAudioProcessorEditor;

inline juce::File productFolder()
{
    return tavrine::getMakerDataFolder().getChildFile ("Orv Reverb");
}

inline juce::File guiSizeFile()
{
    return productFolder().getChildFile ("GUISize.txt");
}

inline tavrine::PellAudioParameter& parameter (Processor& processor, const char* id)
{
    return processor.pluginState.getParameterForID (id);
}

/** An open editor, closed as hosts close it: the processor is told before the editor goes. */
class OpenEditor
{
public:
    explicit OpenEditor (Processor& p)
        : processor (p),
          editor (dynamic_cast<Editor*> (p.createEditorIfNeeded()))
    {
        if (editor == nullptr)
            ADD_FAILURE() << "createEditor did not make the reverb's editor";
    }

    ~OpenEditor() { close(); }

    void close()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor);
            delete editor;
            editor = nullptr;
        }
    }

    Editor* operator->() const { return editor; }
    Editor& operator*() const { return *editor; }

    Processor& processor;
    Editor* editor;

private:
    JUCE_DECLARE_NON_COPYABLE (OpenEditor)
};

/** Counts what the host is told about the parameters. */
class HostSide final : public juce::AudioProcessorListener
{
public:
    explicit HostSide (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostSide() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessor& processor;
    int changes = 0, gestures = 0;
};

/** Presses the corner, drags it by (dx, dy) and, unless told otherwise, releases it. */
inline void dragCorner (Editor& editor, int dx, int dy, bool release = true)
{
    // Through the Component base, where JUCE makes the corner's mouse handlers public.
    juce::Component& corner = *editor.getResizeCorner();
    const juce::Point<float> start { 10.0f, 10.0f };
    const auto end = start.translated ((float) dx, (float) dy);

    corner.mouseDown (mouseEvent (corner, start, juce::ModifierKeys::leftButtonModifier, 1, start));
    corner.mouseDrag (mouseEvent (corner, end, juce::ModifierKeys::leftButtonModifier, 1, start));

    if (release)
        corner.mouseUp (mouseEvent (corner, end, {}, 1, start));
}

/** Each test starts on a machine where the plug-in has never run. */
class FreshProductFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { productFolder().deleteRecursively(); }
    void TearDown() override { productFolder().deleteRecursively(); }
};
} // namespace orv::test
