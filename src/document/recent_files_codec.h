#pragma once
// The on-disk form of the recent-files list: a JSON array of strings that is
// pure ASCII, one entry per line. Kept free of widgets so it can be tested alone.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// CR LF on Windows, LF elsewhere.
QByteArrayView native_line_separator();

// One path as a JSON string literal with its quotes: short escapes where JSON
// has them, \u00XX-style escapes (lowercase hex, UTF-16 units, so a character
// above U+FFFF becomes its surrogate pair) for everything outside ' '..'~'.
QByteArray json_string_literal(const QString &text);

// "[", one indented entry per line with commas between, "]"; "[]" when empty.
// No separator after the closing bracket.
QByteArray encode_recent_files(const QStringList &paths, QByteArrayView line_separator);

// Every string of a top-level JSON array, in order, repeats kept. Anything
// that is not strictly valid UTF-8 JSON (a byte-order mark, an escape JSON
// does not have, a raw control character in a string, nesting deeper than
// 256 levels) gives an empty list; a top-level value that is not an array
// gives an empty list, and array elements that are not strings are skipped.
QStringList decode_recent_files(const QByteArray &bytes);
