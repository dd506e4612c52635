#pragma once
// Links as untrusted data from the file: which one is under a point, where an
// address may go, and how it is shown.
#include <QPointF>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

#include "pdf/page_content.h"

// The link under a point of the page; of overlapping ones the last listed, drawn on top.
std::optional<int> link_at(const std::vector<mupdf::PageLink> &links, QPointF point);

// A link inside the document (MuPDF writes those as "#...").
bool is_internal_link(const QString &uri);

// The address as a URL the desktop may open: http, https or mailto, well
// formed; no value for anything else (file:, javascript:, launches, junk).
std::optional<QUrl> openable_url(const QString &uri);

// The address as shown in the status bar and the question: control
// characters blanked, a very long address shortened in the middle.
QString link_display_text(const QString &uri);
