/*
 * Declares the part that owns the metrics and personal dictionary windows. Both controllers are
 * null until their window is first shown, so the accessors return null before then. The settings
 * store is held by shared pointer.
 */
#pragma once

#include "app/LXAppParts.h"

#include <memory>

class LXClassicSettingsStore;
class LXMetricsWindowController;
class LXPersonalDictionaryWindowController;

// The classic windows of the running application, over the standard settings.
class LXClassicWindowsPart : public LXClassicWindows {
public:
    LXClassicWindowsPart();
    ~LXClassicWindowsPart() override;

    void showMetrics() override;
    void showPersonalDictionary() override;
    void metricsRecordStored() override;

    LXMetricsWindowController *metricsWindow() const { return metricsWindow_.get(); }
    LXPersonalDictionaryWindowController *personalDictionaryWindow() const {
        return personalDictionaryWindow_.get();
    }

private:
    std::shared_ptr<LXClassicSettingsStore> store_;
    std::unique_ptr<LXMetricsWindowController> metricsWindow_;
    std::unique_ptr<LXPersonalDictionaryWindowController> personalDictionaryWindow_;
};
