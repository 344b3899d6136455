/*
 * Holds and converts pieces of a plug-in's state: file slots, groups of float arrays, envelope
 * stages rendered into a lookup table, an effect order, float arrays written as and read from
 * comma-separated text, locked sequencer steps, and a modulation matrix kept as XML attributes
 * named after each row. Text that comes from outside goes through the untrusted readers. Matrix
 * loads and edits hold the processor's callback lock while they change rows, then tell listeners
 * which rows changed and whether a source is still in use.
 */
#include "framework/StateRecords.h"
#include "framework/UntrustedXml.h"

FileSlot::FileSlot (const juce::String& slotName, bool wavetable, bool expansion)
    : name (slotName), isWavetable (wavetable), isExpansion (expansion)
{
}

void FloatArrayGroup::recreateMembers (int count)
{
    // The old members go first; each new one is named after the group plus its position, so "Osc"
    // with count 3 gives "Osc0" to "Osc2", all in full form. A count of 0 or less leaves none.
    members.clear();

    for (int i = 0; i < count; ++i)
        members.add (new tavrine::FloatArrayParameter (name + juce::String (i), arrayLength, true));
}

namespace tavrine
{
//==============================================================================
void EnvelopeStages::loaded()
{
    // The flags are set from the loaded mode before listeners hear of the load, so what they read
    // already matches that mode.
    applyModeRule();
    listeners.call ([this] (Listener& l) { l.envelopeLoaded (name); });

    if (renderAfterLoad)
        renderTable();
}

void EnvelopeStages::applyModeRule()
{
    struct ModeFlags
    {
        bool sustain, flagA, flagB;
    };

    // One row per mode: 0 sets no flag, 1 only sustain, 2 sustain and A, 3 A and B. Any other mode
    // leaves all three flags as they were.
    static constexpr ModeFlags flagsForMode[] = { { false, false, false },
                                                  { true,  false, false },
                                                  { true,  true,  false },
                                                  { false, true,  true } };

    if (mode < 0 || mode >= (int) std::size (flagsForMode))
        return;

    sustain = flagsForMode[mode].sustain;
    modeFlagA = flagsForMode[mode].flagA;
    modeFlagB = flagsForMode[mode].flagB;
}

void EnvelopeStages::renderTable()
{
    // The table is emptied before anything else, so a length of 0 or less leaves it empty rather
    // than stale.
    table.clearQuick();
    table.ensureStorageAllocated (tableLength);

    if (tableLength <= 0)
        return;

    const auto numPoints = (float) tableLength;

    // A segment needs two breakpoints and a curve; with less there is nothing to bend.
    if (times.size() < 2 || amps.size() < 2 || curves.isEmpty())
    {
        // With amps {0.7} and a length of 4 the table is four values of 0.7; with no amps it is
        // all zeros.
        const auto flatValue = amps.isEmpty() ? 0.0f : amps.getFirst();

        for (int i = 0; i < tableLength; ++i)
            table.add (flatValue);

        return;
    }

    // The first segment's length comes from times[1] alone, and later ones from the difference
    // between neighbouring times, each scaled by the table length and kept to at least one point.
    auto start = amps[0];
    auto delta = amps[1] - amps[0];
    auto points = juce::jmax (times[1] * numPoints, 1.0f);
    auto curve = curves[0];
    auto position = 0.0f;
    int segment = 0;

    for (int i = 0; i < tableLength; ++i)
    {
        // A curve of 0.5 gives c = 0.5 and k = -1, so the denominator is 1 and y = x * delta, a
        // straight line. Clamping c keeps 1 / c finite and keeps k from reaching 0.
        const auto c = juce::jlimit (0.005f, 0.999f, 1.0f - curve);
        const auto k = 1.0f - 1.0f / c;

        // Past the last breakpoint the curve's formula runs into a pole; hold the segment's end instead.
        const auto x = juce::jmin (position / points, 1.0f);
        // y is 0 at x = 0 and equals delta at x = 1 for any curve, so each segment starts and ends
        // on its breakpoints.
        const auto y = x * delta / ((x - 1.0f) * k + x);
        position += 1.0f;
        table.add (start + y);

        // Moving on needs times[segment + 2], amps[segment + 2] and curves[segment + 1]. Without
        // them the last segment keeps its end value until the table is full.
        const auto hasNextSegment = segment + 1 < times.size() - 1
                                    && segment + 2 < amps.size()
                                    && segment + 1 < curves.size();

        // Any fraction left in position is dropped at the switch. With points = 2.5, position
        // reaches 3 after three values and the next segment starts at 0.
        if (position >= points && hasNextSegment)
        {
            start = amps[segment + 1];
            delta = amps[segment + 2] - amps[segment + 1];
            points = juce::jmax ((times[segment + 2] - times[segment + 1]) * numPoints, 1.0f);
            curve = curves[segment + 1];
            position = 0.0f;
            ++segment;
        }
    }
}

//==============================================================================
EffectRackOrder::EffectRackOrder (const juce::String& orderName, int numEffects)
    : name (orderName)
{
    // The starting order is the identity, 0 to numEffects - 1.
    for (int i = 0; i < numEffects; ++i)
        order.add (i);
}

//==============================================================================
FloatArrayParameter::FloatArrayParameter (const juce::String& arrayName, int numValues, bool useFullForm)
    : name (arrayName),
      fullForm (useFullForm),
      length (juce::jmax (0, numValues))
{
    // calloc zeroes the values, and the spare values after them mean that values[0] can always be
    // read, even when the length is 0.
    storage.calloc ((size_t) (length + spareValues));
    values = storage.get();
}

juce::String FloatArrayParameter::getAsString() const
{
    const auto valueText = [this] (float v)
    {
        if (fullForm)
            return juce::String (v);

        // Truncated toward zero; beyond int's range (or not a number) saturated, as a cast would not be.
        const auto hundredths = v * 100.0f;
        // In short form a value is stored as whole hundredths: 1.234 becomes "123" and -0.019
        // becomes "-1". The clamp keeps the cast to int defined.
        return juce::String (std::isnan (hundredths) ? 0 : (int) juce::jlimit (-2147483648.0f, 2147483520.0f, hundredths));
    };

    // The first value is always written: an empty array gives its first spare value.
    auto text = valueText (values[0]);

    for (int i = 1; i < length; ++i)
        text << "," << valueText (values[i]);

    return text;
}

void FloatArrayParameter::setFromString (const juce::String& text)
{
    if (text.isEmpty())
        return;

    // Tokens past the length are ignored, and missing ones leave the later values as they were.
    // Short form reads "123" back as 1.23. Empty text changes nothing and calls no listener.
    const auto tokens = juce::StringArray::fromTokens (text, ",", {});

    for (int i = 0; i < juce::jmin (tokens.size(), length); ++i)
        values[i] = fullForm ? tavrine::readUntrustedFloat (tokens[i])
                             : (float) tavrine::readUntrustedInt (tokens[i]) * 0.01f;

    listeners.call ([this] (Listener& l) { l.floatArrayLoaded (*this); });
}

//==============================================================================
void SequencerSteps::addStep (int first, int second, float value, bool flag)
{
    // The lock makes the list change in one step for anyone else who holds the same lock.
    const juce::ScopedLock sl (lock);
    steps.add (new Step { first, second, value, flag });
}

void SequencerSteps::clearSteps()
{
    const juce::ScopedLock sl (lock);
    steps.clear();
}

//==============================================================================
ModulationMatrixState::ModulationMatrixState (juce::AudioProcessor& owningProcessor, int numRows)
    : processor (owningProcessor),
      rowCount (juce::jmax (0, numRows))
{
    // Each row starts with its own position as its index; a negative count gives no rows.
    for (int i = 0; i < rowCount; ++i)
    {
        auto* row = rows.add (new Row());
        row->index = i;
    }
}

int ModulationMatrixState::getNumUsableRows() const noexcept
{
    // Keeps loops within both the rows that exist and the rows that were asked for.
    return juce::jlimit (0, rows.size(), rowCount);
}

std::unique_ptr<juce::XmlElement> ModulationMatrixState::getStateAsXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("Matrix");

