#pragma once

#include <QString>
#include <QStringList>

// What the polish client adds to a style's system prompt, and the cleaning of its reply.

// The usable lines of the "personalDictionary" setting: trimmed, blank lines and comments
// ("#", "//") skipped, each cut to 160 UTF-16 units, at most 180 lines and 6000 units in
// all (a line that would pass the total ends the list).
QStringList LXPersonalDictionaryLines();
// Those lines joined with "\n"; empty when there are none.
QString LXPersonalDictionaryBlock();

// The prompt, then the personal-dictionary reference paragraph and the block, when the
// block is not empty; otherwise the prompt unchanged.
QString LXSystemPromptByAddingPersonalDictionary(const QString &prompt);
// The prompt with the rule that keeps a transcript from the on-device recognizer from being
// answered instead of rewritten.
QString LXAppleSpeechGuardPrompt(const QString &prompt);

// Trimmed, with every complete <think>...</think> block (any case, across lines) removed.
QString LXTextByRemovingThinkBlocks(const QString &text);
