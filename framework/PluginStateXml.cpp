/*
 * Converts the plugin's whole state to a "PluginState" XML element and applies such an element
 * back, treating every value read as text from outside. convertStateToXml writes parameters,
 * string parameters, rack orders, file references and float arrays as attributes of the root, and
 * sample slots, envelope stages, wavetables, the matrix, the sequencer and float groups as child
 * elements. updateStateFromXML reads them back section by section, numbers and names through the
 * readUntrusted helpers and base64 through decodeUntrustedBase64. It also checks WAV images before
 * JUCE's reader sees them. A load tells the state's listeners before and after, and it keeps the
 * processor suspended from just after the names are read until the host display is updated.
 */
#include "framework/PluginState.h"
#include "framework/PellAudioProcessor.h"
#include "framework/UntrustedXml.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace tavrine
{
namespace stateXml
{
namespace
{
// On reading, the root tag is compared ignoring case, and the sequencer and matrix children are
// looked up through findChildIgnoringCase.
const juce::String pluginStateTag { "PluginState" };
const juce::String sequencerTag { "SeqPreset" };
const juce::String matrixTag { "Matrix" };

/** The tokens between commas, at most `maxTokens` of them: the text after those is not split,
    so a long text from outside costs no string for each of its commas. */
juce::StringArray splitAtCommas (const juce::String& text, int maxTokens = std::numeric_limits<int>::max())
{
    // The pointer walks the text once and counts commas. With "1,2,3,4" and maxTokens 2, the
    // second comma ends the walk and only "1,2" is split, giving "1" and "2"; the last empty token
    // of "1,2," is dropped the same way.
    auto end = text.getCharPointer();

    for (int commas = 0; ! end.isEmpty(); ++end)
        if (*end == ',' && ++commas == maxTokens)
            return juce::StringArray::fromTokens (juce::String (text.getCharPointer(), end), ",", {});

    // Reached when fewer than maxTokens commas are found, so the whole text is split.
    return juce::StringArray::fromTokens (text, ",", {});
}

template <typename Number>
juce::String joinWithCommas (const juce::Array<Number>& numbers)
{
    // Each number goes through juce::String's constructor for its type. The integers {3, 0, 2}
    // give "3,0,2", and an empty array gives an empty string.
    juce::StringArray texts;

    for (auto n : numbers)
        texts.add (juce::String (n));

    return texts.joinIntoString (",");
}

/** The first child whose tag equals the name ignoring case. juce::XmlElement::getChildByName ()
    asserts on every match that differs in case, which a state from elsewhere may well contain. */
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    // A linear scan, so duplicate children resolve to the first one in document order.
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::String makeWavImageInBase64 (const SampleSlot& slot)
{
    // The caller must pass a slot with audio: convertStateToXml skips slots whose audio is null.
    const auto& audio = *slot.audio;
    juce::MemoryBlock image;

    {
        juce::WavAudioFormat wav;
        // With false, the stream overwrites the block rather than appending to it.
        auto stream = std::make_unique<juce::MemoryOutputStream> (image, false);
        // A 32-bit image with the canonical channel layout for the buffer's channel count and no
        // metadata. Until the writer exists, the unique_ptr still owns the stream, so a failed
        // creation frees it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), slot.sampleRate,
                                                                              juce::AudioChannelSet::canonicalChannelSet (audio.getNumChannels()),
                                                                              32, {}, 0));

        // An empty string becomes the slot's "AudioBuffer" attribute.
        if (writer == nullptr)
            return {};

        // The writer now owns the stream, so releasing it here avoids deleting the stream twice.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        // Deleting the writer completes the image: it goes back and writes the chunk sizes.
    }

    // The writer was destroyed at the end of the block above, so the image here is complete.
    return image.toBase64Encoding();
}

/** Whether the bytes are a plain RIFF/WAVE image of the kind JUCE's writer makes: chunks that all
    fit inside the image, only format, data and padding chunks, and a PCM or float format that
    JUCE's reader converts. JUCE's reader trusts the sizes and counts of its metadata chunks
    (allocating gigabytes, reading past them, parsing embedded XML) and loops forever on frames
    wider than its temporary buffer, so nothing else is handed to it. */
bool isPlainWavImage (const juce::MemoryBlock& image)
{
    // The RIFF header is "RIFF", a size and "WAVE"; each chunk header is a four-byte ID and a
    // four-byte little-endian length.
    constexpr size_t riffHeaderSize = 12, chunkHeaderSize = 8, maxChannels = 64;
    const auto* bytes = static_cast<const char*> (image.getData());
    const auto size = image.getSize();

    // The callers make sure four bytes exist at the offset: offsets 0 and 8 by the size check
    // below, chunk IDs by the header check in the loop.
    const auto idIs = [bytes] (size_t offset, const char* id) { return std::memcmp (bytes + offset, id, 4) == 0; };

    // The size field of the RIFF header is not used; the walk below is bounded by the real image
    // size.
    if (size < riffHeaderSize || ! idIs (0, "RIFF") || ! idIs (8, "WAVE"))
        return false;

    bool hasFormat = false, hasData = false;

    for (size_t position = riffHeaderSize; position < size;)
    {
        // A trailing fragment shorter than a chunk header rejects the image.
        if (size - position < chunkHeaderSize)
            return false;

        const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + position + 4);
        const auto* content = bytes + position + chunkHeaderSize;

        // The subtraction cannot wrap, because the check above guarantees at least eight bytes
        // remain. With size 100 and position 92, only a length of 0 passes.
        if (length > size - position - chunkHeaderSize)
            return false;

        if (idIs (position, "fmt "))
        {
            // The standard fmt body holds format, channels, sample rate, byte rate, block align
            // and bits, so bits sit at offset 14 of 16.
            if (length < 16)
                return false;

            const auto format = juce::ByteOrder::littleEndianShort (content);
            const auto channels = (size_t) juce::ByteOrder::littleEndianShort (content + 2);
            const auto sampleRate = juce::ByteOrder::littleEndianInt (content + 4);
            const auto bits = juce::ByteOrder::littleEndianShort (content + 14);

            // Format 1 is PCM, 3 is IEEE float, and 0xfffe is the extensible format, whose body
            // must be 40 bytes. Every fmt chunk is checked, even a repeated one.
            if ((format != 1 && format != 3 && ! (format == 0xfffe && length >= 40))
                || channels < 1 || channels > maxChannels || sampleRate == 0
                || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return false;

            hasFormat = true;
        }
        else if (idIs (position, "data"))
        {
            hasData = true;
        }
        else if (! idIs (position, "JUNK") && ! idIs (position, "fact") && ! idIs (position, "PAD "))
        {
            return false;
        }

        // Odd-length chunks are followed by one pad byte: a length of 5 advances 8 + 5 + 1 = 14
        // bytes. The length check keeps the position from passing the size by more than that pad
        // byte, which ends the loop.
        position += chunkHeaderSize + length + (length & 1);
    }

    // An image without a data chunk, or without a format chunk, is rejected.
    return hasFormat && hasData;
}

void readSampleSlot (SampleSlot& slot, const juce::XmlElement* child)
{
    // A missing child leaves the slot without audio but keeps its file name, loop points and
    // length.
    if (child == nullptr)
    {
        slot.audio.reset();
        return;
    }

    juce::MemoryBlock image;

    // Text that does not decode leaves the whole slot as it was, old audio included.
    if (! decodeUntrustedBase64 (child->getStringAttribute ("AudioBuffer"), image))
        return;

    // From here on, the old audio is gone even if the image is rejected.
    slot.audio.reset();

    juce::WavAudioFormat wav;
    // The stream reads the image without copying it. The reader, declared after the image, is
    // destroyed first, and it deletes the stream either way.
    std::unique_ptr<juce::AudioFormatReader> reader (isPlainWavImage (image)
                                                         ? wav.createReaderFor (new juce::MemoryInputStream (image, false), true)
                                                         : nullptr);

    // Length, file name and loop points are taken even when the image yields no reader.
    const auto length = readUntrustedInt (child->getStringAttribute ("Length"));
    slot.length = length;
    slot.fileName = child->getStringAttribute ("FileName");
    slot.loopStart = readUntrustedInt (child->getStringAttribute ("LoopStart"));
    // Without "LoopEnd", the loop ends at the last frame: a Length of 1000 gives 999. The 64-bit
    // arithmetic keeps a Length of INT_MIN from overflowing.
    slot.loopEnd = child->hasAttribute ("LoopEnd") ? readUntrustedInt (child->getStringAttribute ("LoopEnd"))
                                                   : (int) juce::jmax ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) length - 1);

    if (reader == nullptr)
        return;

    const auto bitsPerSample = (int) reader->bitsPerSample;
    // This is computed in 64 bits: 2 channels at 24 bits make 6 bytes per frame.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * (bitsPerSample / 8);

    // JUCE's WAV reader converts 8, 16, 24 and 32 bits only (any other width is an assertion).
    const auto readable = reader->sampleRate > 0.0
                          && reader->numChannels >= 1
                          && bytesPerFrame > 0
                          && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);

    if (! readable)
        return;

    // A damaged "Length" or header must not size the buffer beyond the samples the image holds.
    const auto framesInImage = juce::jmin (reader->lengthInSamples, (juce::int64) image.getSize() / bytesPerFrame);
    // The frame count is clamped to [0, frames in the image]. For example, Length 50000, a header
    // claiming 44100 frames and 100000 bytes at 4 bytes per frame give min(44100, 25000) = 25000
    // frames. A negative Length gives 0.
    const auto numFrames = (int) juce::jlimit ((juce::int64) 0, framesInImage, (juce::int64) length);

    // The sample rate comes from the image header, not from any attribute.
    slot.sampleRate = reader->sampleRate;
    slot.length = numFrames;
    // The buffer is always two channels. Clearing it first leaves silence wherever the reader
    // writes nothing.
    slot.audio = std::make_unique<juce::AudioBuffer<float>> (2, numFrames);
    slot.audio->clear();
    reader->read (slot.audio.get(), 0, numFrames, 0, true, true);
}

