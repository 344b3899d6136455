#pragma once

#include "framework/BPMAndTimeSignature.h"
#include "framework/PellAudioParameter.h"
#include "framework/StateRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tavrine
{
class Knob;
class LevelMeter;

/** Key of the editor's scale factor (a double) in PluginState::settings. */
inline constexpr const char* UI_SCALE_RATIO = "uiRatio";

//==============================================================================
/**
    The registry at the centre of the framework: the automatable parameters in registration
    order, the function bindings, the run-time settings, the look-and-feel and level meters,
    the preset bookkeeping and folders, and the further sections that the state XML carries.

    The processor owns the parameters (through juce::AudioProcessor); the state only lists them.
    A lookup by an ID that no parameter has answers with `fallbackParameter` ("dummy").

    The members are declared so that their destruction runs in the order the framework relies
    on: the fallback parameter first, then the sections, the meters, the look-and-feel, and the
    tempo holder last.
*/
class PluginState : public PellAudioParameter::Listener
{
public:
    //==============================================================================
    /** Told before and after a state is applied, from the last registered to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void beforePresetLoaded() {}
        virtual void presetLoaded() = 0;
    };

    /** A preset compiled into the program, listed ahead of the preset files. */
    struct EmbeddedPreset
    {
        juce::String name;
        const char* xml = nullptr;
    };

    //==============================================================================
    /** Sets every start value, creates the default look-and-feel and names the data folder
        (nothing is created on disk). */
    explicit PluginState (juce::AudioProcessor& owningProcessor);
    ~PluginState() override;

    //==============================================================================
    /** Hands the parameter to the processor (which owns it from then on) and lists it.
        IDs are not checked for duplicates: lookups find the first. The flags have no effect. */
    void addAudioParameter (PellAudioParameter* parameter, bool = false, bool = false);

    /** Binds the function to the parameter with that ID (or to the fallback) and calls it at once
        with the parameter's value in its own units. The function must not be empty. */
    void bindToFunction (const juce::String& parameterID, std::function<void (float)> function, bool = false);

    /** The first registered parameter whose ID equals the given one exactly, else `fallbackParameter`. */
    PellAudioParameter& getParameterForID (const juce::String& parameterID);

    /** Binds a knob to the parameter with that ID (or to the fallback). The flag has no effect. */
    void bind (const juce::String& parameterID, Knob* knob, bool = false);

    /** Binds a toggle button to the parameter with that ID (or to the fallback). The button takes
        the parameter's state without telling the parameter or the host. */
    void bind (const juce::String& parameterID, juce::Button* button);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Stops every timer of the state's objects (the parameters' refreshes, the level meters,
        the tempo holder) and takes the state out of the parameters' listeners, so that the
        message thread calls into none of them any more. The processor calls it before anything
        it owns is destroyed, on whatever thread the host deletes it. It never waits for the
        message loop: only for a callback of these timers that is running on another thread at
        that moment (see SharedTimer).
    */
    void detachFromMessageThread();

    void parameterChanged (PellAudioParameter&) override;

    /** Records menu result 1 as a MIDI-learn request and 2 as a MIDI-unlearn request. */
    void popupMenuResult (PellAudioParameter& parameter, int result) override;

    //==============================================================================
    /** A new "PluginState" element holding the whole state. */
    std::unique_ptr<juce::XmlElement> convertStateToXml();

    /** Applies a "PluginState" element (tag compared ignoring case); any other element applies nothing. */
    void updateStateFromXML (const juce::XmlElement* xml);

    /** Appends a string parameter whose value and default are `value`; never replaces an entry. */
    void addStringParameter (const juce::String& parameterName, const juce::String& value);

    //==============================================================================
    /** Refills `presetFiles` from `presetsFolder`: the banks' presets first, then the loose ones. */
    void updatePresetList();

    /** Loads one preset file into the state; false when it is missing or does not parse. */
    bool loadPreset (const juce::File& file);

    /** The file's position in the combined index (embedded presets first): the listed file with
        that full path, else the first with that file name; -1 when it is not listed. */
    int getPresetPosition (const juce::File& file) const;

    /** Writes the element to "Settings.txt" in the product folder. */
    void saveSettingsFile (const juce::XmlElement& xml);

    //==============================================================================
    BPMAndTimeSignature tempo;
    juce::CriticalSection stateLock;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;

    bool midiLearnRequested = false;
    bool midiUnlearnRequested = false;
    PellAudioParameter* midiLearnParameter = nullptr;

    juce::Array<PellAudioParameter*> parameters;
    juce::String skinName;
    juce::OwnedArray<EmbeddedPreset> embeddedPresets;

    juce::File dataFolder;
    juce::File productFolder;
    juce::String presetExtension { "brasca" };
    int presetVersion = 0;
    int loadedPresetVersion = 0;
    juce::String productFolderName;

    SequencerSteps sequencerSteps;
    juce::OwnedArray<LevelMeter> levelMeters;
    juce::HashMap<juce::String, juce::var> settings { 101 };

    int currentPresetIndex = 0;
    juce::File currentPresetFile;
    juce::Array<juce::File> presetFiles;
    std::unique_ptr<ModulationMatrixState> matrixState;

    /** Per destination, the modulation amount a bound knob shows as a ring; empty without a matrix.
        Bound knobs point into it, so it is sized before any knob is bound. */
    juce::Array<float> modulationAmounts;

    juce::String presetName { "Init" };
    juce::String bankName { "Arps" };
    juce::ListenerList<Listener> listeners;
    juce::File presetsFolder;
    juce::AudioProcessor* processor;

    juce::OwnedArray<SampleSlot> sampleSlots;
    juce::OwnedArray<StringParameter> stringParameters;
    juce::OwnedArray<EffectRackOrder> effectRackOrders;
    juce::OwnedArray<EnvelopeStages> envelopeStages;
    juce::OwnedArray<FileSlot> fileSlots;
    juce::OwnedArray<FloatArrayParameter> floatArrayParameters;
    juce::OwnedArray<FloatArrayGroup> floatArrayGroups;

    std::unique_ptr<PellAudioParameter> fallbackParameter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginState)

    // Last, so it is cleared first: code that runs a modal loop can tell whether the plug-in
    // was deleted meanwhile.
    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginState)
};

//==============================================================================
/** Writes the element in the default XML text format to the target, through a temporary file that
    replaces it only once the whole text is on disk: a failed or shortened write, or a folder of
    that name, leaves what was there. Fails, with the reason as the system gave it, unless the
    target now holds the element. */
juce::Result writeXmlFile (const juce::XmlElement& xml, const juce::File& target);

/** Lists the files matching `pattern` of the folder's direct subfolders (unless `flat`), then
    the folder's own, folders and files each sorted by name. A missing folder leaves `out` as it was. */
void listFilesAsFileArray (const juce::File& folder, juce::Array<juce::File>& out, const juce::String& pattern, bool flat);

/** The names of the folder's direct subfolders, sorted. A missing folder leaves `out` as it was. */
void listChildDirectories (const juce::File& folder, juce::StringArray& out);

/** The names without extension of the folder's files matching `pattern`, sorted. A missing folder leaves `out` as it was. */
void listFileNamesInDirectory (const juce::File& folder, juce::StringArray& out, const juce::String& pattern);
} // namespace tavrine
