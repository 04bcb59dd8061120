/*
 * Keeps the user's custom provider lists, one for transcription and one for chat, in the standard
 * defaults, each as a list of maps with an id and a name. Reading cleans a stored list and writes
 * the cleaned list back when anything was dropped. Saving titles keeps the identifiers of names
 * already stored and creates new ones for the rest. It also returns the records that disappeared,
 * whose per-provider settings LXCCRemoveProviderSettings can then clear.
 */
#include "kit/LXCCCustomProviders.h"

#include "kit/LXCCProviderSettings.h"
#include "platform/Defaults.h"
#include "platform/Text.h"
#include "settings/LXProviderTable.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QVariantMap>

#include <algorithm>

namespace {

void storeRecords(bool transcription, const QList<LXCCCustomProviderRecord> &records) {
    QVariantList list;
    for (const LXCCCustomProviderRecord &record : records)
        list.append(
            QVariantMap{{QStringLiteral("id"), record.identifier}, {QStringLiteral("name"), record.name}});
    platform::Defaults::standard().set(LXCCCustomProviderDefaultsKey(transcription), list);
}

QString stringValue(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    // Only a real string counts: a number stored under "id" gives an empty string, and that entry
    // is then dropped.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

QString LXCCCustomProviderDefaultsKey(bool transcription) {
    return transcription ? QStringLiteral("customTranscribeProvidersV1")
                         : QStringLiteral("customChatProvidersV1");
}

bool LXCCCustomProviderNameIsInvalid(const QString &name) {
    const QString trimmed = platform::trimmed(name);
    // Valid names are 1 to 200 characters after trimming, so a name of only spaces is invalid.
    return trimmed.isEmpty() || trimmed.size() > 200;
}

QList<LXCCCustomProviderRecord> LXCCStoredCustomProviderRecords(bool transcription) {
    platform::Defaults &defaults = platform::Defaults::standard();
    const QString key = LXCCCustomProviderDefaultsKey(transcription);
    const QVariant stored = defaults.object(key);
    const std::optional<QVariantList> elements = defaults.list(key);
    // A stored value that is not a list is replaced by the cleaned list, which is then empty.
    bool rewrite = stored.isValid() && !elements;

    QList<LXCCCustomProviderRecord> kept;
    QSet<QString> identifiers;
    QSet<QString> nameKeys;
    for (const QVariant &element : elements.value_or(QVariantList())) {
        if (element.typeId() != QMetaType::QVariantMap) {
            rewrite = true;
            continue;
        }
        const QVariantMap record = element.toMap();
        // Identifiers are trimmed and lowercased, so entries that differ only in case count as
        // duplicates.
        const QString identifier = platform::trimmed(stringValue(record, QStringLiteral("id"))).toLower();
        const QString name = platform::trimmed(stringValue(record, QStringLiteral("name")));
        const QString nameKey = name.toLower();
        // Entries that are not custom, are the bare "custom" id, have an invalid name, or repeat
        // an earlier id or name (ignoring case) are dropped; the first occurrence wins.
        if (identifier == QLatin1String("custom") || !LXProviderIsCustom(identifier) ||
            LXCCCustomProviderNameIsInvalid(name) || identifiers.contains(identifier) ||
            nameKeys.contains(nameKey)) {
            rewrite = true;
            continue;
        }
        kept.append({identifier, name});
        identifiers.insert(identifier);
        nameKeys.insert(nameKey);
    }
    // The list is written only when something was dropped, so a clean read never writes.
    if (rewrite)
        storeRecords(transcription, kept);
    return kept;
}

QString LXCCCustomProviderNameForIdentifier(const QString &provider) {
    // The identifier is canonicalised first. The transcription list is searched before the chat
    // list, and the first match wins.
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    for (const bool transcription : {true, false})
        for (const LXCCCustomProviderRecord &record : LXCCStoredCustomProviderRecords(transcription))
            if (record.identifier == canonical)
                return record.name;
    // An unknown identifier gives an empty string, not a null one.
    return QStringLiteral("");
}

QList<LXCCCustomProviderRecord> LXCCSaveCustomProviderTitles(bool transcription, const QStringList &titles) {
    const QList<LXCCCustomProviderRecord> existing = LXCCStoredCustomProviderRecords(transcription);
    QHash<QString, QString> identifierByName;
    for (const LXCCCustomProviderRecord &record : existing)
        identifierByName.insert(record.name.toLower(), record.identifier);
    QList<LXCCCustomProviderRecord> records;
    QSet<QString> taken;
    for (const QString &title : titles) {
        const QString name = platform::trimmed(title);
        const QString nameKey = name.toLower();
        // Invalid titles, and repeats of a name already taken (ignoring case), are skipped without
        // notice.
        if (LXCCCustomProviderNameIsInvalid(name) || taken.contains(nameKey))
            continue;
        QString identifier = identifierByName.value(nameKey);
        if (identifier.isEmpty())
            identifier =
                QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        records.append({identifier, name});
        taken.insert(nameKey);
    }
    // The list is written even when it is empty, which clears every custom provider of this kind.
    storeRecords(transcription, records);
    QList<LXCCCustomProviderRecord> removed;
    // A removed record is any existing record whose identifier is absent from the new list.
    for (const LXCCCustomProviderRecord &record : existing) {
        const bool kept =
            std::any_of(records.begin(), records.end(), [&](const LXCCCustomProviderRecord &now) {
                return now.identifier == record.identifier;
            });
        if (!kept)
            removed.append(record);
    }
    return removed;
}

QStringList LXCCCustomProviderTitles(bool transcription) {
    QStringList titles;
    for (const LXCCCustomProviderRecord &record : LXCCStoredCustomProviderRecords(transcription))
        titles.append(record.name);
    return titles;
}

void LXCCRemoveProviderSettings(bool transcription, const QString &provider) {
    const LXCCProviderKind kind = transcription ? LXCCProviderKind::Transcription : LXCCProviderKind::Chat;
    platform::Defaults &defaults = platform::Defaults::standard();
    // Removes the four per-provider settings (base URL, model, app ID and custom models) of this
    // kind.
    for (const char *field : {"baseURL", "model", "appID", "customModels"})
        defaults.remove(LXCCProviderSettingKey(kind, provider, QLatin1String(field)));
}
