#pragma once
#include <QPixmap>
#include <QStringList>

// The files the home page tries for its logo, best first.
QStringList home_logo_candidates();

// The first candidate that exists and loads, scaled to fit 88 x 88 with its
// proportions kept; a null pixmap when none does.
QPixmap load_home_logo(const QStringList &candidates);