void readEnvelopeStage (EnvelopeStages& stage, const juce::XmlElement& child)
{
    // clearQuick keeps the storage, and a missing list attribute leaves its array empty.
    stage.times.clearQuick();
    stage.amps.clearQuick();
    stage.curveTypes.clearQuick();
    stage.curves.clearQuick();

    stage.loopStart = readUntrustedInt (child.getStringAttribute ("LoopStart"));
    stage.loopEnd = readUntrustedInt (child.getStringAttribute ("LoopEnd"));
    stage.sustain = child.getBoolAttribute ("SustainOn", false);
    stage.polarity = readUntrustedInt (child.getStringAttribute ("Polarity"));
    stage.mode = readUntrustedInt (child.getStringAttribute ("Mode"));
    stage.grid = readUntrustedInt (child.getStringAttribute ("Grid"));
    stage.trigger = readUntrustedInt (child.getStringAttribute ("Trigger"));
    // A missing "PresetName" keeps the stage's current name, passed through readUntrustedName.
    stage.presetName = readUntrustedName (child.getStringAttribute ("PresetName", stage.presetName));
    stage.source = readUntrustedInt (child.getStringAttribute ("Source"));

    // Each list is parsed on its own, so the four arrays take whatever counts the text holds.
    for (auto& token : splitAtCommas (child.getStringAttribute ("times")))
        stage.times.add (readUntrustedFloat (token));

    for (auto& token : splitAtCommas (child.getStringAttribute ("amps")))
        stage.amps.add (readUntrustedFloat (token));

    for (auto& token : splitAtCommas (child.getStringAttribute ("curves")))
        stage.curves.add (readUntrustedFloat (token));

    for (auto& token : splitAtCommas (child.getStringAttribute ("curveTypes")))
        stage.curveTypes.add (readUntrustedInt (token));

    // This is called only after every field and list is in place.
    stage.loaded();
}

