#pragma once
// Wraps the layer's opener for the process context, so that tests can make
// pages fail through MuPDF's own error path and look at what the layer did to
// a document. Documents opened there afterwards are ordinary PDFs whose armed
// page throws when its contents are run (searched, rendered or read for text).
// Worker contexts keep MuPDF's own opener, so thumbnails are unaffected.
namespace document_faults {

// Installs the wrapping opener (once; later calls do nothing).
void install();
// From now on running the contents of this page fails with
// "injected page failure" (-1: no page fails).
void fail_page(int page_index);
// Whether MuPDF's page map of the PDF last opened on the process context is
// loaded (the document must still be open).
bool page_map_loaded();

} // namespace document_faults
