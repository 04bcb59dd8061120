#pragma once

#include "controlcenter/comparison/LXCCComparisonAudio.h"
#include "controlcenter/comparison/LXCCComparisonOperations.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCLabel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

// The recognition comparison test bench: the shared test recording sent to one recognition
// provider four times, once per hint mode, with the transcripts and durations side by side.
// One run at a time over all providers and none while recording. Its audio is the one the
// polish comparison uses. Main thread only.
class LXCCRecognitionComparisonTool : public QObject {
    Q_OBJECT
public:
    LXCCRecognitionComparisonTool(LXCCComparisonAudio &audio, LXCCComparisonOperations operations,
                                  QObject *parent = nullptr);

    QString runningProvider() const { return runningProvider_; }
    bool running() const { return !runningProvider_.isEmpty(); }
    QString audioMessage() const { return audioMessage_; }
    QList<LXRecognitionComparisonResult> results(const QString &provider) const {
        return results_.value(provider);
    }

    // The shared audio card (696 wide).
    void populateAudioCard(QWidget *card);
    // A provider's section at y of a page's document: its title, the card with the two hint
    // switches bound to the two settings, and its comparison card (696 x 300 at y + 158).
    void addProviderSection(QWidget *document, const QString &title, const QString &provider,
                            const QString &sceneKey, const QString &dictionaryKey, double y);
    void populateComparisonCard(QWidget *card, const QString &provider);
    void refreshControls();
    // Rewrites a provider's message and result rows; the active mode shows its progress.
    void updateLabels(const QString &provider, const QString &activeIdentifier = QString(), int index = 0,
                      int total = 0);
    std::optional<LXRecognitionComparisonResult> resultFor(const QString &identifier,
                                                           const QString &provider) const;
    QString messageFor(const QString &provider) const;

    // The audio button: stops a running recording, else starts one.
    void audioAction();
    // The send button of a provider's card.
    void primaryAction(const QString &provider);
    void run(const QString &provider);

    LXCCActionView *audioButton() const { return audioButton_; }
    LXCCTextLabel *audioMessageLabel() const { return audioMessageLabel_; }
    LXCCActionView *primaryButton(const QString &provider) const { return primaryButtons_.value(provider); }
    // The message label, then the result and seconds labels of each mode.
    QList<QPointer<LXCCTextLabel>> resultLabels(const QString &provider) const {
        return resultLabels_.value(provider);
    }

private:
    void startRecording();
    void stopRecording();
    void updateAllLabels();

    LXCCComparisonAudio &audio_;
    LXCCComparisonOperations operations_;
    QString audioMessage_;
    QMap<QString, QList<LXRecognitionComparisonResult>> results_;
    QMap<QString, QString> messages_;
    QMap<QString, QPointer<LXCCActionView>> primaryButtons_;
    QMap<QString, QList<QPointer<LXCCTextLabel>>> resultLabels_;
    QString runningProvider_;
    QPointer<LXCCTextLabel> audioMessageLabel_;
    QPointer<LXCCActionView> audioButton_;
};
