/*
 * Keeps a process-wide list of secrets and replaces each one wherever it occurs in plain text, in
 * QVariant trees and in raw UTF-8 bytes. rememberSecret trims each secret, drops short or
 * already-known ones, inserts the rest so the list stays longest first, and bumps a generation
 * counter. Every redaction call first copies the list under the mutex and then works only on that
 * copy. The QVariant form walks strings, string lists, variant lists and variant maps recursively
 * through the same text routine.
 */
#include "platform/SecretRedaction.h"

#include "platform/Text.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// Guards both the list and the generation counter, so a reader sees them change together.
std::mutex secretsMutex;
// Longest first, each once.
QStringList rememberedSecrets;
// Grows with each secret remembered; never goes back, not even when they are forgotten.
quint64 secretsGeneration = 0;

// A secret remembered after this copy is taken is missed by the call already under way.
QStringList secretsNow() {
    std::lock_guard lock(secretsMutex);
    return rememberedSecrets;
}

QString redacted(const QString &text, const QStringList &secrets) {
    // A shorter text cannot contain any kept secret, so it comes back untouched. For example, a
    // 7-character text with the limit at 8 skips the loop.
    if (text.size() < kShortestRedactedSecret)
        return text;
    QString result = text;
    for (const QString &secret : secrets) {
        if (result.contains(secret))
            result.replace(secret, kRedactedSecretMark);
    }
    return result;
}

QVariant redacted(const QVariant &value, const QStringList &secrets) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return redacted(value.toString(), secrets);
    case QMetaType::QStringList: {
        QStringList texts = value.toStringList();
        for (QString &text : texts)
            text = redacted(text, secrets);
        return texts;
    }
    case QMetaType::QVariantList: {
        QVariantList elements = value.toList();
        for (QVariant &element : elements)
            element = redacted(element, secrets);
        return elements;
    }
    case QMetaType::QVariantMap: {
        QVariantMap entries = value.toMap();
        // Only the map's values are rewritten; its keys stay as they are.
        for (QVariant &entry : entries)
            entry = redacted(entry, secrets);
        return entries;
    }
    default:
        return value;
    }
}

} // namespace

void rememberSecret(const QString &secret) {
    const QString value = trimmed(secret);
    if (value.size() < kShortestRedactedSecret)
        return;
    std::lock_guard lock(secretsMutex);
    if (rememberedSecrets.contains(value))
        return;
    // The new secret goes before the first strictly shorter one. With kept lengths 12 and 9, a new
    // 10 goes in at index 1, and a new 9 goes at the end after the existing 9.
    const auto shorter = std::find_if(rememberedSecrets.cbegin(), rememberedSecrets.cend(),
                                      [&value](const QString &kept) { return kept.size() < value.size(); });
    rememberedSecrets.insert(shorter - rememberedSecrets.cbegin(), value);
    // Only a real insertion counts; a duplicate or short secret returned earlier.
    ++secretsGeneration;
}

quint64 rememberedSecretsGeneration() {
    std::lock_guard lock(secretsMutex);
    return secretsGeneration;
}

QString redactSecrets(const QString &text) {
    if (text.size() < kShortestRedactedSecret)
        return text;
    return redacted(text, secretsNow());
}

QVariant redactSecrets(const QVariant &value) {
    return redacted(value, secretsNow());
}

QByteArray redactSecretsInUtf8(const QByteArray &bytes) {
    // UTF-8 is self-synchronising: a secret's bytes match only where its characters stand.
    const QByteArray mark = kRedactedSecretMark.toUtf8();
    QByteArray result = bytes;
    for (const QString &secret : secretsNow()) {
        const QByteArray encoded = secret.toUtf8();
        if (result.contains(encoded))
            result.replace(encoded, mark);
    }
    return result;
}

// The generation keeps its value here, so it still never goes back.
void forgetSecretsForTesting() {
    std::lock_guard lock(secretsMutex);
    rememberedSecrets.clear();
}

} // namespace platform
