/*
 * Builds the reverb plug-in on the framework's processor base and connects the reverb engine, the
 * plug-in state and the host. The constructor's order matters: the product folder comes before the
 * presets folder and the settings file, which are both derived from it. Parameters are registered
 * before they are bound, because bindings look them up by ID. processBlock takes the reverb's
 * settings once per host block, then runs the audio in slices, feeding a level meter with mono
 * mixes of input and output. A state restore goes through the base class and then re-announces
 * every parameter value.
 */
#include "plugin/PluginProcessor.h"

#include "editor/OrvLookNFeel.h"
#include "editor/PluginEditor.h"
#include "framework/UntrustedXml.h"
#include "plugin/ParameterIDs.h"

#include <algorithm>

//==============================================================================
juce::AudioProcessor::BusesProperties TavrineAlgorithmicReverbAudioProcessor::stereoBuses()
{
    // Both buses are stereo and enabled by default; isBusesLayoutSupported also accepts a mono-in,
    // mono-out layout.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

TavrineAlgorithmicReverbAudioProcessor::TavrineAlgorithmicReverbAudioProcessor()
    : tavrine::PellAudioProcessor (stereoBuses())
{
    // The reverb was built above, ready at 44100 Hz, so it can run before any prepare step.
    pluginState.productFolderName = productFolderName;
    // The presets folder, the settings file and the first-run folder creation all derive from this
    // path, so it must be set before any of them.
    pluginState.productFolder = pluginState.dataFolder.getChildFile (productFolderName);

    auto lookAndFeel = std::make_unique<OrvLookNFeel>();
    lookAndFeel->pluginState = &pluginState;
    pluginState.lookAndFeel = std::move (lookAndFeel);

    const auto presetsFolder = pluginState.productFolder.getChildFile ("Presets");

    // If creation fails, updatePresetList simply scans a folder that does not exist.
    if (! presetsFolder.exists())
        presetsFolder.createDirectory();

    pluginState.presetExtension = presetExtension;
    pluginState.presetsFolder = presetsFolder;
    // Reads presetExtension and presetsFolder, so both are assigned just above it.
    pluginState.updatePresetList();

    registerParameters();

    // processBlock pushes every sample into the meter through this kept pointer.
    levelMeter = pluginState.levelMeters.add (new tavrine::LevelMeter ("Meter"));

    // Applies only to the parameters registered so far, which is all of them at this point.
    for (auto* parameter : pluginState.parameters)
        parameter->popupMenuEnabled = false;

    // Must follow registerParameters, since each binding names a parameter by ID.
    bindParameters();
    readSettings();
}

TavrineAlgorithmicReverbAudioProcessor::~TavrineAlgorithmicReverbAudioProcessor() = default;

void TavrineAlgorithmicReverbAudioProcessor::registerParameters()
{
    // Registration order is the order in which hosts list the parameters.
    pluginState.addAudioParameter (new tavrine::OnOffParameter (BYPASS, "Bypass", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    pluginState.addAudioParameter (new tavrine::MilliSecondsParameter (PREDELAY, "PreDelay", 10.0f, 0.0f, 300.0f, 1.0f, 0.5f));
    pluginState.addAudioParameter (new tavrine::PercentParameter (SIZE, "Size", 0.6f, 0.1f, 1.0f, 0.0f, 1.0f));
    pluginState.addAudioParameter (new tavrine::PercentParameter (EARLY_SIZE, "Early Size", 0.2f, 0.1f, 0.5f, 0.0f, 1.0f));
    pluginState.addAudioParameter (new tavrine::PercentParameter (EARLY_LEVEL, "Early Level", 0.1f, 0.0f, 1.5f, 0.0f, 1.0f));
    pluginState.addAudioParameter (new tavrine::FrequencyParameter (BANDWIDTH, "Bandwidth", 12000.0f, 1000.0f, 21000.0f, 0.0f));

    // Inverted after construction: the stored default is 7000 Hz's position on the plain
    // scale, which the inverted mapping reads as 1500 + 15000 - 7000 = 9500 Hz.
    auto* damping = new tavrine::FrequencyParameter (DAMPING, "Damping", 7000.0f, 1500.0f, 15000.0f, 0.0f);
    damping->inverted = true;
    pluginState.addAudioParameter (damping);

    pluginState.addAudioParameter (new tavrine::PercentParameter (WIDTH, "Stereo Width", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    pluginState.addAudioParameter (new tavrine::MixParameter (MIX, "Dry/Wet", 0.3f, 0.0f, 1.0f, 0.0f, 1.0f));
    pluginState.addAudioParameter (new tavrine::PercentParameter (MODULATION, "Modulation", 0.0f, 0.0f, 2.0f, 0.0f, 1.0f));
}

void TavrineAlgorithmicReverbAudioProcessor::bindParameters()
{
    // Each binding runs once at once, so the reverb starts from the parameters' values.
    pluginState.bindToFunction (BYPASS, [this] (float v) { bypassed.store (v != 0.0f); });
    pluginState.bindToFunction (PREDELAY, [this] (float v) { reverb.setPreDelay (v); });
    pluginState.bindToFunction (SIZE, [this] (float v) { reverb.setDecayTime (v); });
    pluginState.bindToFunction (BANDWIDTH, [this] (float v) { reverb.setHighCut (v); });
    pluginState.bindToFunction (DAMPING, [this] (float v) { reverb.setDamping (v); });
    pluginState.bindToFunction (WIDTH, [this] (float v) { reverb.setWidth (v); });
    pluginState.bindToFunction (MIX, [this] (float v) { reverb.setMix (v); });
    pluginState.bindToFunction (MODULATION, [this] (float v) { reverb.setModulationDepth ((double) v); });
    pluginState.bindToFunction (EARLY_SIZE, [this] (float v) { reverb.setEarlySize (v); });
    pluginState.bindToFunction (EARLY_LEVEL, [this] (float v) { reverb.setEarlyLevel (v); });
}

void TavrineAlgorithmicReverbAudioProcessor::readSettings()
{
    const auto settingsFile = pluginState.productFolder.getChildFile ("Settings.txt");

    // A first run writes an empty Settings element, so the read below finds a file.
    if (! settingsFile.existsAsFile())
        pluginState.saveSettingsFile (juce::XmlElement ("Settings"));

    // The file is shared by every instance on the machine and may have been damaged or edited.
    constexpr juce::int64 maxSettingsFileBytes = 64 * 1024;
    juce::String error;

    // Any refusal, whether the file is too large, is malformed or cannot be read, leaves skinName
    // unchanged; the reason in error is not used.
    if (const auto settings = tavrine::parseUntrustedXmlFile (settingsFile, maxSettingsFileBytes, error))
        if (settings->hasAttribute ("SkinName"))
            pluginState.skinName = settings->getStringAttribute ("SkinName");
}

//==============================================================================
const juce::String TavrineAlgorithmicReverbAudioProcessor::getName() const
{
    return productName;
}

void TavrineAlgorithmicReverbAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The block size is ignored because processBlock slices any length itself.
    reverb.setSampleRate (sampleRate);
}

void TavrineAlgorithmicReverbAudioProcessor::releaseResources()
{
}

void TavrineAlgorithmicReverbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();

    // With no channels there is nothing to process, and the meter receives nothing either.
    if (numChannels == 0)
        return;

    const auto isBypassed = bypassed.load (std::memory_order_relaxed);
    auto* left = buffer.getWritePointer (0);
    // A mono layout has no second channel; the slice loop stands rightScratch in for it.
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    const auto numSamples = buffer.getNumSamples();

    // The settings are taken once, so the whole host block hears the same ones; the reverb and
    // the mono mixes then take it in slices, which makes any host block length work.
    if (! isBypassed && numSamples > 0)
        reverb.beginBlock();

    // For example, if maxSliceLength were 256, a 600-sample block would run as slices of 256, 256
    // and 88. The mono-mix and scratch buffers only need to hold one slice.
    for (int start = 0; start < numSamples; start += maxSliceLength)
    {
        const auto length = juce::jmin (maxSliceLength, numSamples - start);
        auto* sliceLeft = left + start;
        auto* sliceRight = rightScratch;

        if (right != nullptr)
            sliceRight = right + start;
        else
            std::copy (sliceLeft, sliceLeft + length, rightScratch);

        for (int i = 0; i < length; ++i)
            inputMonoMix[i] = (sliceLeft[i] + sliceRight[i]) * 0.5f;

        // When bypassed, the audio passes untouched and the meter sees identical input and output
        // mixes.
        if (! isBypassed)
            reverb.processPart (sliceLeft, sliceRight, length);

        for (int i = 0; i < length; ++i)
            outputMonoMix[i] = (sliceLeft[i] + sliceRight[i]) * 0.5f;

        for (int i = 0; i < length; ++i)
            levelMeter->pushSample (inputMonoMix[i], outputMonoMix[i]);
    }
}

double TavrineAlgorithmicReverbAudioProcessor::getTailLengthSeconds() const
{
    // This is a fixed value, so it does not follow the size or pre-delay settings.
    return tailLengthSeconds;
}

bool TavrineAlgorithmicReverbAudioProcessor::acceptsMidi() const
{
    return false;
}

bool TavrineAlgorithmicReverbAudioProcessor::producesMidi() const
{
    return false;
}

bool TavrineAlgorithmicReverbAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* TavrineAlgorithmicReverbAudioProcessor::createEditor()
{
    return new TavrineAlgorithmicReverbAudioProcessorEditor (*this);
}

bool TavrineAlgorithmicReverbAudioProcessor::hasEditor() const
{
    return true;
}

void TavrineAlgorithmicReverbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The whole state format, including the parameters, sections and UI size, is written by the
    // base class.
    tavrine::PellAudioProcessor::getStateInformation (destData);
}

void TavrineAlgorithmicReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The base class decodes and applies the chunk; the loop below runs afterwards, whatever the
    // chunk held.
    tavrine::PellAudioProcessor::setStateInformation (data, sizeInBytes);

    // A restore sets the values without telling the plug-in client; an LV2 host learns
    // parameter values only from the client, so announce them (the VST3 client ignores
    // announcements made while it restores, and reads the values itself).
    for (auto* parameter : pluginState.parameters)
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

bool TavrineAlgorithmicReverbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // The input must match the output, so only mono to mono and stereo to stereo pass; a mono
    // input to a stereo output is refused.
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
// The plug-in client's factory.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Each call makes a new, independent instance with its own state; the host takes ownership of
    // it.
    return new TavrineAlgorithmicReverbAudioProcessor();
}
