#pragma once

#include <atomic>

namespace tavrine
{
//==============================================================================
/**
    The latest value posted by a control thread, taken over by the audio thread.

    Lock-free and allocation-free on both sides. Several posts before one take hand over the
    last value only; a post that races with a take is taken again at the next take.
*/
template <typename ValueType>
class PendingValue
{
public:
    PendingValue() = default;

    void post (ValueType newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release);
    }

    /** Returns true and the posted value if something was posted since the last take. */
    bool take (ValueType& result) noexcept
    {
        // The plain load keeps the common case (nothing posted) free of a locked instruction.
        if (! pending.load (std::memory_order_relaxed) || ! pending.exchange (false, std::memory_order_acquire))
            return false;

        result = value.load (std::memory_order_relaxed);
        return true;
    }

private:
    std::atomic<ValueType> value {};
    std::atomic<bool> pending { false };

    static_assert (std::atomic<ValueType>::is_always_lock_free);
};
} // namespace tavrine
