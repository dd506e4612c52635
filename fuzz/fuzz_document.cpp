// libFuzzer entry: every input goes through check_document.
#include "hostile_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check_document(data, size);
    return 0;
}
