#pragma once

#include "settings/LXSettingsKeys.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The value every setting has while the user has stored nothing under its key.
QVariantMap LXRegisteredDefaultValues();

// Registers LXRegisteredDefaultValues() in the standard domain's registration domain: in
// memory only, never written to the user's file, so a later build can change a value for
// everyone who never chose one.
void LXRegisterDefaults();

// The registered value of one key (invalid when the key has none), and the same as text
// (the empty text for a missing or non-text value). For code that must fall back to what
// a fresh installation would use.
QVariant LXRegisteredDefaultValue(const QString &key);
QString LXRegisteredDefaultString(const QString &key);
