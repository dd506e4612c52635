// libFuzzer entry: every input goes through check_recent_files.
#include "hostile_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check_recent_files(data, size);
    return 0;
}
