// The audio path and the setters never touch the heap.

#include "engine/MegaOrvReverb.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST (RealTime, ProcessingAndSettersNeverAllocate)
{
    // The reverb is created and given its rate before counting starts, so only the work inside the
    // lambda is counted.
    auto reverb = std::make_unique<MegaOrvReverb>();
    reverb->setSampleRate (48000.0);

    std::vector<float> left (10000, 0.1f), right (10000, -0.05f);

    const auto allocations = orv::test::allocationsDuring ([&]
    {
        // Blocks run from a single sample up to the whole 10000, and every setter is called again
        // inside the counted region before each block.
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
    });

    EXPECT_EQ (allocations, 0);
}
