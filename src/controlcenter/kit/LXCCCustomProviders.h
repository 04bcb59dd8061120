#pragma once

#include <QList>
#include <QString>

// The providers the user added, one list for recognition and one for polishing, stored in the
// settings under "customTranscribeProvidersV1" and "customChatProvidersV1" in the user's
// order. A record names the provider; everything else about it is an ordinary per-provider
// setting or key under its identifier.
struct LXCCCustomProviderRecord {
    QString identifier; // "custom-…", lower case
    QString name;       // trimmed, 1 to 200 characters

    bool operator==(const LXCCCustomProviderRecord &) const = default;
};

QString LXCCCustomProviderDefaultsKey(bool transcription);
// True for a name that is empty once trimmed, or longer than 200 characters.
bool LXCCCustomProviderNameIsInvalid(const QString &name);
// The kind's records, cleaned: identifiers trimmed and lower-cased, names trimmed; records
// that are no map, whose identifier is "custom" or lacks the "custom-" prefix, whose name is
// invalid, or that repeat an earlier identifier or name (ignoring case) are dropped. A stored
// list that needed dropping (or was no list at all) is written back cleaned.
QList<LXCCCustomProviderRecord> LXCCStoredCustomProviderRecords(bool transcription);
// The stored name of a user-added provider: the recognition records first, then the
// polishing ones; empty when no record has the canonical identifier.
QString LXCCCustomProviderNameForIdentifier(const QString &provider);
