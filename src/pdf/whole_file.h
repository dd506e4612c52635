#pragma once
// Whether a file looks completely written. A PDF writer ends the file with an
// end-of-file marker; a file cut short while it is being written usually
// lacks one, and MuPDF would repair it silently into a document missing its
// last pages.
#include "pdf/shared_file.h"

// Looks for "%%EOF" in the last kilobyte the descriptor had when it was opened.
bool ends_with_eof_marker(const mupdf::SharedFile &file);
