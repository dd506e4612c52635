#pragma once
// Arbitrary bytes through the three readers of outside input: the page-range
// parser, the recent-files codec and the MuPDF layer. The fuzz targets call
// these for every input, the tests for their seeds and for every input that
// once crashed. A broken rule aborts with a message, which both the fuzzer
// and a test count as a failure.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// Two bytes of page count (1 to 1024, modulo), then the text as UTF-8.
void check_page_range(const uint8_t *data, size_t size);
QByteArray page_range_input(int page_count, const QByteArray &utf8_text);

// The bytes as a recent-files file; and, read as UTF-16 units split at
// U+0000, as a list that must come back whole from its own encoding.
void check_recent_files(const uint8_t *data, size_t size);

// The bytes as a PDF: page count, every page's rectangle (at most a few
// pages, however many the file claims), a small render, a search for "a"
// and the metadata entries.
void check_document(const uint8_t *data, size_t size);

inline void check_page_range(const QByteArray &b) { check_page_range(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size())); }
inline void check_recent_files(const QByteArray &b) { check_recent_files(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size())); }
inline void check_document(const QByteArray &b) { check_document(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size())); }

struct Seed {
    QString name; // a file name
    QByteArray bytes;
};

// The starting corpora, generated: page-range texts, recent-files files, and
// PDFs from MuPDF's writer and the hand-written builder (damaged ones included).
std::vector<Seed> page_range_seeds();
std::vector<Seed> recent_files_seeds();
std::vector<Seed> document_seeds();
