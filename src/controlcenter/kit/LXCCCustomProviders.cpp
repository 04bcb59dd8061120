/*
 * Reads and repairs the stored lists of user-defined transcription and chat providers, and looks
 * up a provider's name in them. Reading checks each entry and writes a cleaned list back when
 * anything was dropped, so a name lookup can also rewrite the settings.
 */
#include "controlcenter/kit/LXCCCustomProviders.h"

#include "platform/Defaults.h"
#include "platform/Text.h"
#include "settings/LXProviderTable.h"

#include <QSet>
#include <QVariantMap>

namespace {

// A value that is not a string gives a null string, which trims to empty and makes a name invalid.
QString stringValue(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

QString LXCCCustomProviderDefaultsKey(bool transcription) {
    return transcription ? QStringLiteral("customTranscribeProvidersV1")
                         : QStringLiteral("customChatProvidersV1");
}

bool LXCCCustomProviderNameIsInvalid(const QString &name) {
    const QString trimmed = platform::trimmed(name);
    return trimmed.isEmpty() || trimmed.size() > 200;
}

QList<LXCCCustomProviderRecord> LXCCStoredCustomProviderRecords(bool transcription) {
    platform::Defaults &defaults = platform::Defaults::standard();
    const QString key = LXCCCustomProviderDefaultsKey(transcription);
    const QVariant stored = defaults.object(key);
    const std::optional<QVariantList> elements = defaults.list(key);
    // A stored value that is not a list forces a rewrite to an empty list.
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
        const QString identifier = platform::trimmed(stringValue(record, QStringLiteral("id"))).toLower();
        const QString name = platform::trimmed(stringValue(record, QStringLiteral("name")));
        const QString nameKey = name.toLower();
        // An entry is dropped for the bare "custom" identifier, an identifier LXProviderIsCustom
        // rejects, an invalid name, or an identifier or case-insensitive name already kept. The
        // first occurrence wins.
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
    if (rewrite) {
        // Only kept entries are written back, with the identifier trimmed and lowercased and the
        // name trimmed.
        QVariantList cleaned;
        for (const LXCCCustomProviderRecord &record : kept)
            cleaned.append(QVariantMap{{QStringLiteral("id"), record.identifier},
                                       {QStringLiteral("name"), record.name}});
        defaults.set(key, cleaned);
    }
    return kept;
}

QString LXCCCustomProviderNameForIdentifier(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    // Transcription providers are searched before chat providers. No match gives an empty string.
    for (const bool transcription : {true, false})
        for (const LXCCCustomProviderRecord &record : LXCCStoredCustomProviderRecords(transcription))
            if (record.identifier == canonical)
                return record.name;
    return QStringLiteral("");
}
