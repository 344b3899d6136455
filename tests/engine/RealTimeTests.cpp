// The audio path and the setters never touch the heap.

#include "engine/MegaOrvReverb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<bool> countingAllocations { false };
std::atomic<int> allocations { 0 };
} // namespace

void* operator new (std::size_t size)
{
    if (countingAllocations.load())
        ++allocations;

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

TEST (RealTime, ProcessingAndSettersNeverAllocate)
{
    auto reverb = std::make_unique<MegaOrvReverb>();
    reverb->setSampleRate (48000.0);

    std::vector<float> left (10000, 0.1f), right (10000, -0.05f);
    allocations = 0;
    countingAllocations = true;

    for (int block : { 64, 4096, 10000, 1 })
    {
        reverb->setPreDelay (20.0f);
        reverb->setDecayTime (0.7f);
        reverb->setHighCut (9000.0f);
        reverb->setDamping (5000.0f);
        reverb->setWidth (0.5f);
        reverb->setMix (0.4f);
        reverb->setModulationDepth (1.0);
        reverb->setEarlySize (0.3f);
        reverb->setEarlyLevel (0.2f);
        reverb->process (left.data(), right.data(), block);
    }

    countingAllocations = false;
    EXPECT_EQ (allocations.load(), 0);
}
