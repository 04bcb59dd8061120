/*
 * Waits on the main queue until a captured application is usable and frontmost, so that a paste
 * can go ahead. prepareForInsertionWithCompletion hops to the main queue. startPreparation accepts
 * one preparation per target, stores its completion and a deadline, and activates the application
 * if needed. Polling then runs through schedulePreparationCheckAfterDelay and runPreparationCheck.
 * completePreparationReady and invalidate each take the pending completion under mutex_ with
 * std::exchange, so whichever runs first answers and the other finds nothing. Both also remove the
 * activation observer.
 */
#include "insertion/LXTextInsertionTarget.h"

#include "insertion/LXPasteDiagnostics.h"

#include "platform/Log.h"
#include "platform/Queues.h"
#include "platform/Time.h"

#include <cmath>
#include <utility>

namespace {

// Example: a preparation begun at time t gives up at t + 0.9 s. Checks run every 25 ms and need
// two frontmost readings in a row, so an already frontmost target is ready after the immediate
// check plus one check 25 ms later.
constexpr double kPreparationWindowSeconds = 0.9;
constexpr double kCheckIntervalSeconds = 0.025;
constexpr quint64 kRequiredFrontmostChecks = 2;

} // namespace

std::shared_ptr<LXTextInsertionTarget> LXTextInsertionTarget::captureTargetForApplication(
    const std::optional<platform::RunningApplication> &application, platform::Workspace &workspace) {
    // A missing or already terminated application yields null, which the inserter rejects as
    // target-unavailable-before-paste.
    if (!application || workspace.isTerminated(application->processIdentifier))
        return nullptr;
    return std::make_shared<LXTextInsertionTarget>(*application, true, workspace);
}

LXTextInsertionTarget::LXTextInsertionTarget(const platform::RunningApplication &application, bool,
                                             platform::Workspace &workspace)
    : application_(application), workspace_(workspace) {}

// Destruction invalidates, so a pending preparation is answered false rather than left hanging.
LXTextInsertionTarget::~LXTextInsertionTarget() {
    invalidate();
}

// Usable means not invalidated, a positive PID, and a process that has not terminated.
bool LXTextInsertionTarget::isUsable() {
    std::lock_guard lock(mutex_);
    return !invalidated_ && application_.processIdentifier > 0 &&
           !workspace_.isTerminated(application_.processIdentifier);
}

bool LXTextInsertionTarget::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}

// Compares PIDs only; when no application is frontmost, the target counts as not frontmost.
bool LXTextInsertionTarget::isTargetFrontmost() {
    const auto front = workspace_.frontmostApplication();
    return front && front->processIdentifier == application_.processIdentifier;
}

bool LXTextInsertionTarget::requestApplicationActivation() {
    return workspace_.activate(application_);
}

void LXTextInsertionTarget::prepareForInsertionWithCompletion(PreparationCompletion completion) {
    // shared_from_this keeps the target alive until the queued start runs, so the target must be
    // owned by a shared_ptr.
    platform::MainQueue::run([self = shared_from_this(), completion = std::move(completion)]() mutable {
        self->startPreparation(std::move(completion));
    });
}

void LXTextInsertionTarget::startPreparation(PreparationCompletion completion) {
    bool refused = false;
    {
        std::lock_guard lock(mutex_);
        // A second preparation on the same target, or one after invalidation, is answered false at
        // once and does not disturb the first.
        if (invalidated_ || preparationStarted_) {
            refused = true;
        } else {
            preparationStarted_ = true;
            pendingPreparationCompletion_ = completion;
            preparationDeadline_ = platform::monotonicSeconds() + kPreparationWindowSeconds;
        }
    }
    if (refused) {
        if (completion)
            completion(false);
        return;
    }
    // The completion is now stored, so from here every outcome goes through
    // completePreparationReady.
    if (!isUsable()) {
        completePreparationReady(false);
        return;
    }
    // Already frontmost: skip activation and start counting at once.
    if (isTargetFrontmost()) {
        schedulePreparationCheckAfterDelay(0);
        return;
    }
    std::weak_ptr<LXTextInsertionTarget> weak = weak_from_this();
    const qint32 pid = application_.processIdentifier;
    // The observer asks for an immediate check when the target becomes active, in addition to
    // regular polling.
    const auto token =
        workspace_.addActivationObserver([weak, pid](const platform::RunningApplication &activated) {
            if (auto self = weak.lock(); self && activated.processIdentifier == pid)
                self->schedulePreparationCheckAfterDelay(0);
        });
    {
        std::unique_lock lock(mutex_);
        // If completion or invalidation ran while the observer was being added, nothing would
        // remove it later, so it is removed here and preparation stops.
        if (pendingPreparationCompletion_) {
            activationObserver_ = token;
        } else {
            lock.unlock();
            workspace_.removeActivationObserver(token);
            return;
        }
    }
    // The activation result is not checked; polling decides readiness.
    requestApplicationActivation();
    schedulePreparationCheckAfterDelay(kCheckIntervalSeconds);
}

