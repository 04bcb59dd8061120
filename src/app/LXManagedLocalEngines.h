#pragma once

#include "app/LXAppParts.h"
#include "ondevice/LXLocalEngineA.h"
#include "ondevice/LXLocalEngineB.h"
#include "ondevice/LXLocalProviderReconciliation.h"

// The two local engines of the running application: their helpers, the transcription
// transport of engine B and the reconciliation with the selected provider, reporting in
// the voice capsule.
class LXManagedLocalEngines : public LXLocalEngines {
public:
    explicit LXManagedLocalEngines(AppDelegate &delegate);

    void cleanupManagedLocalProcessesFromPreviousRun() override;
    void reconcileTranscriptionProvider(bool showingFeedback) override;
    void stopManagedServices() override;
    void ensureLocalAServiceWithCompletion(Completion completion) override;
    void ensureLocalBHelperWithCompletion(Completion completion) override;

private:
    LXLocalEngineA engineA_;
    LXLocalEngineB engineB_;
    LXLocalProviderReconciliation reconciliation_;
};
