#pragma once
// What the command line asks for, worked out without any widget so it can be
// checked directly.
#include <QString>
#include <QStringList>

#include <optional>

enum class StartAction { Run, Help, Version };

// --help/-h or --version as the first argument; anything else runs the viewer.
StartAction start_action(const QStringList &args);

// The first argument that looks like an option (a leading '-') and is neither
// ours nor one the toolkit takes for itself (-style fusion, -platform xcb):
// a typing slip, which must not end up as the home page.
std::optional<QString> unknown_option(const QStringList &args);

// What stderr shows for it.
QString unknown_option_text(const QString &option);

// The text --help prints, and the one --version prints.
QString usage_text();
QString version_text();

// The document to open, if the first argument names one (.pdf, any case). A
// file:// URI becomes its local path. A relative name is taken from start_dir
// when a file of that name is there; otherwise it is returned unchanged, so
// the working directory (the home folder) decides as before.
std::optional<QString> document_argument(const QStringList &args, const QString &start_dir);
