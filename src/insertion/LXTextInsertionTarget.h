#pragma once

#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The application one dictation result goes to. Right before the paste it is brought to
// the front and must stay there for two checks 25 ms apart, within 0.9 s. One target serves
// one insertion and is invalidated afterwards.
class LXTextInsertionTarget : public std::enable_shared_from_this<LXTextInsertionTarget> {
public:
    using PreparationCompletion = std::function<void(bool ready)>;

    // None when the application is absent or its process has ended.
    static std::shared_ptr<LXTextInsertionTarget>
    captureTargetForApplication(const std::optional<platform::RunningApplication> &application,
                                platform::Workspace &workspace = platform::Workspace::shared());

    // `captureFocusedElements` is accepted for callers that pass it and has no effect.
    LXTextInsertionTarget(const platform::RunningApplication &application, bool captureFocusedElements,
                          platform::Workspace &workspace = platform::Workspace::shared());
    ~LXTextInsertionTarget();
    LXTextInsertionTarget(const LXTextInsertionTarget &) = delete;
    LXTextInsertionTarget &operator=(const LXTextInsertionTarget &) = delete;

    qint32 processIdentifier() const { return application_.processIdentifier; }
    const platform::RunningApplication &application() const { return application_; }
    bool isUsable();
    bool isTargetFrontmost();
    bool requestApplicationActivation();
    // The completion runs exactly once, on the main thread: YES when the target is in
    // front and stayed there. A second preparation is answered NO at once.
    void prepareForInsertionWithCompletion(PreparationCompletion completion);
    // Ends the target's use; a pending preparation is answered NO. Idempotent, any thread.
    void invalidate();
    bool isInvalidated() const;

private:
    void startPreparation(PreparationCompletion completion);
    void enqueuePreparationBlock(std::function<void()> block, double delaySeconds);
    void schedulePreparationCheckAfterDelay(double delaySeconds);
    void runPreparationCheck();
    void completePreparationReady(bool ready);

    const platform::RunningApplication application_;
    platform::Workspace &workspace_;
    mutable std::mutex mutex_;
    bool invalidated_ = false;
    bool preparationStarted_ = false;
    bool preparationCheckScheduled_ = false;
    std::optional<platform::Workspace::ObserverToken> activationObserver_;
    PreparationCompletion pendingPreparationCompletion_;
    double preparationDeadline_ = 0;
    quint64 consecutiveFrontmostChecks_ = 0;
};
