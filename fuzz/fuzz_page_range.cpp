// libFuzzer entry: every input goes through check_page_range.
#include "hostile_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check_page_range(data, size);
    return 0;
}
