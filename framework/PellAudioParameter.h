#pragma once

#include "framework/SharedTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tavrine
{
class ModulationMatrixState;
class PopupDisplayComponent;

//==============================================================================
/**
    An automatable parameter of the plug-in.

    The value is held normalised to 0..1; a juce::NormalisableRange maps it to the parameter's
    own units. Every change is forwarded synchronously, in the parameter's units, to the bound
    functions, and asynchronously (one coalesced refresh on the message thread) to the bound
    widgets and to the listeners.

    setValue () may run on any thread, the host's audio thread included: it allocates nothing
    and takes no lock. That is why the refresh is not posted to JUCE's message queue (which
    locks and may allocate) but flagged, and the parameter's own message-thread timer runs it. The normalised value lives in one atomic 64-bit word and the
    feedback guard `updating` is an atomic flag, so the message thread always reads whole values.

    The subclasses differ in how they format the value and read typed texts; the frequency kind
    also maps the value to its units on a logarithmic scale.
*/
class PellAudioParameter : public juce::AudioProcessorParameterWithID,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public juce::MouseListener,
                           private SharedTimer
{
public:
    //==============================================================================
    /** Told about refreshes and right-click menu choices; called from the last registered to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the message thread at the start of each widget refresh. */
        virtual void parameterChanged (PellAudioParameter& parameter) = 0;

        /** Called with the positive item id chosen in the parameter's right-click menu. */
        virtual void popupMenuResult (PellAudioParameter& parameter, int result) = 0;
    };

    //==============================================================================
    /** Sets the range, then normalises the default with it; calls no bound function and posts nothing. */
    PellAudioParameter (const juce::String& parameterID, const juce::String& parameterName,
                        float defaultValueInUnits, float minimum, float maximum, float interval, float skew);

    ~PellAudioParameter() override;

    //==============================================================================
    float getValue() const override;

    /** Stores a new normalised value (unclamped), calls the bound functions with the value in the
        parameter's units and posts one widget refresh. An equal or NaN value has no effect.

        When several threads set the value at once, each calls the functions again until the
        value it gave them is still the stored one, so that once they stop, the functions have
        last received the value the parameter holds. A function must make its effect visible
        with a sequentially consistent store (as a plain std::atomic store is) for this to hold.
    */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;

    /** The text of the value the parameter holds now; both arguments are ignored. */
    juce::String getText (float value, int maximumStringLength) const override;

    /** Reads a text typed in the parameter's own units and returns the normalised value, clamped
        to 0..1. A text holding no number returns the current value. */
    float getValueForText (const juce::String& text) const override;

    //==============================================================================
    /** The widget refresh: tells the listeners, then brings the bound widgets to the current value. */
    void handleAsyncUpdate();

    /** Asks for one widget refresh on the message thread; callable from any thread, lock-free.
        Requests made before the refresh runs are coalesced into it. */
    void triggerAsyncUpdate() noexcept;

    /** True while a requested refresh has not run yet. */
    bool isUpdatePending() const noexcept;

    /** How often the message thread looks for a requested refresh. */
    static constexpr int refreshIntervalMs = 10;

    /** Stops the refresh timer for good; a requested refresh is dropped. The owner calls it, on
        any thread, before anything a refresh reaches (listeners, widgets) is destroyed; it waits
        only while a refresh is running on another thread. */
    void stopRefreshing() noexcept;

    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonStateChanged (juce::Button*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    //==============================================================================
    /** The current value in the parameter's own units. */
    float getRangedValue() const { return toRangedValue (getValue()); }

    /** A normalised value in the parameter's own units. */
    virtual float toRangedValue (float normalisedValue) const;

    /** Binds the first combo box; `notify` false stops setValue () from posting refreshes. */
    virtual void bind (juce::ComboBox* box, bool notify);

    /** Binds the second combo box. */
    virtual void bindLinked (juce::ComboBox* box);

    /** A value in the parameter's units, normalised by the range and clamped to 0..1. */
    float normalise (float valueInUnits) const;

    /** Changes the range; with a bound knob also moves the knob and calls the bound functions. */
    void setRange (float minimum, float maximum, float interval, float skew);

    /** "name: text", as the value bubble shows it. */
    juce::String getDisplayText() const;

    /** Removes every widget binding; listeners, bound functions and notifyUI stay. */
    void unBind();

    /** Shows the right-click menu at the target and returns the chosen item id, 0 when dismissed. */
    int openPopupMenu (juce::Component* target);

    /** Builds the right-click menu that openPopupMenu () shows, drawn with the target's look-and-feel. */
    juce::PopupMenu createPopupMenu (juce::Component* target) const;

    /** Acts on a right-click menu choice: a positive id goes to the listeners; the bubble closes. */
    void handlePopupMenuResult (int result);

    /** Item ids of the right-click menu. */
    static constexpr int midiLearnItemId = 1;
    static constexpr int midiUnlearnItemId = 2;

    //==============================================================================
    int midiController = -1;
    bool popupDisplayEnabled = true;
    ModulationMatrixState* modulationState = nullptr;
    int modulationIndex = 0;

    juce::Slider* slider = nullptr;
    juce::Button* button = nullptr;
    juce::ComboBox* comboBox = nullptr;
    juce::ComboBox* linkedComboBox = nullptr;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    bool popupMenuEnabled = true;

    /** Set while a value change waits for, or is inside, the widget refresh: widget callbacks then drop their edit. */
    std::atomic<bool> updating { false };

    /** setValue () posts the widget refresh only while this is set. */
    std::atomic<bool> notifyUI { true };

    float defaultValue = 0.0f;

    /** The current normalised value, read and written whole from any thread. */
    std::atomic<double> value { 0.0 };
    juce::NormalisableRange<float> range;

    juce::Array<Listener*> listeners;
    juce::Array<std::function<void (float)>> boundFunctions;

protected:
    /** Sets the default and the current value without calling or posting anything. */
    void setDefaultNormalised (float normalisedDefault);

private:
    void timerCallback() override;

    std::atomic<bool> refreshPending { false };

    /** The widget side of the refresh: brings the bound widgets to the current value. */
    void refreshWidgets();

    /** The right-click menu's entries for the linked modulation matrix, and what their ids do. */
    void addModulationItems (juce::PopupMenu& menu) const;
    void applyModulationMenuResult (int result);

    /** The range's proportion of the stored value, clamped to 0..1. */
    float getClampedProportion() const;

    /** Calls every bound function with the stored value, again while another thread changes it. */
    void callBoundFunctions();

    static_assert (std::atomic<double>::is_always_lock_free, "the normalised value must be one lock-free word");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellAudioParameter)
};

