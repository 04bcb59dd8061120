#pragma once

#include <QString>

// Launch-time repairs of the standard settings domain. The one-shot steps mark themselves
// done with a flag ending in "V1"; the others run on every launch and only rewrite what
// they have to. All run on the main thread in the launch order.

// The settings domain of an earlier build of the application.
inline const QString LXLegacyApplicationDefaultsDomain = QStringLiteral("local.brindlecove.app");

// Once: copies what the earlier build stored and this one has not, before registration.
void migrateLegacyPreferencesIfNeeded();
// Every launch: carries the local engines' old per-provider keys over to their current
// identifiers and moves a hidden or retired recognizer selection to the on-device one.
void migrateLocalProviderAliasesIfNeeded();
// Every launch: built-in providers get their built-in base URLs back; a retired chat
// relay is replaced by the default chat provider.
void normalizeBuiltInProviderBaseURLs();
// Once each: removes the sample dictionary and the sample custom prompt of early builds.
void clearBundledPersonalDictionaryIfNeeded();
void clearBundledCustomPolishPromptIfNeeded();
// Every launch: a stored polish level becomes one the interface can show.
void normalizePolishLevelPreferenceIfNeeded();
