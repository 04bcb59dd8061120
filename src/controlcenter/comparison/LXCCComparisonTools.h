#pragma once

#include "controlcenter/comparison/LXCCComparisonAudio.h"
#include "controlcenter/comparison/LXCCPolishComparisonTool.h"
#include "controlcenter/comparison/LXCCRecognitionComparisonTool.h"

// The two comparison test benches of the Control Center and the test audio they share, kept
// by the page that shows them for the life of the window; going away stops a recording and
// deletes the test audio, and any late result is dropped.
class LXCCComparisonTools {
public:
    struct Environment {
        LXCCComparisonOperations operations;
        // The microphone; the default one when empty.
        LXCCComparisonAudio::InputFactory makeAudioInput;
        std::function<void(bool scrollToBottom)> reloadPage;
        // The file dialog when empty.
        std::function<void(QWidget *window, std::function<void(const QString &path)> chosen)> chooseAudioFile;
    };

    explicit LXCCComparisonTools(Environment environment);

    LXCCComparisonAudio &audio() { return audio_; }
    LXCCPolishComparisonTool &polish() { return polish_; }
    LXCCRecognitionComparisonTool &recognition() { return recognition_; }
    // A recording, transcription or run is in progress: the page must not be rebuilt.
    bool busy() const { return polish_.busy() || recognition_.running(); }

private:
    // First in, last out: the tools go before the audio they refer to.
    LXCCComparisonAudio audio_;
    LXCCPolishComparisonTool polish_;
    LXCCRecognitionComparisonTool recognition_;
};
