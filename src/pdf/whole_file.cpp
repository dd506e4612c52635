#include "pdf/whole_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

bool ends_with_eof_marker(const mupdf::SharedFile &file)
{
    // Writers may put a line end or a little padding after the marker.
    constexpr int64_t TAIL = 1024;
    std::array<char, TAIL> tail{};
    const int64_t size = file.identity().size;
    const int64_t from = std::max<int64_t>(0, size - TAIL);
    const ssize_t got = ::pread(file.descriptor(), tail.data(), size_t(size - from), off_t(from));
    if (got <= 0)
        return false;
    return std::string_view(tail.data(), size_t(got)).find("%%EOF") != std::string_view::npos;
}