void LXTextInsertionTarget::enqueuePreparationBlock(std::function<void()> block, double delaySeconds) {
    if (delaySeconds <= 0)
        platform::MainQueue::async(std::move(block));
    else
        platform::MainQueue::afterDelay(static_cast<int>(std::lround(delaySeconds * 1000)), std::move(block));
}

void LXTextInsertionTarget::schedulePreparationCheckAfterDelay(double delaySeconds) {
    {
        std::lock_guard lock(mutex_);
        // At most one check is queued at a time, so requests from the observer and the poll
        // collapse into one.
        if (!pendingPreparationCompletion_ || preparationCheckScheduled_ || invalidated_)
            return;
        preparationCheckScheduled_ = true;
    }
    std::weak_ptr<LXTextInsertionTarget> weak = weak_from_this();
    enqueuePreparationBlock(
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            {
                std::lock_guard lock(self->mutex_);
                // Cleared before the check runs so that the check can queue the next one.
                self->preparationCheckScheduled_ = false;
            }
            self->runPreparationCheck();
        },
        delaySeconds);
}

void LXTextInsertionTarget::runPreparationCheck() {
    {
        std::lock_guard lock(mutex_);
        if (!pendingPreparationCompletion_ || invalidated_)
            return;
    }
    // Past the deadline the answer is false even if the target has just come to the front.
    if (!isUsable() || platform::monotonicSeconds() >= preparationDeadline_) {
        completePreparationReady(false);
        return;
    }
    if (isTargetFrontmost()) {
        quint64 count = 0;
        {
            std::lock_guard lock(mutex_);
            count = ++consecutiveFrontmostChecks_;
        }
        if (count >= kRequiredFrontmostChecks) {
            completePreparationReady(true);
            return;
        }
    } else {
        // Any non-frontmost reading restarts the count, so the required readings must be
        // consecutive.
        std::lock_guard lock(mutex_);
        consecutiveFrontmostChecks_ = 0;
    }
    schedulePreparationCheckAfterDelay(kCheckIntervalSeconds);
}

void LXTextInsertionTarget::completePreparationReady(bool ready) {
    // Readiness is re-checked at answer time, so a target that fell back or terminated since the
    // last poll gets false.
    const bool answer = ready && isUsable() && isTargetFrontmost();
    PreparationCompletion completion;
    std::optional<platform::Workspace::ObserverToken> observer;
    {
        std::lock_guard lock(mutex_);
        completion = std::exchange(pendingPreparationCompletion_, nullptr);
        observer = std::exchange(activationObserver_, std::nullopt);
    }
    // An earlier completion or invalidation already answered; this call does nothing, not even
    // logging.
    if (!completion)
        return;
    if (observer)
        workspace_.removeActivationObserver(*observer);
    // Failures are logged and appended as a paste diagnostic with the frontmost application at
    // that moment; null names become empty strings.
    if (!answer) {
        const auto front = workspace_.frontmostApplication();
        const bool frontmost = front && front->processIdentifier == application_.processIdentifier;
        platform::log(QStringLiteral("Brindlecove paste preparation failed (pid=%1, frontmost=%2)")
                          .arg(application_.processIdentifier)
                          .arg(frontmost ? "YES" : "NO"));
        LXAppendPasteDiagnostic({
            {"diagnosticID", LXNewPasteDiagnosticIdentifier()},
            {"phase", QStringLiteral("target-preparation")},
            {"verdict", QStringLiteral("target-preparation-failed")},
            {"targetPID", application_.processIdentifier},
            {"targetBundleID",
             application_.bundleIdentifier.isNull() ? QString("") : application_.bundleIdentifier},
            {"targetApplication",
             application_.localizedName.isNull() ? QString("") : application_.localizedName},
            {"frontmostPID", front ? front->processIdentifier : 0},
            {"frontmostBundleID", front ? front->bundleIdentifier : QString("")},
            {"automaticRetry", false},
        });
    }
    completion(answer);
}

// Idempotent: only the first call clears all preparation state. It answers a pending preparation
// with false through MainQueue::run after the lock is released.
void LXTextInsertionTarget::invalidate() {
    PreparationCompletion completion;
    std::optional<platform::Workspace::ObserverToken> observer;
    {
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return;
        invalidated_ = true;
        completion = std::exchange(pendingPreparationCompletion_, nullptr);
        observer = std::exchange(activationObserver_, std::nullopt);
        preparationCheckScheduled_ = false;
        consecutiveFrontmostChecks_ = 0;
    }
    if (observer)
        workspace_.removeActivationObserver(*observer);
    if (completion)
        platform::MainQueue::run([completion = std::move(completion)] { completion(false); });
}
