#include "framework/PellAudioParameter.h"
#include "framework/PopupDisplayComponent.h"
#include "framework/UntrustedXml.h"

#include <cmath>

namespace tavrine
{
namespace
{
/** A number typed by a user, with whatever follows it (the unit), lower-cased and trimmed. */
struct TypedNumber
{
    bool found = false;
    double number = 0.0;
    juce::String unit;
};

/** The number with a decimal comma written as a point; empty when a comma in it may be
    anything else. "1,5" can only be one and a half; "1,500" is one and a half to some and
    fifteen hundred to others, and "1,500.5" or "1.000,5" group thousands: none of those is read,
    rather than read as a value the user did not mean.
*/
juce::String withDecimalPoint (const juce::String& numberText)
{
    const auto comma = numberText.indexOfChar (',');

    if (comma < 0)
        return numberText;

    if (numberText.lastIndexOfChar (',') != comma || numberText.containsChar ('.'))
        return {};

    const auto whole = numberText.substring (0, comma).trimCharactersAtStart ("+-");
    const auto fraction = numberText.substring (comma + 1).initialSectionContainingOnly ("0123456789");
    const auto mayGroupThousands = whole.isNotEmpty() && whole.length() <= 3 && whole.containsOnly ("0123456789")
                                && ! whole.startsWithChar ('0') && fraction.length() == 3;

    if (fraction.isEmpty() || mayGroupThousands)
        return {};

    return numberText.replaceCharacter (',', '.');
}

TypedNumber readTypedNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto typedNumberText = trimmed.initialSectionContainingOnly ("+-0123456789.,eE");
    const auto numberText = withDecimalPoint (typedNumberText);

    if (! numberText.containsAnyOf ("0123456789"))
        return {};

    // Typed text is outside input: read without overflow, and kept well inside float's range.
    const auto number = juce::jlimit (-1.0e30, 1.0e30, readUntrustedDouble (numberText));
    return { true, number, trimmed.substring (typedNumberText.length()).trim().toLowerCase() };
}

float clampTo0to1 (float proportion)
{
    return juce::jlimit (0.0f, 1.0f, proportion);
}
} // namespace

//==============================================================================
PellAudioParameter::PellAudioParameter (const juce::String& parameterID, const juce::String& parameterName,
                                        float defaultValueInUnits, float minimum, float maximum,
                                        float interval, float skew)
    // The ID reaches the plug-in formats through JUCE's base: LV2 and VST3 key parameters by it.
    : juce::AudioProcessorParameterWithID (juce::ParameterID { parameterID, 1 }, parameterName)
{
    setRange (minimum, maximum, interval, skew);
    setDefaultNormalised (normalise (defaultValueInUnits));
    boundFunctions.ensureStorageAllocated (32);
    startTimer (refreshIntervalMs);
}

// Defined here, where the bubble's type is complete. Hosts may delete the plug-in off the message
// thread: the refresh timer stops before the members its callback reads go.
PellAudioParameter::~PellAudioParameter()
{
    stopTimer();
}

void PellAudioParameter::setDefaultNormalised (float normalisedDefault)
{
    defaultValue = normalisedDefault;
    value.store ((double) normalisedDefault);
}

//==============================================================================
float PellAudioParameter::getValue() const
{
    return (float) value.load();
}

void PellAudioParameter::setValue (float newValue)
{
    const auto current = getValue();

    if (current == newValue || std::isnan (current) || std::isnan (newValue))
        return;

    updating = true;
    value.store ((double) newValue);
    callBoundFunctions();

    if (notifyUI)
        triggerAsyncUpdate();
}

void PellAudioParameter::callBoundFunctions()
{
    // Another thread may store its value after this one and call the functions before this one
    // does; the functions would then keep a value the parameter no longer holds. So each pass
    // gives every function the value read at its start, and passes again while the stored value
    // has moved since: whichever thread calls the functions last gives them the value stored
    // last. A thread passes again only after another has stored, so each pass means progress
    // elsewhere, and the passes end when the other threads stop changing the value.
    for (auto applied = value.load();;)
    {
        const auto inUnits = toRangedValue ((float) applied);

        for (auto& function : boundFunctions)
            function (inUnits);

        const auto stored = value.load();

        if (stored == applied)
            return;

        applied = stored;
    }
}

float PellAudioParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String PellAudioParameter::getName (int) const
{
    return name;
}

juce::String PellAudioParameter::getLabel() const
{
    return {};
}

juce::String PellAudioParameter::getText (float, int) const
{
    if (slider != nullptr && ! slider->isEnabled())
        return "Disabled";

    if (comboBox != nullptr)
        return comboBox->getText();

    return juce::String (getRangedValue(), 2);
}

float PellAudioParameter::getValueForText (const juce::String& text) const
{
    const auto typed = readTypedNumber (text);
    return typed.found ? normalise ((float) typed.number) : clampTo0to1 (getValue());
}

//==============================================================================
void PellAudioParameter::triggerAsyncUpdate() noexcept
{
    refreshPending.store (true);
}

void PellAudioParameter::stopRefreshing() noexcept
{
    stopTimer();
}

bool PellAudioParameter::isUpdatePending() const noexcept
{
    return refreshPending.load();
}

void PellAudioParameter::timerCallback()
{
    if (refreshPending.exchange (false))
        handleAsyncUpdate();
}

void PellAudioParameter::handleAsyncUpdate()
{
    updating = true;

    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->parameterChanged (*this);

    refreshWidgets();
    updating = false;
}

//==============================================================================
float PellAudioParameter::getClampedProportion() const
{
    // The stored value is kept unclamped; the range's own conversion asserts on such values.
    return clampTo0to1 (getValue());
}

