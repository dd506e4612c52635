#pragma once
// Zoom arithmetic of the zoom commands, kept free of widgets so it can be checked directly.
#include <algorithm>

inline constexpr double ZOOM_STEP = 1.15;
inline constexpr double WHEEL_ZOOM_IN = 1.12;
inline constexpr double WHEEL_ZOOM_OUT = 0.8928571428571428; // 1 / 1.12
inline constexpr double MIN_ZOOM = 0.15;
inline constexpr double MAX_ZOOM = 6.0;
inline constexpr double RESET_ZOOM = 1.0;
inline constexpr int ROTATION_STEP = 90;
inline constexpr int RESIZE_REFIT_DELAY_MS = 180;

inline double zoom_step_in(double scale) { return std::min(scale * ZOOM_STEP, MAX_ZOOM); }
inline double zoom_step_out(double scale) { return std::max(scale / ZOOM_STEP, MIN_ZOOM); }

// One wheel notch per call: only the sign of the delta counts.
inline double wheel_zoom(double scale, int wheel_delta)
{
    const double factor = wheel_delta > 0 ? WHEEL_ZOOM_IN : WHEEL_ZOOM_OUT;
    return std::clamp(scale * factor, MIN_ZOOM, MAX_ZOOM);
}

inline int next_rotation(int rotation) { return (rotation + ROTATION_STEP) % 360; }