void readRackOrder (EffectRackOrder& rack, const juce::XmlElement& xml)
{
    // The order is stored as a root attribute named after the rack.
    const auto tokens = splitAtCommas (xml.getStringAttribute (rack.name));

    // Array::set () appends at the array's end and ignores positions beyond it.
    for (int k = 0; k < tokens.size(); ++k)
        rack.order.set (k, readUntrustedInt (tokens[k]));

    // Positions not given in the text get their identity index: with four entries and "2,0", the
    // order becomes 2,0,2,3. A longer text appends entries, because set() at the array's size adds
    // one.
    for (int k = tokens.size(); k < rack.order.size(); ++k)
        rack.order.set (k, k);

    // Listeners are told after the whole order is rebuilt.
    rack.listeners.call ([&rack] (EffectRackOrder::Listener& l) { l.rackOrderLoaded (rack); });
}

void readSequencer (SequencerSteps& sequencer, const juce::XmlElement& child)
{
    // Without "Version", the format is 1. Any version but 2 reads steps in groups of three, with
    // the flag false.
    const auto version = child.hasAttribute ("Version") ? readUntrustedInt (child.getStringAttribute ("Version")) : 1;
    sequencer.formatVersion = version;

    {
        // The lock is held only while the steps are rebuilt; the listeners below run without it.
        const juce::ScopedLock sl (sequencer.lock);
        sequencer.clearSteps();

        // A record from outside brings no more steps than a product sequences.
        const auto groupSize = version == 2 ? 4 : 3;
        // The cap is maxSteps groups: tokens after maxSteps × groupSize are never split.
        const auto tokens = splitAtCommas (child.getStringAttribute ("Seq"), SequencerSteps::maxSteps * groupSize);

        // A trailing group with fewer tokens is ignored.
        for (int i = 0; i + groupSize <= tokens.size(); i += groupSize)
            sequencer.addStep (readUntrustedInt (tokens[i]), readUntrustedInt (tokens[i + 1]), readUntrustedFloat (tokens[i + 2]),
                               groupSize == 4 && readUntrustedInt (tokens[i + 3]) != 0);
    }

    // Each missing attribute keeps its current value, while the steps are always rebuilt.
    if (child.hasAttribute ("Speed"))    sequencer.speed = readUntrustedDouble (child.getStringAttribute ("Speed"));
    if (child.hasAttribute ("Steps"))    sequencer.stepCount = readUntrustedInt (child.getStringAttribute ("Steps"));
    if (child.hasAttribute ("ArpMode"))  sequencer.arpMode = readUntrustedInt (child.getStringAttribute ("ArpMode"));
    if (child.hasAttribute ("Name"))     sequencer.name = readUntrustedName (child.getStringAttribute ("Name"));
    if (child.hasAttribute ("Human"))    sequencer.humanise = readUntrustedInt (child.getStringAttribute ("Human")) != 0;

    sequencer.listeners.call ([&sequencer] (SequencerSteps::Listener& l) { l.sequencerLoaded (sequencer); });
}

