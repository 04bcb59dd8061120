#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The normalized PCM16 that the Volcengine realtime transcriber has received but not yet put
// into frames, first in, first out, with the totals its diagnostics report. Used on one queue
// only; holds no lock.
class LXVolcengineOrderedPCMBuffer {
public:
    quint64 pendingLength() const { return quint64(storage_.size()); }

    // Empty data changes nothing.
    void appendData(const QByteArray &data);
    // The first `size` bytes, removed; nullopt (and nothing changed) when `size` is 0 or fewer
    // bytes are pending.
    std::optional<QByteArray> dequeueFullChunkOfSize(quint64 size);
    // Every pending byte, removed (possibly none).
    QByteArray drainRemainder();
    // Drops the pending bytes without counting them as taken out.
    void clear();

    quint64 totalAppendedLength() const { return totalAppendedLength_; }
    quint64 totalDequeuedLength() const { return totalDequeuedLength_; }
    // The largest backlog seen right after an append.
    quint64 maximumPendingLength() const { return maximumPendingLength_; }

private:
    quint64 totalAppendedLength_ = 0;
    quint64 totalDequeuedLength_ = 0;
    quint64 maximumPendingLength_ = 0;
    QByteArray storage_;
};

// 1.2 s of normalized PCM16: a shorter non-empty stream is padded with silence up to this
// length before its final frame.
inline constexpr quint64 LXVolcengineMinimumFinalizedAudioBytes = 38400;

// The zero bytes that bring a non-empty stream of `totalBytes` up to 1.2 s; empty for no audio
// at all or for 1.2 s and more.
QByteArray LXVolcengineFinalizationSilencePadding(quint64 totalBytes);
