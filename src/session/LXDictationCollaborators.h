#pragma once

#include "platform/Error.h"
#include "settings/LXModelsPageField.h"

#include <QString>

#include <functional>
#include <optional>

// The neighbours a dictation talks to that live above or beside the session library: the
// capsule window, the application shell, the local recognition engines and the account
// client. Each base class is also its own null implementation, so a headless controller (or
// one built before a neighbour exists) runs with the bases alone. Main thread only.

// The voice capsule's operations that a dictation uses.
class LXDictationCapsule {
public:
    using Action = std::function<void()>;
    virtual ~LXDictationCapsule() = default;

    virtual void showRecordingWithEntranceStyle(int /*style*/) {}
    virtual void setWaveLevel(double /*level*/) {}
    // "transcribing" or "polishing".
    virtual void showProcessing(const QString & /*stage*/) {}
    virtual void showSuccess() {}
    virtual void showCancelled() {}
    virtual void dismissTransient() {}
    virtual void showResult(const QString & /*text*/) {}
    virtual void showError(const QString & /*text*/) {}
    virtual void showActionMessage(const QString & /*message*/, const QString & /*buttonTitle*/,
                                   Action /*action*/) {}
    virtual bool hasPersistentAction() const { return false; }
    virtual void dismissPersistentAction() {}
    virtual void restoreRecordingAfterTransient() {}
    // Back from a countdown to the plain recording look.
    virtual void restoreRecordingPresentation() {}
    virtual void restoreProcessingAfterTransient() {}
    // The text the capsule would show for an error message (no-speech phrasings become
    // "未检测到语音", empty becomes "处理失败").
    virtual QString normalizedErrorMessage(const QString &text) const;
};

// What the application shell does for a dictation.
class LXDictationShell {
public:
    virtual ~LXDictationShell() = default;
    // The models page, with the control a refused start asks the user to set in view and
    // focused.
    virtual void showControlCenterModels(LXModelsPageField field) { (void)field; }
    virtual void registerEscapeHotKey() {}
    virtual void unregisterEscapeHotKey() {}
    virtual void applyStatusItemAppearance() {}
    virtual void presentAccessibilityGuide(bool /*force*/) {}
};

// Makes sure a local recognition engine serves before a dictation records for it. The
// completion runs on the main thread.
class LXDictationLocalEngines {
public:
    using Completion = std::function<void(bool ok, const std::optional<platform::Error> &error)>;
    virtual ~LXDictationLocalEngines() = default;
    virtual void ensureLocalAService(Completion completion);
    virtual void ensureLocalBHelper(Completion completion);
    // How engine A or B last served a request; empty until it has. Any thread.
    virtual QString lastRuntimeModeA() const { return {}; }
    virtual QString lastRuntimeModeB() const { return {}; }
};

// The account client in member mode: hosted transcription and polishing. The blocking
// calls run on work queues only.
class LXMembershipClient {
public:
    virtual ~LXMembershipClient() = default;
    // 0 free, 1 member.
    virtual int activeMode() const { return 0; }
    virtual void prepareTaskSession(const QString & /*pipelineIdentifier*/, const QString & /*kind*/) {}
    virtual QString transcribeAudio(const QString &audioPath, const QString &pipelineIdentifier,
                                    platform::Error *error);
    virtual QString polishTranscript(const QString &transcript, const QString &context,
                                     const QString &pipelineIdentifier, platform::Error *error);
    virtual void finishPipelineIdentifier(const QString & /*pipelineIdentifier*/) {}
};
