/*
 * Turns the plug-in state into the chunk a host stores, reads it back, and answers fixed host
 * queries. Saving writes the remembered editor size into the state as string parameters when one
 * exists, then serialises the state XML with copyXmlToBinary. Restoring checks the chunk's header
 * and length, parses the text under the audio callback lock, and then reads the editor size back
 * from the restored state. The constructor registers the processor as a listener of pluginState,
 * and the destructor detaches the state from the message thread before it unregisters.
 */
#include "framework/PellAudioProcessor.h"
#include "framework/UntrustedXml.h"

namespace tavrine
{
namespace stateChunk
{
namespace
{
// The header holds the four-byte magic word and the four-byte text length.
constexpr int headerSize = 8;

/** The chunk's XML, parsed, or null when the chunk is not one: the same validity rules as
    juce::AudioProcessor::getXmlFromBinary (), without trusting the text. */
std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    // Null data is refused, and so is a chunk of exactly eight bytes, since it holds a header but
    // no text.
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != PellAudioProcessor::stateChunkMagic)
        return {};

    // Lengths of 2^31 or more come out negative in this cast and are refused below.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength <= 0)
        return {};

    // A length beyond the data present is cut to the bytes present.
    juce::String error;
    // For example, with sizeInBytes 20 and a stored length of 50, only the 12 bytes that follow
    // the header are parsed.
    return parseUntrustedXml (bytes + headerSize, (size_t) juce::jmin (textLength, sizeInBytes - headerSize), error);
}
} // namespace
} // namespace stateChunk

//==============================================================================
PellAudioProcessor::PellAudioProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      pluginState (*this)
{
    pluginState.addListener (this);
}

PellAudioProcessor::~PellAudioProcessor()
{
    // The parameters outlive the state (juce::AudioProcessor deletes them last), and the
    // parameters', meters' and tempo holder's timers would call into what goes first.
    pluginState.detachFromMessageThread();
    pluginState.removeListener (this);
}

//==============================================================================
const juce::String PellAudioProcessor::getName() const               { return "Tavrine Orv Reverb"; }
double PellAudioProcessor::getTailLengthSeconds() const              { return 0.0; }
bool PellAudioProcessor::acceptsMidi() const                         { return false; }
bool PellAudioProcessor::producesMidi() const                        { return false; }
bool PellAudioProcessor::hasEditor() const                           { return true; }

int PellAudioProcessor::getNumPrograms()                             { return 1; }
int PellAudioProcessor::getCurrentProgram()                          { return 0; }
void PellAudioProcessor::setCurrentProgram (int)                     {}
// Every index gets the same name, because there is only one program.
const juce::String PellAudioProcessor::getProgramName (int)          { return pluginState.presetName; }
void PellAudioProcessor::changeProgramName (int, const juce::String&) {}

const juce::String PellAudioProcessor::getInputChannelName (int channelIndex) const   { return juce::String (channelIndex + 1); }
const juce::String PellAudioProcessor::getOutputChannelName (int channelIndex) const  { return juce::String (channelIndex + 1); }
bool PellAudioProcessor::isInputChannelStereoPair (int) const                          { return true; }
bool PellAudioProcessor::isOutputChannelStereoPair (int) const                         { return true; }
bool PellAudioProcessor::silenceInProducesSilenceOut() const                           { return false; }

void PellAudioProcessor::presetLoaded() {}

float PellAudioProcessor::LoadingOldParameterValueFromPreset (juce::String, float value)
{
    return value;
}

//==============================================================================
void PellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A width of 0 means no size is remembered, so no entries are added and any saved size entries
    // in the state keep their values.
    if (lastUIWidth > 0)
    {
        storeRemembered (uiWidthName, lastUIWidth);
        storeRemembered (uiHeightName, lastUIHeight);
    }

    // When no XML comes back, destData is not touched.
    if (auto xml = pluginState.convertStateToXml())
        copyXmlToBinary (*xml, destData);
}

void PellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    {
        // The audio callback waits for the whole restore.
        const juce::ScopedLock sl (pluginState.processor->getCallbackLock());

        // An invalid chunk leaves the state unchanged, and the size below is still read back from
        // that unchanged state.
        if (auto xml = stateChunk::readStateChunk (data, sizeInBytes))
            pluginState.updateStateFromXML (xml.get());
    }

    // A state without these entries gives 0, which getStateInformation then treats as no
    // remembered size.
    lastUIWidth = readRemembered (uiWidthName);
    lastUIHeight = readRemembered (uiHeightName);
}

void PellAudioProcessor::storeRemembered (const char* stringParameterName, int value)
{
    // The first entry with a matching name is updated in place, so repeated saves do not add
    // duplicate entries.
    for (auto* stringParameter : pluginState.stringParameters)
    {
        if (stringParameter->name == stringParameterName)
        {
            stringParameter->value = juce::String (value);
            return;
        }
    }

    pluginState.addStringParameter (stringParameterName, juce::String (value));
}

int PellAudioProcessor::readRemembered (const char* stringParameterName) const
{
    for (auto* stringParameter : pluginState.stringParameters)
        if (stringParameter->name == stringParameterName)
            return readUntrustedInt (stringParameter->value);

    return 0;
}
} // namespace tavrine
