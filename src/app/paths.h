#pragma once
#include <QString>

// Absolute path of a file shipped with the program, under the folder that
// holds its assets folder.
QString resource_path(const QString &relative_path);

// That folder for an executable in exe_dir: share/tovirapdf of an installed
// prefix when it has the assets, else exe_dir itself (the build tree).
QString resource_base_for(const QString &exe_dir);

// The per-user data folder, created if missing.
QString app_data_dir();

// The folder the data lives in, without creating it: APPDATA\ToviraPDF (or
// the home folder when APPDATA is unset) on Windows, ~/.tovira_pdf_viewer elsewhere.
QString app_data_dir_for(bool windows, const QString &appdata, const QString &home);
