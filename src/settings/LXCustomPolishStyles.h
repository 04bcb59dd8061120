#pragma once

#include "settings/LXSettingsNotifications.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The user's own polish styles, kept in the standard defaults. A style is a map with
// exactly "id", "name", "prompt" and "examples" (a list of maps with "rawText" and
// "expectedOutput"). Every read-and-write of the style list is serialised by one
// process-wide lock, so a cleaning write-back made on the polish queue cannot drop a
// style saved at the same time on the main thread.

using LXCustomPolishStyle = QVariantMap;

inline const QString LXCustomPolishStylesKey = QStringLiteral("customPolishStylesV1");
inline const QString LXSelectedCustomPolishStyleIDKey = QStringLiteral("selectedCustomPolishStyleIDV1");
inline const QString LXPolishStyleDidChangeNotification = QStringLiteral("BrindlecovePolishStyleDidChange");

// The cleaned list; writes it back when the stored value was not clean, and turns the
// older single custom prompt into a style when the list is empty at level 11.
QVariantList LXCustomPolishStyles();
QVariantList LXSanitizedCustomPolishStyles(const QVariant &stored);
QVariantList LXSanitizedPolishExamples(const QVariant &examples);
// The value trimmed when it is a text, else the empty text.
QString LXStyleTrimmedString(const QVariant &value);

QString LXSelectedCustomPolishStyleIdentifier();
// The first style, in list order, whose id equals the identifier trimmed of white space and
// line breaks (letter case counts); none when no style has it.
std::optional<LXCustomPolishStyle> LXCustomPolishStyleForIdentifier(const QString &identifier);
std::optional<LXCustomPolishStyle> LXSelectedCustomPolishStyle();
QString LXSelectedCustomPolishPrompt();
QVariantList LXSelectedCustomPolishExamples();
// The custom style's name at level 11 ("自定义风格" when missing), else the preset title.
QString LXCurrentPolishStyleTitle();

// Level clamped into 1...3.
void LXSelectPresetPolishStyle(qint64 level);
// Nothing happens when no style has exactly this id.
void LXSelectCustomPolishStyle(const QString &styleID);
// Inserts or replaces the style and selects it. An invalid `examples` means "not given":
// the stored examples of that id are kept. A name that is empty after trimming or an
// empty prompt saves nothing and gives no record.
std::optional<LXCustomPolishStyle>
LXUpsertCustomPolishStyleWithExamples(const QString &styleID, const QString &name, const QString &prompt,
                                      const QVariant &examples = QVariant());
// Keeps the stored examples; the returned record holds only "id", "name" and "prompt".
std::optional<LXCustomPolishStyle> LXUpsertCustomPolishStyle(const QString &styleID, const QString &name,
                                                             const QString &prompt);
void LXDeleteCustomPolishStyle(const QString &styleID);
void LXPostPolishStyleDidChange();
