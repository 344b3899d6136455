#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The further sections of the plug-in state that the state XML carries besides the parameters.
// A product creates the records it needs and adds them to the state's lists; the state owns them.

//==============================================================================
/** A sample held in the state: written as a WAV image, read back into a stereo buffer. */
struct SampleSlot
{
    explicit SampleSlot (const juce::String& slotName) : name (slotName) {}

    juce::String name;
    juce::String fileName;
    int loopStart = 0;
    int loopEnd = 0;
    int length = 0;
    std::unique_ptr<juce::AudioBuffer<float>> audio;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (SampleSlot)
};

//==============================================================================
/** A slot naming a file (an LFO or expansion file) or holding a wavetable. */
class FileSlot
{
public:
    /** Told after a wavetable was loaded from the state. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void wavetableLoaded (FileSlot& slot) = 0;
    };

    FileSlot (const juce::String& slotName, bool wavetable, bool expansion);
    virtual ~FileSlot() = default;

    /** Loads the slot's file; `fromExpansions` says it lies under "Expansions" rather than "LFOs". */
    virtual void load (const juce::File& file, bool fromExpansions) = 0;

    /** Takes a wavetable of `size` little-endian 32-bit floats. */
    virtual void setTable (const void* data, int size) = 0;

    juce::String name;
    bool isWavetable;
    bool isExpansion;
    juce::ListenerList<Listener> listeners;
    float* tableData = nullptr;
    int tableSize = 0;
    juce::String tableName;
    juce::String fileReference;

private:
    JUCE_DECLARE_NON_COPYABLE (FileSlot)
};

namespace tavrine
{
//==============================================================================
/** A breakpoint envelope: the breakpoints, its mode and, optionally, a table rendered from them. */
class EnvelopeStages
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void envelopeLoaded (const juce::String& stageName) = 0;
    };

    explicit EnvelopeStages (const juce::String& stageName) : name (stageName) {}

    /** Called after the state read the stage: applies the mode rule, tells the listeners and,
        when `renderAfterLoad` is set, renders the table. */
    void loaded();

    /** Modes 0 to 3 fix the sustain flag and both mode flags; other modes leave them as read. */
    void applyModeRule();

    /** Renders `tableLength` points from the breakpoints into `table`. Breakpoints too few for
        one segment give a flat table at the first amplitude (0 without any); past the last
        breakpoint the table holds the last segment's end value. */
    void renderTable();

    juce::String name;
    bool modeFlagA = false;
    bool modeFlagB = false;
    int mode = 0;
    int polarity = 0;
    int grid = 0;
    int trigger = 0;
    juce::String presetName;
    int source = 0;
    int tableLength = 0;
    int loopStart = 0;
    int loopEnd = 0;
    juce::Array<float> table;
    bool renderAfterLoad = false;
    juce::ListenerList<Listener> listeners;
    bool sustain = false;

    juce::Array<float> times;      ///< breakpoint positions, as fractions of the table length
    juce::Array<float> amps;       ///< breakpoint values
    juce::Array<int> curveTypes;
    juce::Array<float> curves;     ///< one curvature per segment; 0.5 is a straight line

private:
    JUCE_DECLARE_NON_COPYABLE (EnvelopeStages)
};

//==============================================================================
/** A named text value saved with the state; returns to its default when a state lacks it. */
class StringParameter
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void stringParameterLoaded (const juce::String& parameterName, const juce::String& newValue) = 0;
    };

    StringParameter (const juce::String& parameterName, const juce::String& initialValue)
        : name (parameterName), value (initialValue), defaultValue (initialValue) {}

    juce::ListenerList<Listener> listeners;
    juce::String name;
    juce::String value;
    juce::String defaultValue;

private:
    JUCE_DECLARE_NON_COPYABLE (StringParameter)
};

//==============================================================================
/** The order of the effects in a rack, as effect indices. Every access takes the array's own lock. */
class EffectRackOrder
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void rackOrderLoaded (EffectRackOrder& order) = 0;
    };

    /** Starts in the identity order 0, 1, ..., numEffects - 1. */
    EffectRackOrder (const juce::String& orderName, int numEffects);

    juce::String name;
    juce::ListenerList<Listener> listeners;
    juce::Array<int, juce::CriticalSection> order;

private:
    JUCE_DECLARE_NON_COPYABLE (EffectRackOrder)
};