juce::String makeSequenceText (SequencerSteps& sequencer)
{
    // The lock keeps a preset load on another thread from deleting steps while they are written.
    const juce::ScopedLock sl (sequencer.lock);
    juce::StringArray tokens;

    // Each step writes four tokens, the version 2 layout that convertStateToXml declares.
    for (auto* step : sequencer.steps)
    {
        tokens.add (juce::String (step->first));
        tokens.add (juce::String (step->second));
        // The value is written with five decimal places.
        tokens.add (juce::String (step->value, 5));
        tokens.add (step->flag ? "1" : "0");
    }

    return tokens.joinIntoString (",");
}

juce::String makeWavetableInBase64 (const FileSlot& slot)
{
    juce::MemoryBlock bytes;

    if (slot.tableData != nullptr)
    {
        juce::MemoryOutputStream out (bytes, false);

        // OutputStream writes each float as four little-endian bytes.
        for (int i = 0; i < slot.tableSize; ++i)
            out.writeFloat (slot.tableData[i]);
    }

    // A slot without a table yields an empty string.
    return bytes.toBase64Encoding();
}

void readWavetableSlot (FileSlot& slot, const juce::XmlElement& child)
{
    juce::MemoryBlock bytes;

    // Text that does not decode leaves the slot unchanged and calls no listener.
    if (! decodeUntrustedBase64 (child.getStringAttribute ("wavetable"), bytes))
        return;

    // The slot gets no more table values than the decoded bytes hold.
    const auto size = juce::jlimit (0, (int) (bytes.getSize() / sizeof (float)), readUntrustedInt (child.getStringAttribute ("size")));

    // The name and table are set only after a successful decode. For example, 4096 decoded bytes
    // hold 1024 floats, so a "size" of 2048 is cut to 1024.
    slot.tableName = readUntrustedName (child.getStringAttribute ("name"));
    slot.setTable (bytes.getData(), size);
    slot.listeners.call ([&slot] (FileSlot::Listener& l) { l.wavetableLoaded (slot); });
}

