#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The personal dictionary as the Control Center edits it: one entry a line, a term or a
// correction rule written "wrong -> right". Entries are compared as whole strings after
// they are brought to canonical form.

// The entry trimmed, and a rule written with "->", "→", "=>", "－＞" or "＝＞" rewritten as
// "wrong -> right" at the first separator (in that order) that has text on both sides.
QString LXCCCanonicalDictionaryEntry(const QString &entry);
// The two sides of a rule (both non-empty after trimming); none for a term.
std::optional<std::pair<QString, QString>> LXCCDictionaryCorrectionComponents(const QString &entry);
// "wrong → right" for a rule, the canonical entry for a term.
QString LXCCDictionaryDisplayEntry(const QString &entry);

// The entries of a stored text: cut at every line break, each trimmed and canonical, empty
// lines dropped, repeats kept, in stored order.
QStringList LXCCDictionaryEntriesFromText(const QString &text);
// The text that stores the entries: canonical, without empty entries or repeats, joined by
// a line feed with none after the last.
QString LXCCDictionaryTextForEntries(const QStringList &entries);

// The entries of the stored setting "personalDictionary".
QStringList LXCCDictionaryEntries();
// Stores the entries' text and prepares the recognition dictionary from it, so the next
// dictation uses them.
void LXCCSaveDictionaryEntries(const QStringList &entries);
