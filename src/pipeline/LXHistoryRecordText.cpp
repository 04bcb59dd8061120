/*
 * Compresses a record's stored text with zlib and restores it. The deflated form is a four-byte
 * big-endian length followed by a zlib stream primed with a preset dictionary. That dictionary is
 * a neutral record's compact text, built once on first use and then fixed for the run, so every
 * deflate and inflate sees the same bytes. Inflation supplies the dictionary when zlib reports
 * that it needs one.
 */
#include "pipeline/LXHistoryRecordText.h"

#include "pipeline/LXHistoryDiagnostics.h"
#include "pipeline/LXHistoryRecordJson.h"

#include <QJsonDocument>
#include <QtEndian>

#include <zlib.h>

#include <atomic>

namespace {

// The text's length, ahead of the deflated bytes, so that it inflates into one buffer.
constexpr qsizetype kLengthBytes = 4;

// A record's text with every key a record can have and neutral values: what the texts of
// records share.
const QByteArray &dictionary() {
    // Built from the writer itself so its keys match real records. The date is set so it formats,
    // and the two optional texts are set to a space because the writer leaves out empty ones.
    static const QByteArray words = [] {
        QJsonObject diagnostics;
        for (const QString &key : LXHistoryDiagnosticsAllowedKeys())
            diagnostics.insert(key, 0);
        LXHistoryRecordFields fields;
        fields.createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        fields.errorMessage = fields.targetApp = QStringLiteral(" ");
        return QJsonDocument(LXHistoryRecordObject(fields, diagnostics)).toJson(QJsonDocument::Compact);
    }();
    return words;
}

// Atomic so a test on any thread can flip it while another thread deflates.
std::atomic<bool> deflateAllocationsFail = false;

voidpf refusedAllocation(voidpf, uInt, uInt) {
    // Returning null makes deflateInit2 fail for lack of memory, so the caller gets the empty
    // result.
    return Z_NULL;
}

const Bytef *bytes(const char *data) {
    return reinterpret_cast<const Bytef *>(data);
}

} // namespace

QByteArray LXHistoryDeflatedText(QByteArrayView text) {
    const QByteArray &words = dictionary();
    z_stream stream{};
    if (deflateAllocationsFail)
        stream.zalloc = refusedAllocation;
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray deflated;
    // The dictionary must be set before the first deflate call. If setting it fails, the result
    // stays empty.
    if (deflateSetDictionary(&stream, bytes(words.constData()), uInt(words.size())) == Z_OK) {
        // deflateBound gives the worst case for one Z_FINISH call, so a single call always fits;
        // four bytes are added for the length prefix.
        deflated.resize(kLengthBytes + qsizetype(deflateBound(&stream, uLong(text.size()))));
        qToBigEndian(quint32(text.size()), deflated.data());
        stream.next_in = const_cast<Bytef *>(bytes(text.data()));
        stream.avail_in = uInt(text.size());
        stream.next_out = reinterpret_cast<Bytef *>(deflated.data() + kLengthBytes);
        stream.avail_out = uInt(deflated.size() - kLengthBytes);
        // Anything but a finished stream clears the buffer, so callers only ever see a whole text
        // or nothing.
        if (deflate(&stream, Z_FINISH) == Z_STREAM_END)
            deflated.resize(kLengthBytes + qsizetype(stream.total_out));
        else
            deflated.clear();
    }
    deflateEnd(&stream);
    return deflated;
}

QByteArray LXHistoryInflatedText(const QByteArray &deflated) {
    if (deflated.size() < kLengthBytes)
        return {};
    // The buffer is sized from the prefix. A wrong prefix shows up as a mismatch at the final
    // check.
    QByteArray text(qsizetype(qFromBigEndian<quint32>(deflated.constData())), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = const_cast<Bytef *>(bytes(deflated.constData() + kLengthBytes));
    stream.avail_in = uInt(deflated.size() - kLengthBytes);
    stream.next_out = reinterpret_cast<Bytef *>(text.data());
    stream.avail_out = uInt(text.size());
    int result = inflate(&stream, Z_FINISH);
    // The first call stops after the header, asking for the dictionary; once it is set, inflation
    // resumes.
    if (result == Z_NEED_DICT) {
        const QByteArray &words = dictionary();
        result = inflateSetDictionary(&stream, bytes(words.constData()), uInt(words.size()));
        if (result == Z_OK)
            result = inflate(&stream, Z_FINISH);
    }
    // The stream must end and fill the buffer exactly. If the prefix says 100 but only 90 bytes
    // come out, the result is empty.
    const bool whole = result == Z_STREAM_END && qsizetype(stream.total_out) == text.size();
    inflateEnd(&stream);
    return whole ? text : QByteArray();
}

void LXHistorySetDeflateAllocationsFailForTesting(bool fail) {
    deflateAllocationsFail = fail;
}
