#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A record's stored text as the record keeps it in memory: deflated at zlib's fastest level
// against a dictionary of the keys that every record and its developer diagnostics spell
// out, so that the keys, most of a line, cost a few bytes each (docs/history.md). Empty when
// memory ran out.
QByteArray LXHistoryDeflatedText(QByteArrayView text);
// The text again; empty for bytes that are no such text, or when memory ran out.
QByteArray LXHistoryInflatedText(const QByteArray &deflated);

// Test seam: while set, zlib's requests for memory while deflating are refused, as when
// memory ran out. Any thread.
void LXHistorySetDeflateAllocationsFailForTesting(bool fail);
