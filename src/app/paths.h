#pragma once
#include <QString>

// Absolute path of a file shipped with the program (the assets folder sits
// next to the executable).
QString resource_path(const QString &relative_path);

// The per-user data folder, created if missing.
QString app_data_dir();

// The folder the data lives in, without creating it: APPDATA\ToviraPDF (or
// the home folder when APPDATA is unset) on Windows, ~/.tovira_pdf_viewer elsewhere.
QString app_data_dir_for(bool windows, const QString &appdata, const QString &home);
