#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// The shortest secret replaced by its value. Shorter ones (a local engine's "none" or
// "EMPTY", a test key "abc") would cut ordinary words and names out of what is stored.
inline constexpr qsizetype kShortestRedactedSecret = 8;

// What stands where a secret was.
inline const QString kRedactedSecretMark = QStringLiteral("[REDACTED]");

// The secrets this process holds (API keys, account tokens), as the stores read or save
// them, so that no text the program stores, exports or logs ever carries one. A secret is
// trimmed first; an empty or short one (see kShortestRedactedSecret) is not kept. A secret
// stays until the process ends: one changed or removed later is still replaced in what is
// written after. Any thread.
void rememberSecret(const QString &secret);

// Counts the secrets remembered so far: a text redacted when it was this number needs no
// second look until it grows. Any thread.
quint64 rememberedSecretsGeneration();

// The text with every remembered secret replaced by kRedactedSecretMark, wherever it
// appears and whatever surrounds it; the longest secret first, so one that holds another
// is replaced whole. Any thread.
QString redactSecrets(const QString &text);
// The same for every text inside a value: a text itself, or the values of maps and the
// elements of lists at any depth. Keys and other kinds are left as they are.
QVariant redactSecrets(const QVariant &value);

// The same for UTF-8 bytes, such as a file written by an earlier version: every remembered
// secret's UTF-8 form is replaced and every other byte is kept as it is, valid UTF-8 or not.
QByteArray redactSecretsInUtf8(const QByteArray &bytes);

// Test seam: forgets every remembered secret.
void forgetSecretsForTesting();

} // namespace platform
