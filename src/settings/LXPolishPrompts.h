#pragma once

#include <QString>
#include <QVariant>

// Everything the chat model is told when it polishes a transcript, except the transcript
// itself, and the check of what it answers. All functions are pure and reentrant except
// LXStoredPolishStyleLevel, which reads the user defaults. A null QString counts as empty.

// The level of the user's selected custom style.
inline constexpr int LXPolishStyleCustomLevel = 11;

// 1, 2, 3 and 11 stay; other values up to 6 read as 1, 7 as 2, 8 and above as 3.
int LXNormalizedPolishStyleLevel(qint64 level);
int LXDisplayPolishLevelFromStoredLevel(qint64 level);
// The normalised "polishLevel" of the standard defaults (absent reads as 0, hence 1).
int LXStoredPolishStyleLevel();
// "风格1 · 自然" for every level but 2 and 3.
QString LXPresetPolishStyleTitle(qint64 level);

// The rule text of a preset level: 2 the organising rules, 3 and above the structuring
// rules, anything else the light-touch rules.
QString LXLevelPrompt(qint64 level);
// The fixed role-and-boundary wrapper around a rule text (trimmed; blank means level 1).
QString LXFastPolishSystemPrompt(const QString &ruleText);
// `mode` is accepted for the callers' sake and has no effect.
QString LXSystemPrompt(const QString &mode, qint64 level);
// A custom style's prompt and examples inside the wrapper, with the closing boundary.
// `examples` is a list of maps with "rawText" and "expectedOutput"; anything else counts
// as no examples. A blank style prompt gives the level-1 preset prompt.
QString LXCustomSystemPromptWithExamples(const QString &stylePrompt, const QVariant &examples);
// The scene block in front of the prompt, unless the style is custom or the label is
// blank or the generic one.
QString LXSystemPromptByAddingApplicationContext(const QString &prompt, const QString &sceneLabel,
                                                 qint64 level, bool customStyle);

// The label under which the polish prompt and the recognizers see the front application.
// `bundleIdentifier` is the application's desktop-file id or WM_CLASS on Linux.
QString LXContextLabelForApplication(const QString &applicationName, const QString &bundleIdentifier,
                                     const QString &windowTitle);
// The generic scene label.
QString LXGenericSceneLabel();

// The one user message that carries the transcript, unchanged.
QString LXPolishUserContent(const QString &transcript);

// The text to use as the polish result: a leading delivery preamble is cut off, and a
// reply that only acknowledges or asks for the text gives back the trimmed source.
// `adjusted` (optional) becomes true when the reply was cut or replaced.
QString LXValidatedPolishResult(const QString &reply, const QString &source, bool *adjusted = nullptr);
QString LXPolishResultByStrippingAssistantPreamble(const QString &text, bool *stripped = nullptr);
// Lower-cased, with every grapheme that holds white space, punctuation or a symbol removed.
QString LXCompactGuardText(const QString &text);