//==============================================================================
/**
    A fixed number of floats saved as one text: compact ("50,-25,100": hundredths, truncated)
    or full ("0.5,-0.25,1").

    The values live in a zero-filled block with four spare floats after the last value.
*/
class FloatArrayParameter
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void floatArrayLoaded (FloatArrayParameter& array) = 0;
    };

    FloatArrayParameter (const juce::String& arrayName, int numValues, bool useFullForm);

    /** The values as text; a length of 0 writes the first spare value, "0". */
    juce::String getAsString() const;

    /** Reads the text form back: one token per value, extra tokens ignored, values without a
        token unchanged. Then tells the listeners; an empty text changes nothing and tells no one. */
    void setFromString (const juce::String& text);

    juce::String name;
    bool fullForm;
    juce::CriticalSection lock;
    int length;
    float* values = nullptr;
    juce::ListenerList<Listener> listeners;

private:
    static constexpr int spareValues = 4;
    juce::HeapBlock<float> storage;

    JUCE_DECLARE_NON_COPYABLE (FloatArrayParameter)
};

//==============================================================================
/** The steps of a step sequencer and its settings. Steps change only under `lock`. */
class SequencerSteps
{
public:
    struct Step
    {
        int first = 0;
        int second = 0;
        float value = 0.0f;
        bool flag = false;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sequencerLoaded (SequencerSteps& sequencer) = 0;
    };

    SequencerSteps() = default;

    /** The most steps a state's record brings in; the steps after them are not read. Sixty-four
        times the 16 steps the sequencer counts by default, and still a text of a few kilobytes:
        a crafted record of megabytes cannot become a million steps, read under the callback lock
        and saved again with every state. */
    static constexpr int maxSteps = 1024;

    /** Appends one step, under the lock. */
    void addStep (int first, int second, float value, bool flag);

    /** Deletes every step, from the last to the first, under the lock. */
    void clearSteps();

    juce::OwnedArray<Step> steps;
    int arpMode = 0;
    int stepCount = 16;
    double speed = 0.0;
    juce::String name { "---" };
    bool humanise = false;
    int formatVersion = 2;
    juce::ListenerList<Listener> listeners;
    juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE (SequencerSteps)
};

//==============================================================================
/**
    Rows linking a modulation source to a destination parameter. Every change holds the owning
    processor's callback lock, which the audio callback holds for a whole block.
    Operations on a row number outside the rows do nothing.
*/
class ModulationMatrixState
{
public:
    struct Row
    {
        bool enabled = false;
        juce::String sourceName { "---" };      ///< "---" stands for none
        juce::String destinationName { "---" };
        int source = 0;
        int destination = 0;
        int index = 0;
        float amount = 1.0f;
        int lastDestination = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void rowChanged (int row, bool byEdit) = 0;
        virtual void sourceUseChanged (int source, bool inUse, bool rowEnabled) = 0;
        virtual void loadBegins() = 0;
        virtual void destinationTaken (int row) = 0;
    };

    ModulationMatrixState (juce::AudioProcessor& owningProcessor, int numRows);

    /** A new "Matrix" element with seven attributes per row. Takes no lock. */
    std::unique_ptr<juce::XmlElement> getStateAsXml() const;

    /** Applies a "Matrix" element; without one (null) every row is reset, keeping its source. */
    void setStateFromXml (const juce::XmlElement* matrixElement);

    /** Sets a row. A destination named "---" disables the row and zeroes source and destination;
        a source named "---" keeps the row's enabled flag, source and destination. */
    void setRow (int row, int source, int destination, const juce::String& sourceName, const juce::String& destinationName);

    /** Gives the row a destination name and disables it, with destination 0. The middle argument has no effect. */
    void setDestinationForRow (int row, int unused, const juce::String& destinationName);

    /** The rows that the state reads and writes: the row count, at most the rows there are. */
    int getNumUsableRows() const noexcept;

    juce::AudioProcessor& processor;
    juce::StringArray sourceNames;
    juce::StringArray destinationNames;
    juce::ListenerList<Listener> listeners;
    juce::OwnedArray<Row> rows;
    int rowCount;

private:
    JUCE_DECLARE_NON_COPYABLE (ModulationMatrixState)
};
} // namespace tavrine

//==============================================================================
/** A named group of float arrays of one length; a state load re-creates its members. */
struct FloatArrayGroup
{
    FloatArrayGroup (const juce::String& groupName, int lengthOfEachArray)
        : name (groupName), arrayLength (lengthOfEachArray) {}

    /** Deletes the members and creates `count` zeroed full-form arrays named name + index. */
    void recreateMembers (int count);

    juce::String name;
    int arrayLength;
    juce::OwnedArray<tavrine::FloatArrayParameter> members;

    JUCE_DECLARE_NON_COPYABLE (FloatArrayGroup)
};
