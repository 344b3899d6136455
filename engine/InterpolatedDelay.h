#pragma once

#include "engine/AudioComponent.h"

#include <algorithm>

namespace tavrine
{
//==============================================================================
/**
    A fractional delay line on a ring buffer.

    Delays are given in milliseconds and converted with the line's own sample rate. The owner
    sizes the line (setMaximumDelay) and sets it (setDelay) when the sample rate is set, and keeps
    its delays within the size: the whole-sample part must not exceed bufferSize.
*/
class InterpolatedDelay : public AudioComponent
{
public:
    InterpolatedDelay() = default;

    using AudioComponent::process;

    /** Reads before it writes; a delay of 0 or less passes the input through times gain. */
    float process (float input) override;

    /** Sizes the ring for a delay of up to the given length, plus 10 samples of margin. */
    void setMaximumDelay (double milliseconds);

    /** Reallocates a zero-filled ring, only when the size changes (indices then restart at 0). */
    void setBufferSize (int newSize);

    /** Takes effect at the next sample, without interpolation between old and new positions. */
    void setDelay (double milliseconds) noexcept;

    /** Silences the ring and restarts writing at slot 0, keeping the delay. */
    void clear() noexcept;

    /** The fractional part of the delay, as the reads blend with it. */
    float getFraction() const noexcept
    {
        return (float) (delaySamples - (double) (long long) delaySamples);
    }

    //==============================================================================
    double delaySamples = 0.0;
    float gain = 1.0f;
    juce::HeapBlock<float> buffer;
    int readIndex = 0;
    int writeIndex = 0;
    int bufferSize = 0;
    double delayMs = 0.0;
    float gainDb = 0.0f;
};

//==============================================================================
/** A Schroeder allpass whose ring holds the internal node v = input + g * delayed. */
class AllpassFilterDelay : public InterpolatedDelay
{
public:
    AllpassFilterDelay() = default;

    using InterpolatedDelay::process;

    /** No output gain, and no pass-through for a zero delay. */
    float process (float input) override;

    float allpassCoefficient = 0.0f;
};

//==============================================================================
/**
    A line's ring and indices held in locals while an owner processes a block, so that nothing
    it writes to the ring can alias them. It steps one sample at a time or whole runs of
    samples; storeIndices hands the indices back at the end of the block.
*/
struct DelayRing
{
    explicit DelayRing (const InterpolatedDelay& line) noexcept
        : data (line.buffer.get()), size (line.bufferSize), readIndex (line.readIndex), writeIndex (line.writeIndex)
    {
    }

    /** Blends the slot with the one before it (one sample older) by the fraction. */
    float read (int slot, float fraction) const noexcept
    {
        const auto previous = (slot <= 0 ? size : slot) - 1;
        return data[slot] + (data[previous] - data[slot]) * fraction;
    }

    /** The slot wholeSamples behind the write index. */
    int slotBehind (int wholeSamples) const noexcept
    {
        const auto slot = writeIndex - wholeSamples;
        return slot < 0 ? slot + size : slot;
    }

    void advance() noexcept
    {
        if (++readIndex == size)
            readIndex = 0;

        if (++writeIndex == size)
            writeIndex = 0;
    }

    /** One step of a delay line with a positive delay. */
    float delay (float input, float fraction) noexcept
    {
        const auto delayed = read (readIndex, fraction);
        data[writeIndex] = input;
        advance();
        return delayed;
    }

    /** One step of a Schroeder allpass. */
    float allpass (float input, float coefficient, float fraction) noexcept
    {
        const auto delayed = read (readIndex, fraction);
        const auto node = input + coefficient * delayed;
        data[writeIndex] = node;
        advance();
        return delayed - coefficient * node;
    }

    /** How a run of reads lands in its destination. */
    enum class Landing
    {
        assign,
        add,
        subtract
    };

    /** Fractional reads of n consecutive slots from `first` on, stored into, added to or
        subtracted from out.
    */
    template <Landing landing = Landing::assign>
    void readRun (int first, float fraction, float* __restrict out, int n) const noexcept
    {
        auto slot = first;

        for (int done = 0; done < n;)
        {
            if (slot == 0)
            {
                land<landing> (out[done++], read (0, fraction));
                slot = 1;
                continue;
            }

            const auto run = std::min (n - done, size - slot);
            const float* __restrict samples = data + slot;
            float* __restrict destination = out + done;

            for (int i = 0; i < run; ++i)
                land<landing> (destination[i], samples[i] + (samples[i - 1] - samples[i]) * fraction);

            done += run;
            slot += run;

            if (slot == size)
                slot = 0;
        }
    }

    /** Calls write (slots, offset, length) for the one or two stretches of the ring that the
        next n writes fill, then advances both indices by n.
    */
    template <typename WriteFunction>
    void writeSpans (int n, WriteFunction&& write) noexcept
    {
        const auto beforeEnd = std::min (n, size - writeIndex);
        write (data + writeIndex, 0, beforeEnd);

        if (beforeEnd < n)
            write (data, beforeEnd, n - beforeEnd);

        advanceBy (n);
    }

    void advanceBy (int n) noexcept
    {
        readIndex += n;
        writeIndex += n;

        if (readIndex >= size)
            readIndex -= size;

        if (writeIndex >= size)
            writeIndex -= size;
    }

    /** Writes n samples from the write index on and advances both indices by n. */
    void writeRun (const float* in, int n) noexcept
    {
        const auto beforeEnd = std::min (n, size - writeIndex);
        std::copy (in, in + beforeEnd, data + writeIndex);
        std::copy (in + beforeEnd, in + n, data);
        advanceBy (n);
    }

    void storeIndices (InterpolatedDelay& line) const noexcept
    {
        line.readIndex = readIndex;
        line.writeIndex = writeIndex;
    }

    template <Landing landing>
    static void land (float& destination, float value) noexcept
    {
        if constexpr (landing == Landing::assign)
            destination = value;
        else if constexpr (landing == Landing::add)
            destination += value;
        else
            destination -= value;
    }

    float* data;
    int size;
    int readIndex;
    int writeIndex;
};
} // namespace tavrine
