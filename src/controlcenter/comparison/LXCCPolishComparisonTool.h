#pragma once

#include "controlcenter/comparison/LXCCComparisonAudio.h"
#include "controlcenter/comparison/LXCCComparisonOperations.h"
#include "controlcenter/comparison/LXCCPolishComparisonModule.h"
#include "controlcenter/comparison/LXCCTemperatureControls.h"
#include "kit/LXCCIntegerStepperView.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// The polish comparison test bench: one test recording (or chosen file, or typed text) turned
// once into a raw transcript, then polished by any number of modules side by side, each with
// its own provider, model and style and one shared temperature. Nothing is written to the
// history, the metrics or the settings; the state lives as long as this object and survives
// rebuilds of the page that shows its cards. Main thread only.
//
// A new recording, file or transcript starts a new transcript generation: a polish still
// running for an older one no longer counts as running, and its result is dropped when it
// arrives, so no module ever shows the polish of a transcript it no longer has.
class LXCCPolishComparisonTool : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // What the application offers; empty operations are missing executors.
        LXCCComparisonOperations operations;
        // Rebuilds the page holding the cards, optionally scrolled to its bottom.
        std::function<void(bool scrollToBottom)> reloadPage;
        // Lets the user pick an audio file and hands its path over (not called on cancel).
        // By default a file dialog as a sheet on the window of the recording card.
        std::function<void(QWidget *window, std::function<void(const QString &path)> chosen)> chooseAudioFile;
    };

    LXCCPolishComparisonTool(LXCCComparisonAudio &audio, Environment environment, QObject *parent = nullptr);

    // The modules in card order, never empty.
    const QList<LXCCPolishComparisonModulePointer> &modules() const { return modules_; }
    QString transcript() const { return transcript_; }
    QString message() const { return message_; }
    double temperature() const { return temperature_; }
    bool transcribing() const { return transcribing_; }
    bool audioSourceIsUpload() const { return audioSourceIsUpload_; }
    unsigned runningCount() const { return runningCount_; }
    // Recording, transcribing or polishing: the page must not be rebuilt under the user.
    bool busy() const;

    // Card contents at their base frames: the 696 x 272 recording card and one 696 x 416 card
    // per module (index from 0).
    void populateRecordingCard(QWidget *card);
    void populateModuleCard(QWidget *card, const LXCCPolishComparisonModulePointer &module, int index);
    // Texts, colours, titles, enabled states and spinners of every built control from the state.
    void refreshControls();

    // A module as the dictation settings stand now.
    LXCCPolishComparisonModulePointer newModule() const;
    void addModule();
    // Refused for a running module and for the last one.
    void removeModule(const LXCCPolishComparisonModulePointer &module);
    void chooseProvider(const LXCCPolishComparisonModulePointer &module, const QString &title);
    void chooseModel(const LXCCPolishComparisonModulePointer &module, const QString &title);
    void chooseStyle(const LXCCPolishComparisonModulePointer &module, const QString &title);

    void setTemperatureValue(double value);
    void temperatureFieldChanged(const QString &text);
    // The transcript area's text changed or its editing ended.
    void transcriptEdited(const QString &text);

    // Starts a recording, or stops the running one and transcribes it.
    void recordAction();
    void uploadAudioAction();
    // The chosen file is copied into the private temporary root and becomes the test audio.
    void acceptChosenAudioFile(const QString &path);
    void startUploadedAudioTranscription();
    void beginTranscription(const QString &path, const QString &sourceLabel);

    void runModule(const LXCCPolishComparisonModulePointer &module);
    void runAllModules();

    // The recording card's controls as last built.
    LXCCTextLabel *messageLabel() const { return messageLabel_; }
    LXCCActionView *recordButton() const { return recordButton_; }
    LXCCActionView *uploadButton() const { return uploadButton_; }
    LXCCActionView *startTranscribeButton() const { return startTranscribeButton_; }
    LXCCActionView *runAllButton() const { return runAllButton_; }
    LXCCResizableTextAreaView *transcriptView() const { return transcriptView_; }
    LXCCTickSlider *temperatureSlider() const { return temperatureSlider_; }
    LXCCNumberFieldView *temperatureField() const { return temperatureField_; }
    LXCCStepper *temperatureStepper() const { return temperatureStepper_; }

private:
    void startRecording();
    void stopRecordingAndTranscribe();
    // A new recording or file: the transcript and every module's result go.
    void resetModules(const QString &statusText);
    void newTranscriptGeneration();
    void reloadPage(bool scrollToBottom);

    LXCCComparisonAudio &audio_;
    Environment environment_;
    QList<LXCCPolishComparisonModulePointer> modules_;
    QString transcript_;
    QString message_;
    double temperature_ = 0.3;
    bool transcribing_ = false;
    bool audioSourceIsUpload_ = false;
    unsigned runningCount_ = 0;
    quint64 transcriptGeneration_ = 0;

    QPointer<LXCCTextLabel> messageLabel_;
    QPointer<LXCCActionView> recordButton_;
    QPointer<LXCCActionView> uploadButton_;
    QPointer<LXCCActionView> startTranscribeButton_;
    QPointer<LXCCActionView> runAllButton_;
    QPointer<LXCCResizableTextAreaView> transcriptView_;
    QPointer<LXCCTickSlider> temperatureSlider_;
    QPointer<LXCCNumberFieldView> temperatureField_;
    QPointer<LXCCStepper> temperatureStepper_;
};
