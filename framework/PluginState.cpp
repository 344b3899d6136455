#include "framework/PluginState.h"
#include "framework/DataFolder.h"
#include "editor/BrascaDefaultLookAndFeel.h"
#include "editor/LevelMeter.h"

namespace tavrine
{
PluginState::PluginState (juce::AudioProcessor& owningProcessor)
    : processor (&owningProcessor),
      fallbackParameter (std::make_unique<PellAudioParameter> ("dummy", "dum", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f))
{
    presetFiles.ensureStorageAllocated (500);
    parameters.ensureStorageAllocated (300);
    settings.set (UI_SCALE_RATIO, 1.0);

    auto defaultLookAndFeel = std::make_unique<BrascaDefaultLookAndFeel>();
    defaultLookAndFeel->pluginState = this;
    lookAndFeel = std::move (defaultLookAndFeel);

    dataFolder = getMakerDataFolder();
    productFolder = dataFolder;
}

// The members' declaration order gives the destruction order; the parameters are the processor's.
PluginState::~PluginState() = default;

//==============================================================================
void PluginState::addAudioParameter (PellAudioParameter* parameter, bool, bool)
{
    processor->addParameter (parameter);
    parameters.add (parameter);
    parameter->listeners.addIfNotAlreadyThere (this);
    parameterChanged (*parameter);
}

void PluginState::bindToFunction (const juce::String& parameterID, std::function<void (float)> function, bool)
{
    if (function == nullptr)
    {
        jassertfalse; // an empty binding would throw on the first change, possibly on the audio thread
        return;
    }

    auto& parameter = getParameterForID (parameterID);
    parameter.boundFunctions.add (function);
    function (parameter.getRangedValue());
}

PellAudioParameter& PluginState::getParameterForID (const juce::String& parameterID)
{
    for (auto* parameter : parameters)
        if (parameter->paramID == parameterID)
            return *parameter;

    return *fallbackParameter;
}

void PluginState::addListener (Listener* listener)
{
    listeners.add (listener);
}

void PluginState::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void PluginState::detachFromMessageThread()
{
    // Each stop waits at most for that timer's own callback, should the message thread be
    // running it right now; never for the message loop, which a host's UI thread may not run
    // while it waits for the thread deleting us. Once stopped, a parameter's refresh no longer
    // reads its listeners.
    for (auto* parameter : parameters)
    {
        parameter->stopRefreshing();
        parameter->listeners.removeAllInstancesOf (this);
    }

    fallbackParameter->stopRefreshing();

    for (auto* meter : levelMeters)
        meter->stopTimer();

    tempo.stopChecking();
}

void PluginState::parameterChanged (PellAudioParameter&) {}

void PluginState::popupMenuResult (PellAudioParameter& parameter, int result)
{
    if (result == 1)
        midiLearnRequested = true;
    else if (result == 2)
        midiUnlearnRequested = true;
    else
        return;

    midiLearnParameter = &parameter;
}

void PluginState::addStringParameter (const juce::String& parameterName, const juce::String& value)
{
    stringParameters.add (new StringParameter (parameterName, value));
}
} // namespace tavrine
