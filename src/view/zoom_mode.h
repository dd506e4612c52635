#pragma once
// The zoom modes. The viewer keeps its mode by name ("manual", "fit_width",
// "fit_page"), as its status and tests read it; code decides on the enum,
// reached through the one conversion below.
#include <QString>

enum class ZoomMode { manual, fit_width, fit_page };

// Any other name counts as manual, so a stray value never fits the page.
ZoomMode zoom_mode_from_name(const QString &name);
QString zoom_mode_name(ZoomMode mode);

inline bool is_fit_mode(ZoomMode mode) { return mode != ZoomMode::manual; }
