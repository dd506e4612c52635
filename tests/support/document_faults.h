#pragma once
// Makes the MuPDF layer fail on purpose, through MuPDF's own error path, so that
// tests reach the callers' failure handling. Only the test support library has it.
#include "pdf/document.h"

namespace mupdf {

struct DocumentFaults {
    // From now on the search of this page fails (-1: none).
    static void fail_search_on(Document &doc, int page_index);
};

} // namespace mupdf