    for (int i = 0; i < getNumUsableRows(); ++i)
    {
        const auto& row = *rows.getUnchecked (i);
        const auto prefix = "Row" + juce::String (i);

        // Attributes are named "Row" plus the row number plus a field, such as "Row2dest";
        // setStateFromXml reads back the same names. The index written here is not read back.
        xml->setAttribute (prefix + "source", row.source);
        xml->setAttribute (prefix + "sourceName", row.sourceName);
        xml->setAttribute (prefix + "dest", row.destination);
        xml->setAttribute (prefix + "destName", row.destinationName);
        xml->setAttribute (prefix + "enabled", row.enabled ? 1 : 0);
        xml->setAttribute (prefix + "modAmt", (double) row.amount); // JUCE writes a double that reads back exactly
        xml->setAttribute (prefix + "index", row.index);
    }

    return xml;
}

void ModulationMatrixState::setStateFromXml (const juce::XmlElement* matrixElement)
{
    // The audio callback takes the same lock, so it never sees a matrix that is only half loaded.
    const juce::ScopedLock sl (processor.getCallbackLock());

    if (matrixElement != nullptr)
    {
        listeners.call ([] (Listener& l) { l.loadBegins(); });

        // Text from outside: read like atoi, saturating where getIntAttribute () would overflow.
        const auto readInt = [matrixElement] (const juce::String& name, int current)
        {
            // A missing attribute keeps the row's current value, so a partial element changes only
            // what it names.
            return matrixElement->hasAttribute (name) ? readUntrustedInt (matrixElement->getStringAttribute (name)) : current;
        };

        const auto readName = [matrixElement] (const juce::String& name, const juce::String& current)
        {
            return readUntrustedName (matrixElement->getStringAttribute (name, current));
        };

        for (int i = 0; i < getNumUsableRows(); ++i)
        {
            auto& row = *rows.getUnchecked (i);
            const auto prefix = "Row" + juce::String (i);

            row.source = readInt (prefix + "source", row.source);
            row.sourceName = readName (prefix + "sourceName", row.sourceName);
            row.destination = readInt (prefix + "dest", row.destination);
            row.destinationName = readName (prefix + "destName", row.destinationName);
            row.enabled = matrixElement->getBoolAttribute (prefix + "enabled", row.enabled);

            if (matrixElement->hasAttribute (prefix + "modAmt"))
                row.amount = readUntrustedFloat (matrixElement->getStringAttribute (prefix + "modAmt"));

            listeners.call ([i] (Listener& l) { l.rowChanged (i, false); });
        }

        return;
    }

    // Without a "Matrix" element every row is cleared but keeps its source.
    listeners.call ([] (Listener& l) { l.loadBegins(); });

    // Sources and source names are kept, while each row's destination is set to 0 and its name to
    // "---", it is disabled and its amount goes back to 1.
    for (int i = 0; i < getNumUsableRows(); ++i)
    {
        auto& row = *rows.getUnchecked (i);
        row.destination = 0;
        row.destinationName = "---";
        row.enabled = false;
        row.amount = 1.0f;
        row.index = i;
        row.lastDestination = 0;

        listeners.call ([i] (Listener& l) { l.rowChanged (i, false); });
    }
}