void readFloatArrayGroup (FloatArrayGroup& group, const juce::XmlElement& xml)
{
    // Only the first child matching ignoring case is considered. If its tag differs in case, the
    // check below leaves the group unchanged.
    const auto* child = findChildIgnoringCase (xml, group.name);

    if (child == nullptr || child->getTagName() != group.name)
        return;

    // Each member is one attribute of the element, so no more members than attributes are made.
    const auto count = child->hasAttribute ("size") ? readUntrustedInt (child->getStringAttribute ("size")) : 0;
    // The "size" attribute counts toward the limit: "size" 10 on an element with 4 attributes
    // makes 4 members.
    group.recreateMembers (juce::jlimit (0, child->getNumAttributes(), count));

    // A member whose attribute is missing gets setFromString with an empty string.
    for (auto* member : group.members)
        member->setFromString (child->getStringAttribute (member->name));
}
} // namespace
} // namespace stateXml

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginState::convertStateToXml()
{
    using namespace stateXml;

    // All root attributes share one namespace. setAttribute replaces an attribute of the same
    // name, so a later section's value wins.
    auto xml = std::make_unique<juce::XmlElement> (pluginStateTag);

    // Only slots with audio are written; on loading, an absent child clears a slot's audio.
    for (auto* slot : sampleSlots)
    {
        if (slot->audio == nullptr)
            continue;

        auto* child = xml->createNewChildElement (slot->name);
        child->setAttribute ("FileName", slot->fileName);
        child->setAttribute ("LoopStart", slot->loopStart);
        child->setAttribute ("LoopEnd", slot->loopEnd);
        child->setAttribute ("Length", slot->length);
        child->setAttribute ("AudioBuffer", makeWavImageInBase64 (*slot));
    }

    // An empty name is omitted; on loading, a missing attribute reads as empty text.
    if (presetName.isNotEmpty())
        xml->setAttribute ("preset", presetName);

    if (bankName.isNotEmpty())
        xml->setAttribute ("bank", bankName);

    xml->setAttribute ("PresetVersion", presetVersion);

    // XmlElement's double attributes are JUCE's shortest text that reads back to the same double.
    for (auto* parameter : parameters)
        xml->setAttribute (parameter->paramID, (double) parameter->getValue());

    for (auto* stage : envelopeStages)
    {
        auto* child = xml->createNewChildElement (stage->name);
        child->setAttribute ("LoopStart", stage->loopStart);
        child->setAttribute ("LoopEnd", stage->loopEnd);
        // Written as 1 or 0, which getBoolAttribute reads back.
        child->setAttribute ("SustainOn", stage->sustain ? 1 : 0);
        child->setAttribute ("Polarity", stage->polarity);
        child->setAttribute ("Mode", stage->mode);
        child->setAttribute ("Grid", stage->grid);
        child->setAttribute ("Trigger", stage->trigger);
        child->setAttribute ("PresetName", stage->presetName);
        child->setAttribute ("times", joinWithCommas (stage->times));
        child->setAttribute ("amps", joinWithCommas (stage->amps));
        child->setAttribute ("curveTypes", joinWithCommas (stage->curveTypes));
        child->setAttribute ("curves", joinWithCommas (stage->curves));
        child->setAttribute ("Source", stage->source);
    }

    // Stored as root attributes under their own names, next to the parameter IDs.
    for (auto* stringParameter : stringParameters)
        xml->setAttribute (stringParameter->name, stringParameter->value);

    for (auto* rack : effectRackOrders)
    {
        juce::StringArray indices;

        // The order is written as comma-separated indices, the form readRackOrder splits.
        for (int k = 0; k < rack->order.size(); ++k)
            indices.add (juce::String (rack->order[k]));

        xml->setAttribute (rack->name, indices.joinIntoString (","));
    }

    for (auto* slot : fileSlots)
    {
        // Wavetable slots carry their data in a child; other slots store only a reference as a
        // root attribute.
        if (slot->isWavetable)
        {
            auto* child = xml->createNewChildElement (slot->name);
            // The size is 0 when there is no table, matching the empty base64 text from
            // makeWavetableInBase64.
            child->setAttribute ("size", slot->tableData != nullptr ? slot->tableSize : 0);
            child->setAttribute ("name", slot->tableName);
            child->setAttribute ("wavetable", makeWavetableInBase64 (*slot));
        }
        else
        {
            // On loading, backslashes in this reference become forward slashes, and it is resolved
            // under the product folder's "Expansions" or "LFOs".
            xml->setAttribute (slot->name, slot->fileReference);
        }
    }

    // The root takes ownership of the released element.
    if (matrixState != nullptr)
        xml->addChildElement (matrixState->getStateAsXml().release());

    // Saving always uses format 2 and marks the in-memory sequencer as format 2 too.
    sequencerSteps.formatVersion = 2;
    auto* sequencer = xml->createNewChildElement (sequencerTag);
    sequencer->setAttribute ("Version", 2);
    sequencer->setAttribute ("Seq", makeSequenceText (sequencerSteps));
    sequencer->setAttribute ("Speed", sequencerSteps.speed);
    sequencer->setAttribute ("Steps", sequencerSteps.stepCount);
    sequencer->setAttribute ("ArpMode", sequencerSteps.arpMode);
    sequencer->setAttribute ("Name", sequencerSteps.name);
    sequencer->setAttribute ("Human", sequencerSteps.humanise ? 1 : 0);

    // Each float array is stored as one root attribute in its own string form.
    for (auto* array : floatArrayParameters)
        xml->setAttribute (array->name, array->getAsString());

    for (auto* group : floatArrayGroups)
    {
        // The "size" attribute is written before the members. readFloatArrayGroup limits the
        // member count by the number of attributes, and that count includes this one.
        auto* child = xml->createNewChildElement (group->name);
        child->setAttribute ("size", group->members.size());

        for (auto* member : group->members)
            child->setAttribute (member->name, member->getAsString());
    }

    return xml;
}

