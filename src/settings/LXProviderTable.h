#pragma once

#include <QString>
#include <QStringList>

// Provider and model identifiers. A null QString stands for an absent argument.

// The models of the on-device recognizer and of the two local engines.
inline const QString LXMacOSSpeechModelName = QStringLiteral("macOS Speech");
inline const QString LXLocalAModelID = QStringLiteral("lx-asr-a1");
inline const QString LXLocalBModelID1 = QStringLiteral("lx-asr-b1");

// Trimmed, lower-cased, with the titles and legacy aliases of the two local engines
// mapped to "lx-local-a" / "lx-local-b". Used for transcription and chat providers alike.
QString LXCanonicalTranscribeProviderIdentifier(const QString &provider);

// Base64 (standard alphabet, strict) read as UTF-8; the empty text when nothing decodes.
QString LXDecodedLegacyValue(const QString &base64);

// The identifiers older builds stored for local engine A and B (decoded at run time).
QString LXLegacyLocalAProviderIdentifier();
QString LXLegacyLocalBProviderIdentifier();

bool LXProviderIsLocalA(const QString &provider);
bool LXProviderIsLocalB(const QString &provider);
// "custom" or an identifier beginning with "custom-", in any case, after canonicalising.
bool LXProviderIsCustom(const QString &provider);

QString LXCanonicalTranscribeModelIdentifier(const QString &provider, const QString &model);
QString LXTranscribeProviderDisplayName(const QString &provider);
QString LXTranscribeModelDisplayName(const QString &provider, const QString &model);
QString LXLocalBModelFilename(const QString &modelIdentifier);

QString LXNormalizedProviderAPIKey(const QString &provider, const QString &key);
bool LXProviderAPIKeyLooksUsable(const QString &provider, const QString &key);

// The built-in base URL for the purpose ("transcribe" or "chat"); the empty text when the
// provider has none. Never ends in a slash.
QString LXProviderBaseURL(const QString &provider, const QString &purpose);

QString LXProviderTranscribeModel(const QString &provider);
QStringList LXTranscribeModelOptions(const QString &provider);
QString LXProviderChatModel(const QString &provider);