void ModulationMatrixState::setRow (int row, int source, int destination,
                                    const juce::String& sourceName, const juce::String& destinationName)
{
    const juce::ScopedLock sl (processor.getCallbackLock());

    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    auto& r = *rows.getUnchecked (row);
    // "---" as the destination disables the row and zeroes its source and destination. A real
    // destination with a real source enables the row. A real destination with "---" as the source
    // leaves those three fields alone, though both names are still overwritten.
    const auto noSource = sourceName == "---";
    const auto noDestination = destinationName == "---";

    if (noDestination)
    {
        r.enabled = false;
        r.source = 0;
        r.destination = 0;
    }
    else if (! noSource)
    {
        r.enabled = true;
        r.source = source;
        r.destination = destination;
    }

    r.index = row;
    r.sourceName = sourceName;
    r.destinationName = destinationName;

    // Listeners hear about the source the edit names, not the row's source after it: a row
    // cleared with "---" then reports that its old source may have lost its last user.
    auto inUse = false;

    // The scan runs after the row was updated; a source below 1 is always reported as not in use.
    if (source >= 1)
        for (int i = 0; i < getNumUsableRows(); ++i)
            inUse = inUse || rows.getUnchecked (i)->source == source;

    listeners.call ([&r, source, inUse] (Listener& l) { l.sourceUseChanged (source, inUse, r.enabled); });
    listeners.call ([row] (Listener& l) { l.rowChanged (row, true); });
    listeners.call ([row] (Listener& l) { l.destinationTaken (row); });
    // This is updated only after the listeners ran, so during those calls it still holds the
    // destination from before this edit.
    r.lastDestination = r.destination;
}

// The destination number passed in is ignored: the row only takes the name, with destination 0 and
// disabled.
void ModulationMatrixState::setDestinationForRow (int row, int, const juce::String& destinationName)
{
    const juce::ScopedLock sl (processor.getCallbackLock());

    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    auto& r = *rows.getUnchecked (row);
    r.destination = 0;
    r.destinationName = destinationName;
    r.index = row;
    r.enabled = false;

    listeners.call ([row] (Listener& l) { l.rowChanged (row, true); });
    listeners.call ([row] (Listener& l) { l.destinationTaken (row); });
    r.lastDestination = 0;
}
} // namespace tavrine