float PellAudioParameter::toRangedValue (float normalisedValue) const
{
    // The stored value is kept unclamped; the range's own conversion asserts on such values.
    return range.convertFrom0to1 (clampTo0to1 (normalisedValue));
}

float PellAudioParameter::normalise (float valueInUnits) const
{
    if (std::isnan (valueInUnits) || range.end <= range.start)
        return 0.0f;

    return range.convertTo0to1 (juce::jlimit (range.start, range.end, valueInUnits));
}

void PellAudioParameter::setRange (float minimum, float maximum, float interval, float skew)
{
    range.start = minimum;
    range.end = maximum;
    range.interval = interval;
    range.skew = skew;

    if (slider == nullptr)
        return;

    slider->setRange (minimum, maximum, interval);
    slider->setValue (range.convertFrom0to1 (getClampedProportion()), juce::dontSendNotification);

    for (auto& function : boundFunctions)
        function (getRangedValue());
}

juce::String PellAudioParameter::getDisplayText() const
{
    return name + ": " + (comboBox != nullptr ? comboBox->getText() : getText (getRangedValue(), 2));
}

//==============================================================================
juce::String MixParameter::getText (float, int) const
{
    // The stored value is unclamped; bounding the share keeps the int conversion and 100 - wet defined.
    constexpr auto maxShare = 1.0e9f;
    const auto wet = (int) juce::jlimit (-maxShare, maxShare, std::nearbyint (getValue() * 100.0f));
    return juce::String (100 - wet) + "/" + juce::String (wet);
}

float MixParameter::getValueForText (const juce::String& text) const
{
    // "70/30" names the dry share first; a lone number is the wet share, as the text's second figure.
    const auto slash = text.indexOfChar ('/');

    if (slash >= 0)
    {
        const auto wet = readTypedNumber (text.substring (slash + 1));

        if (wet.found)
            return clampTo0to1 ((float) (wet.number / 100.0));

        const auto dry = readTypedNumber (text.substring (0, slash));

        if (dry.found)
            return clampTo0to1 ((float) ((100.0 - dry.number) / 100.0));

        return clampTo0to1 (getValue());
    }

    const auto typed = readTypedNumber (text);
    return typed.found ? clampTo0to1 ((float) (typed.number / 100.0)) : clampTo0to1 (getValue());
}

//==============================================================================
juce::String PercentParameter::getText (float, int) const
{
    return juce::String (getValue() * 100.0f, 1) + "%";
}

float PercentParameter::getValueForText (const juce::String& text) const
{
    const auto typed = readTypedNumber (text);
    return typed.found ? clampTo0to1 ((float) (typed.number / 100.0)) : clampTo0to1 (getValue());
}

//==============================================================================
juce::String MilliSecondsParameter::getText (float, int) const
{
    const auto milliseconds = getRangedValue();

    if (milliseconds >= 1000.0f)
        return juce::String (milliseconds * 0.001f, 2) + " sec";

    return juce::String (milliseconds, 1) + " ms";
}

float MilliSecondsParameter::getValueForText (const juce::String& text) const
{
    const auto typed = readTypedNumber (text);

    if (! typed.found)
        return clampTo0to1 (getValue());

    // A word for seconds, not any word that starts like one: "75 samples" is not 75 seconds.
    const auto unitWord = typed.unit.initialSectionContainingOnly ("abcdefghijklmnopqrstuvwxyz");
    const auto inSeconds = juce::StringArray { "s", "sec", "secs", "second", "seconds" }.contains (unitWord);
    return normalise ((float) (inSeconds ? typed.number * 1000.0 : typed.number));
}

//==============================================================================
juce::String OnOffParameter::getText (float, int) const
{
    const auto v = getValue();
    return (v != 0.0f && ! std::isnan (v)) ? "On" : "Off";
}

float OnOffParameter::getValueForText (const juce::String& text) const
{
    const auto word = text.trim().toLowerCase();

    if (word == "on")
        return 1.0f;

    if (word == "off")
        return 0.0f;

    const auto typed = readTypedNumber (text);

    if (! typed.found)
        return clampTo0to1 (getValue());

    return typed.number != 0.0 ? 1.0f : 0.0f;
}

//==============================================================================
FrequencyParameter::FrequencyParameter (const juce::String& parameterID, const juce::String& parameterName,
                                        float defaultHz, float minimumHz, float maximumHz, float)
    : PellAudioParameter (parameterID, parameterName, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
      maxHz (maximumHz),
      minHz (minimumHz),
      logMin ((double) std::log10 (minimumHz)),
      logMax ((double) std::log10 (maximumHz))
{
    setDefaultNormalised ((float) (((double) std::log10 (defaultHz) - logMin) / (logMax - logMin)));
}

float FrequencyParameter::toRangedValue (float normalisedValue) const
{
    constexpr auto log2Of10 = 3.321928094887362;

    const auto position = (double) normalisedValue;
    const auto hz = std::exp2 ((logMin + position * (logMax - logMin)) * log2Of10);

    return (float) (inverted ? (double) minHz + (double) maxHz - hz : hz);
}

juce::String FrequencyParameter::getText (float, int) const
{
    return juce::String (getRangedValue(), 2) + " hz";
}

float FrequencyParameter::getValueForText (const juce::String& text) const
{
    const auto typed = readTypedNumber (text);

    if (! typed.found || logMax <= logMin)
        return clampTo0to1 (getValue());

    const auto inKilohertz = typed.unit.startsWith ("k");
    const auto hz = juce::jlimit ((double) minHz, (double) maxHz, inKilohertz ? typed.number * 1000.0 : typed.number);
    const auto onScale = inverted ? (double) minHz + (double) maxHz - hz : hz;

    return clampTo0to1 ((float) ((std::log10 (onScale) - logMin) / (logMax - logMin)));
}

} // namespace tavrine
