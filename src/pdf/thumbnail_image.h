#pragma once
// The sidebar's page images: about 90 pixels wide, unrotated, whatever the view shows.
#include <QIcon>
#include <QImage>

#include <algorithm>

#include "pdf/document.h"
#include "pdf/thumbnail_icon.h"

inline constexpr double THUMBNAIL_WIDTH = 90.0;
// Above this many pages the generation shows a progress dialog.
inline constexpr int THUMBNAIL_PROGRESS_THRESHOLD = 20;
// A freakishly tall page would otherwise ask for a gigantic image at thumbnail width.
inline constexpr double THUMBNAIL_MAX_PIXELS = 1'000'000.0;

// Pixels per point; a page narrower than one point is drawn at scale 90.
inline double thumbnail_scale(double page_width) { return THUMBNAIL_WIDTH / std::max(1.0, page_width); }

// One page's thumbnail as an RGB888 image in device pixels of the given
// ratio, carrying that ratio; throws when the page cannot be drawn or the
// limits stop it. Safe on any thread that owns doc.
QImage render_thumbnail(const mupdf::Document &doc, int page_index, const mupdf::RenderLimits &limits = {},
                        double pixel_ratio = 1);

// Rendered and packed; a null thumbnail when the page cannot be drawn.
CompactThumbnail make_thumbnail(const mupdf::Document &doc, int page_index, const mupdf::RenderLimits &limits = {},
                                double pixel_ratio = 1);

// The thumbnail of one page for a list of the given device pixel ratio, or an
// empty icon when the page cannot be drawn.
QIcon thumbnail_icon(const mupdf::Document &doc, int page_index, const mupdf::RenderLimits &limits = {},
                     double pixel_ratio = 1);
