#pragma once

#include "kit/LXCCProviderKind.h"

#include <QString>

// The stored text under the key when it has at least one character, else the fallback
// unchanged (registered values count as stored).
QString LXCCDefault(const QString &key, const QString &fallback);

// "<kind>Provider.<provider>.<field>"; an empty provider stands for "custom". The provider
// is used as given, not canonicalised.
QString LXCCProviderSettingKey(LXCCProviderKind kind, const QString &provider, const QString &field);
