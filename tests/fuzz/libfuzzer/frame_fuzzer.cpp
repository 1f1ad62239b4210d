/*
 * Hands each libFuzzer input unchanged to the controller frame target.
 */
#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qbfuzz::fuzzControllerFrame(data, size);
    // Failures abort inside the target, so every input returns 0.
    return 0;
}
