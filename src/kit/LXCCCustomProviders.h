#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
// Replaces the kind's records by one per acceptable title (trimmed, valid, the first of names
// equal ignoring case), keeping the identifier of the record that had the name and giving a
// new name "custom-" and a new lower-case UUID. Returns the records that are gone.
QList<LXCCCustomProviderRecord> LXCCSaveCustomProviderTitles(bool transcription, const QStringList &titles);
// The names of the kind's records, in the user's order.
QStringList LXCCCustomProviderTitles(bool transcription);
// Removes every per-provider setting the kind keeps for the provider ("baseURL", "model",
// "appID", "customModels"): a deleted custom provider leaves nothing behind.
void LXCCRemoveProviderSettings(bool transcription, const QString &provider);
