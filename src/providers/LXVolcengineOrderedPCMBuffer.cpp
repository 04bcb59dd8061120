/*
 * A first-in, first-out byte queue on one QByteArray: appends go to the end, whole chunks and the
 * remainder leave from the front, and the running totals move with them.
 */
#include "providers/LXVolcengineOrderedPCMBuffer.h"

#include <algorithm>

void LXVolcengineOrderedPCMBuffer::appendData(const QByteArray &data) {
    if (data.isEmpty())
        return;
    storage_.append(data);
    totalAppendedLength_ += quint64(data.size());
    maximumPendingLength_ = std::max(maximumPendingLength_, pendingLength());
}

std::optional<QByteArray> LXVolcengineOrderedPCMBuffer::dequeueFullChunkOfSize(quint64 size) {
    if (size == 0 || pendingLength() < size)
        return std::nullopt;
    const QByteArray chunk = storage_.first(qsizetype(size));
    storage_.remove(0, qsizetype(size));
    totalDequeuedLength_ += size;
    return chunk;
}

QByteArray LXVolcengineOrderedPCMBuffer::drainRemainder() {
    QByteArray remainder;
    remainder.swap(storage_);
    totalDequeuedLength_ += quint64(remainder.size());
    return remainder;
}

// Only `storage_` is emptied, so totalAppendedLength() can then exceed totalDequeuedLength() plus
// pendingLength().
void LXVolcengineOrderedPCMBuffer::clear() {
    storage_.clear();
}

// At 32000 bytes per second of 16 kHz mono PCM16, a stream of 10000 bytes gets 28400 zero bytes of
// padding.
QByteArray LXVolcengineFinalizationSilencePadding(quint64 totalBytes) {
    if (totalBytes == 0 || totalBytes >= LXVolcengineMinimumFinalizedAudioBytes)
        return QByteArray();
    return QByteArray(qsizetype(LXVolcengineMinimumFinalizedAudioBytes - totalBytes), '\0');
}
