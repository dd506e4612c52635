#pragma once
// Run-length packing for grey thumbnails: rows of paper colour with short
// stretches of text, where a byte-run code takes about a third more bytes
// than deflate at a small part of its processor time. A code byte below 128
// is followed by that many plus one literal bytes; one of 128 or more repeats
// the next byte code - 125 times (3 to 130).
#include <QByteArray>

#include <cstddef>

QByteArray pack_byte_runs(const unsigned char *data, std::size_t size);
// Exactly size bytes into out; false when the code is damaged or does not
// give exactly size bytes.
bool unpack_byte_runs(const QByteArray &packed, unsigned char *out, std::size_t size);
