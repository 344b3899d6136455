/*
 * Checks that probe links and maps 0.5 to 0.4794 within 0.001.
 */
#include <gtest/gtest.h>
float probe (float);
TEST (Probe, Links) { EXPECT_NEAR (probe (0.5f), 0.4794f, 1e-3f); }
