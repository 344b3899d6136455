#pragma once

// Headless helpers for the editor tests: components painted into images, mouse events built by
// hand, and a minimal processor that owns a plug-in state the way the product's does.

#include "framework/PluginState.h"
#include "MessageLoop.h"
#include "TestProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

namespace orv::test
{
/** Paints the component (and its children) into a fresh transparent ARGB image of its size. */
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** Runs a drawing routine into a fresh transparent ARGB image. */
template <typename Draw>
juce::Image drawToImage (int width, int height, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

/** The highest alpha of any pixel in the area. */
inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());

    return result;
}

inline int maxAlpha (const juce::Image& image) { return maxAlpha (image, image.getBounds()); }

/** The colour of the most opaque pixel: for text or lines drawn in one colour, that colour. */
inline juce::Colour mostOpaquePixel (const juce::Image& image)
{
    juce::Colour best;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

inline bool nearlySameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

//==============================================================================
/** A mouse event as the component would receive it from the mouse. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1, juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, clicks,
             position != downPosition };
}

/** Presses at the centre, drags up by `pixelsUp` and releases, through the component's handlers. */
inline void dragUp (juce::Component& component, float pixelsUp, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto start = component.getLocalBounds().getCentre().toFloat();
    const auto end = start.translated (0.0f, -pixelsUp);

    component.mouseDown (mouseEvent (component, start, mods, 1, start));
    component.mouseDrag (mouseEvent (component, end, mods, 1, start));
    component.mouseUp (mouseEvent (component, end, mods.withoutMouseButtons(), 1, start));
}

/** Runs the message loop until none of the parameters has a widget refresh pending or running. */
template <typename Parameters>
bool refreshesHaveRun (const Parameters& parameters)
{
    return orvtest::runMessageLoopUntil ([&]
    {
        for (const auto* p : parameters)
            if (p->isUpdatePending() || p->updating.load())
                return false;

        return true;
    });
}

inline bool refreshesHaveRun (std::initializer_list<const tavrine::PellAudioParameter*> parameters)
{
    return refreshesHaveRun<std::initializer_list<const tavrine::PellAudioParameter*>> (parameters);
}

/** A click posted with triggerClick has been handled, and so have the refreshes it caused. */
template <typename Parameters>
bool clickHandled (const Parameters& parameters)
{
    return orvtest::runPostedMessages() && refreshesHaveRun (parameters);
}

inline bool clickHandled (std::initializer_list<const tavrine::PellAudioParameter*> parameters)
{
    return clickHandled<std::initializer_list<const tavrine::PellAudioParameter*>> (parameters);
}

//==============================================================================
/** A test processor that owns a plug-in state, as the product's does. */
class StateOwningProcessor final : public TestProcessor
{
public:
    tavrine::PluginState state { *this };
};

/** What a host sees of one parameter: the values it is told and the gestures around them. */
class HostRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override { events.push_back ("value " + juce::String (newValue, 3)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    int count (const juce::String& prefix) const
    {
        int n = 0;

        for (auto& e : events)
            n += e.startsWith (prefix) ? 1 : 0;

        return n;
    }

    juce::String describe() const
    {
        juce::StringArray all;

        for (auto& e : events)
            all.add (e);

        return all.joinIntoString (", ");
    }

    juce::AudioProcessorParameter& parameter;
    std::vector<juce::String> events;
};
} // namespace orv::test
