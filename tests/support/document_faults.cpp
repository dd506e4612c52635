#include "document_faults.h"

namespace mupdf {

void DocumentFaults::fail_search_on(Document &doc, int page_index) { doc.failing_search_page_ = page_index; }

} // namespace mupdf