//==============================================================================
/** A dry/wet amount, shown as "dry/wet" in whole percent, e.g. "70/30". */
class MixParameter : public PellAudioParameter
{
public:
    using PellAudioParameter::PellAudioParameter;

    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
};

/** Shown as the normalised position in percent with one decimal, e.g. "55.6%". */
class PercentParameter : public PellAudioParameter
{
public:
    using PellAudioParameter::PellAudioParameter;

    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
};

/** A time in milliseconds, shown as "10.0 ms", or as "1.00 sec" from one second up. */
class MilliSecondsParameter : public PellAudioParameter
{
public:
    using PellAudioParameter::PellAudioParameter;

    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
};

/** A switch: any value but 0 is "On". */
class OnOffParameter : public PellAudioParameter
{
public:
    using PellAudioParameter::PellAudioParameter;

    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
};

/** A frequency on a logarithmic scale between minHz and maxHz, shown as "12000.00 hz".

    With `inverted` set, 0 maps to maxHz and 1 to minHz. Setting it after construction does not
    renormalise the default, so such a parameter starts at minHz + maxHz - default.
*/
class FrequencyParameter : public PellAudioParameter
{
public:
    FrequencyParameter (const juce::String& parameterID, const juce::String& parameterName,
                        float defaultHz, float minimumHz, float maximumHz, float unused);

    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    float toRangedValue (float normalisedValue) const override;

    bool inverted = false;
    float maxHz;
    float minHz;
    double logMin;
    double logMax;
};

} // namespace tavrine
