/*
 * Implements the LXLocalEngines interface by forwarding each call to one of the two owned engines
 * or to the reconciliation object, which works over both engines and reports its results and
 * errors in the delegate's voice capsule. The constructor also installs the local-engine
 * transcription.
 */
#include "app/LXManagedLocalEngines.h"

#include "app/AppDelegate.h"
#include "capsule/LXHUDWindow.h"
#include "ondevice/LXLocalBTranscription.h"
#include "ondevice/LXManagedLocalProcesses.h"

// reconciliation_ is declared after engineA_ and engineB_, so both engines exist before it takes
// references to them. The lambdas capture the delegate by reference, so the delegate must outlive
// this object.
LXManagedLocalEngines::LXManagedLocalEngines(AppDelegate &delegate)
    : reconciliation_(engineA_, engineB_,
                      {[&delegate](const QString &text) {
                           // The capsule is looked up on each report rather than stored, so a
                           // report that arrives while hud() is null is dropped.
                           if (LXHUDWindow *hud = delegate.hud())
                               hud->showResult(text);
                       },
                       [&delegate](const QString &text) {
                           if (LXHUDWindow *hud = delegate.hud())
                               hud->showError(text);
                       }}) {
    LXInstallLocalEngineTranscription();
}

void LXManagedLocalEngines::cleanupManagedLocalProcessesFromPreviousRun() {
    ::cleanupManagedLocalProcessesFromPreviousRun();
}

void LXManagedLocalEngines::reconcileTranscriptionProvider(bool showingFeedback) {
    reconciliation_.reconcileTranscriptionProviderShowingFeedback(showingFeedback);
}

void LXManagedLocalEngines::stopManagedServices() {
    engineA_.stopManagedLocalAService();
    engineB_.stopManagedLocalBHelper();
}

void LXManagedLocalEngines::ensureLocalAServiceWithCompletion(Completion completion) {
    engineA_.ensureLocalAServiceWithCompletion(std::move(completion));
}

void LXManagedLocalEngines::ensureLocalBHelperWithCompletion(Completion completion) {
    engineB_.ensureLocalBHelperWithCompletion(std::move(completion));
}
