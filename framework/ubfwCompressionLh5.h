#pragma once
// The -lh5- bit stream (static-Huffman LZSS, 8 KB window) without the size
// field in front. All state of an encoder or decoder lives in the object, so
// separate objects may run on separate threads.
#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace Lh5 {

// Supplies the next piece of input; an empty result means the end.
using TReadFunc = std::function<QByteArray()>;
// Takes the next piece of output.
using TWriteFunc = std::function<void(const char *AData, qint64 ASize)>;

// Encodes all bytes that ARead delivers and hands the bit stream to AWrite.
void Encode(const TReadFunc &ARead, const TWriteFunc &AWrite);
// Encodes a buffer held in memory without copying it.
QByteArray Encode(const char *AData, qint64 ASize);

// Decodes exactly AOutSize bytes. Raises ECorruptFile when the stream is
// broken or ends before AOutSize bytes are produced.
void Decode(const TReadFunc &ARead, qint64 AOutSize, const TWriteFunc &AWrite);

} // namespace Lh5
