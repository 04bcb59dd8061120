#pragma once

#include "settings/LXPersonalDictionary.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What one recognition request is told to expect, within a budget of terms and characters
// the recognizer chooses. Immutable once made.
class LXRecognitionHints {
public:
    LXRecognitionHints() = default;
    LXRecognitionHints(const QString &sceneTerm, const QStringList &hotwords,
                       const QMap<QString, QString> &correctionWords, const QStringList &promptTerms);

    const QString &sceneTerm() const { return sceneTerm_; }
    // The scene term (when it fit) and the dictionary terms taken.
    const QStringList &hotwords() const { return hotwords_; }
    // Wrong form as written to right form, for the corrections taken.
    const QMap<QString, QString> &correctionWords() const { return correctionWords_; }
    // The scene term, the right forms of the corrections (each once), then the terms.
    const QStringList &promptTerms() const { return promptTerms_; }

private:
    QString sceneTerm_ = QStringLiteral("");
    QStringList hotwords_;
    QMap<QString, QString> correctionWords_;
    QStringList promptTerms_;
};

// The application part of a scene label: "Figma（Safari 网页）" gives "Figma", a bare
// browser label and the generic label give the empty text.
QString LXRecognitionSceneTerm(const QString &sceneLabel);

// Counts a cost against the budget when it fits; a cost of 0 never fits.
bool LXRecognitionConsumeBudget(quint32 cost, quint32 maxTerms, quint32 maxCharacters, quint32 &termsUsed,
                                quint32 &charactersUsed);

LXRecognitionHints LXBuildRecognitionHintsFromSnapshot(const LXRecognitionDictionarySnapshotRef &snapshot,
                                                       const QString &sceneLabel, bool includeScene,
                                                       bool includeDictionary, quint32 maxTerms,
                                                       quint32 maxCharacters);
LXRecognitionHints LXBuildPreparedRecognitionHintsWithOptions(const QString &sceneLabel, bool includeScene,
                                                              bool includeDictionary, quint32 maxTerms,
                                                              quint32 maxCharacters);
LXRecognitionHints LXBuildPreparedRecognitionHints(const QString &sceneLabel, quint32 maxTerms,
                                                   quint32 maxCharacters);
LXRecognitionHints LXBuildRecognitionHints(const QString &dictionary, const QString &sceneLabel,
                                           quint32 maxTerms, quint32 maxCharacters);

// The initial prompt of local engine B: the fixed opening, then the scene and the
// vocabulary as far as they keep the estimate at or below 128 tokens.
QString LXLocalBRecognitionPromptFromHints(const LXRecognitionHints &hints);
QString LXLocalBPreparedRecognitionPromptWithOptions(const QString &sceneLabel, bool includeScene,
                                                     bool includeDictionary);
QString LXLocalBPreparedRecognitionPrompt(const QString &sceneLabel);
QString LXLocalBRecognitionPrompt(const QString &dictionary, const QString &sceneLabel);
// A run of n ASCII word characters counts n/3 rounded up, white space 0, anything else 1.
quint32 LXLocalBPromptEstimatedTokenCount(const QString &text);
