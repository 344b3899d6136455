// Shared by the fuzz targets: before the first input, make the one instance every input is
// restored into.

#include "FuzzProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    orv::fuzz::getSharedProcessor();
    return 0;
}