void PluginState::updateStateFromXML (const juce::XmlElement* xml)
{
    using namespace stateXml;

    // A null element or another tag returns before any listener is called or any value changes.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (pluginStateTag))
        return;

    // Called in juce::ListenerList's order, before any field changes.
    listeners.call ([] (Listener& l) { l.beforePresetLoaded(); });

    // A longer name than a file name holds is cut, and the rest of the state still applies: the
    // names are shown in the editor, to the host and in the save dialog, each paying for every byte.
    presetName = readUntrustedName (xml->getStringAttribute ("preset"));
    // The bank name is cut to a file name's length, like the preset name.
    bankName = readUntrustedName (xml->getStringAttribute ("bank"));
    loadedPresetVersion = readUntrustedInt (xml->getStringAttribute ("PresetVersion"));

    // Every path after this point reaches the resume call at the end.
    processor->suspendProcessing (true);

    // Every slot is visited, so slots with no child lose their audio.
    for (auto* slot : sampleSlots)
        readSampleSlot (*slot, findChildIgnoringCase (*xml, slot->name));

    // A stage with no child keeps its current contents.
    for (auto* stage : envelopeStages)
        if (auto* child = findChildIgnoringCase (*xml, stage->name))
            readEnvelopeStage (*stage, *child);

    for (auto* stringParameter : stringParameters)
    {
        // A missing attribute restores the default given when the string parameter was added.
        stringParameter->value = xml->getStringAttribute (stringParameter->name, stringParameter->defaultValue);
        stringParameter->listeners.call ([stringParameter] (StringParameter::Listener& l)
                                         { l.stringParameterLoaded (stringParameter->name, stringParameter->value); });
    }

    // Every rack is read, so a missing attribute resets each position to its identity index.
    for (auto* rack : effectRackOrders)
        readRackOrder (*rack, *xml);

    // The matrix receives nullptr when the element has no "Matrix" child.
    if (matrixState != nullptr)
        matrixState->setStateFromXml (findChildIgnoringCase (*xml, matrixTag));

    // The old-value conversion below applies only to processors of this type.
    auto* pellProcessor = dynamic_cast<PellAudioProcessor*> (processor);

    for (auto* parameter : parameters)
    {
        // A missing attribute gives the parameter's normalised default value.
        auto value = xml->hasAttribute (parameter->paramID) ? readUntrustedFloat (xml->getStringAttribute (parameter->paramID))
                                                            : parameter->getDefaultValue();

        // Presets whose version reads as 0 go through the processor's conversion before clamping.
        if (loadedPresetVersion == 0 && pellProcessor != nullptr)
            value = pellProcessor->LoadingOldParameterValueFromPreset (parameter->paramID, value);

        // A damaged state must not drive a parameter off its range: a frequency far above 1.0
        // extrapolates to a filter coefficient that makes the reverb diverge. NaN stays NaN, which
        // setValue () ignores.
        if (! std::isnan (value))
            value = juce::jlimit (0.0f, 1.0f, value);

        // The parameter receives the value clamped to [0, 1], or NaN unchanged.
        parameter->setValue (value);
    }

    // Without a sequencer child, the steps and settings stay as they were.
    if (auto* child = findChildIgnoringCase (*xml, sequencerTag))
        readSequencer (sequencerSteps, *child);

    for (auto* slot : fileSlots)
    {
        if (slot->isWavetable)
        {
            if (auto* child = findChildIgnoringCase (*xml, slot->name))
                readWavetableSlot (*slot, *child);
        }
        else
        {
            const auto reference = xml->getStringAttribute (slot->name).replace ("\\", "/");
            const auto folder = productFolder.getChildFile (slot->isExpansion ? "Expansions" : "LFOs");
            // The expansion flag picks both the folder and how the slot loads the file.
            slot->load (folder.getChildFile (reference), slot->isExpansion);
        }
    }

    // A missing attribute passes an empty string to setFromString.
    for (auto* array : floatArrayParameters)
        array->setFromString (xml->getStringAttribute (array->name));

    for (auto* group : floatArrayGroups)
        readFloatArrayGroup (*group, *xml);

    // Listeners hear of the load only after every section is applied, and before processing
    // resumes.
    listeners.call ([] (Listener& l) { l.presetLoaded(); });
    processor->updateHostDisplay();
    processor->suspendProcessing (false);
}
} // namespace tavrine
