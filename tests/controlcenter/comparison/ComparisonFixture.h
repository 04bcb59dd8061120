/*
 * Sets up the comparison tools for tests: the application's operations become recorders that keep
 * each call and its completion for the test to answer, and a microphone replays a generated 48 kHz
 * tone unless the default one is asked for. makeTools builds the tools and a window.
 * placePolishCards lays out the recording card and one card per polish module as the settings page
 * does, and runs again on every reloadPage. TearDown releases tools before the window and puts the
 * appearance back to light.
 */
#pragma once

#include "controlcenter/comparison/LXCCComparisonTools.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Turns a UTF-8 literal into a QString, so the Chinese texts in tests compare correctly.
inline QString u(const char *text) {
    return QString::fromUtf8(text);
}

// The comparison tools with the application's operations replaced by recorders of each call
// (answered by the test), a microphone fed from a generated signal, and the polish cards
// placed in a window the way the settings page places them.
class ComparisonFixture : public testing::Test {
protected:
    // Each call keeps its arguments and its completion, so a test can answer later and in any
    // order.
    struct PolishCall {
        QString transcript, provider, model, styleIdentifier;
        double temperature = 0;
        LXPolishComparisonCompletion completion;
    };
    struct TranscriptionCall {
        QString audioPath;
        LXPolishComparisonTranscriptCompletion completion;
    };
    struct RecognitionCall {
        QString provider, audioPath;
        LXRecognitionComparisonProgress progress;
        LXRecognitionComparisonCompletion completion;
    };

    // Tools go before the window their cards live in, and the appearance is set back to light so a
    // dark render does not carry into the next test.
    void TearDown() override {
        tools.reset();
        window.reset();
        LXCCSetAppearanceMode(platform::AppearanceMode::Light);
    }

    // None of these operations answers on its own; each only appends its call to the matching
    // vector.
    LXCCComparisonOperations recordingOperations() {
        LXCCComparisonOperations operations;
        operations.transcribePolishComparisonAudio = [this](const QString &path, auto completion) {
            transcriptions.push_back({path, std::move(completion)});
        };
        operations.runPolishComparison = [this](const QString &transcript, const QString &provider,
                                                const QString &model, const QString &style,
                                                double temperature, auto completion) {
            polishes.push_back({transcript, provider, model, style, temperature, std::move(completion)});
        };
        operations.runRecognitionComparison = [this](const QString &provider, const QString &path,
                                                     auto progress, auto completion) {
            recognitions.push_back({provider, path, std::move(progress), std::move(completion)});
        };
        return operations;
    }

    // `seconds` of a 440 Hz tone at 48 kHz for the next recording.
    void setMicrophoneSeconds(double seconds) {
        // Samples are seconds × 48000, rounded: 0.5 s gives 24000 samples.
        microphone.assign(size_t(std::lround(seconds * 48000)), 0.0f);
        for (size_t i = 0; i < microphone.size(); ++i)
            microphone[i] = 0.3f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    }

    // Without operations the recorders are used. The microphone is replaced only when
    // useDefaultMicrophone is false. reloadPage counts reloads, notes the scroll request and lays
    // the cards out again. chooseAudioFile calls back only when chosenFile is set and otherwise
    // never answers.
    void makeTools(std::optional<LXCCComparisonOperations> operations = std::nullopt) {
        LXCCComparisonTools::Environment environment;
        environment.operations = operations ? *operations : recordingOperations();
        if (!useDefaultMicrophone)
            environment.makeAudioInput = [this]() -> std::unique_ptr<platform::AudioInput> {
                return std::make_unique<platform::SignalAudioInput>(microphone, 1, 48000);
            };
        environment.reloadPage = [this](bool toBottom) {
            ++reloads;
            lastReloadScrolledToBottom = toBottom;
            placePolishCards();
        };
        environment.chooseAudioFile = [this](QWidget *, std::function<void(const QString &)> chosen) {
            if (!chosenFile.isEmpty())
                chosen(chosenFile);
        };
        tools = std::make_unique<LXCCComparisonTools>(environment);
        window = std::make_unique<LXCCWindow>();
        placePolishCards();
        window->show();
    }

    LXCCPolishComparisonTool &polish() { return tools->polish(); }

    // The recording card, one card per module, as the settings page lays them out.
    void placePolishCards() {
        // The previous document is deleted first; document is a QPointer, so it is null if the
        // window already deleted it and the delete does nothing.
        delete document;
        document = new LXCCFlippedView(window.get());
        const int n = int(polish().modules().size());
        // A 24 top margin, the 272 recording card and a 24 gap, then 428 per module: two modules
        // make 1176.
        const double height = 24 + 272 + 24 + 428.0 * n;
        LXCCSetFrame(document, {0, 0, 756, height});
        window->resize(756, int(height));
        polish().populateRecordingCard(LXCCMakeCard(document, {30, 24, 696, 272}));
        // Module i starts at 320 + 428 × i and is 416 tall, leaving 12 between cards.
        for (int i = 0; i < n; ++i)
            polish().populateModuleCard(LXCCMakeCard(document, {30, 320 + 428.0 * i, 696, 416}),
                                        polish().modules()[i], i);
        // Controls are refreshed after every card exists, so their state matches the tools.
        polish().refreshControls();
        document->show();
    }

    QImage render(const QString &name, bool dark) {
        return kittest::renderWindow(window.get(), u("comparison"), name, dark);
    }

    std::vector<float> microphone;
    // The system's default microphone instead of `microphone`.
    bool useDefaultMicrophone = false;
    std::vector<PolishCall> polishes;
    std::vector<TranscriptionCall> transcriptions;
    std::vector<RecognitionCall> recognitions;
    // Path the file chooser answers with; left empty, choosing a file does nothing.
    QString chosenFile;
    int reloads = 0;
    bool lastReloadScrolledToBottom = false;
    std::unique_ptr<LXCCWindow> window;
    // Becomes null when the window deletes the document with its children.
    QPointer<LXCCFlippedView> document;
    std::unique_ptr<LXCCComparisonTools> tools;
};
