/*
 * Opens the metrics and personal dictionary windows on request. Each controller is made on its
 * first show and kept; every show reloads it from its source and brings it to the front. The
 * dictionary window and the refills use the standard settings store taken at construction. A
 * stored metrics record refreshes the metrics window only when it exists.
 */
#include "app/LXClassicWindowsPart.h"

#include "classic/LXClassicSettingsStore.h"
#include "classic/LXMetricsWindowController.h"
#include "classic/LXPersonalDictionaryWindowController.h"
#include "settings/LXSettingsKeys.h"

#include <QWidget>

namespace {

// Shows first, so that raise and activate act on a visible window.
void bringToFront(QWidget *window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

LXClassicWindowsPart::LXClassicWindowsPart() : store_(LXClassicSettingsStore::standard()) {}

LXClassicWindowsPart::~LXClassicWindowsPart() = default;

void LXClassicWindowsPart::showMetrics() {
    if (!metricsWindow_)
        metricsWindow_ = std::make_unique<LXMetricsWindowController>();
    // Reloaded on every show, including the first, right after the controller is made.
    metricsWindow_->reloadRecords();
    bringToFront(metricsWindow_->window());
}

void LXClassicWindowsPart::showPersonalDictionary() {
    if (!personalDictionaryWindow_)
        personalDictionaryWindow_ = std::make_unique<LXPersonalDictionaryWindowController>(store_);
    // The stored text replaces the window's text each time it is shown; an unset key gives an
    // empty text.
    personalDictionaryWindow_->setDictionaryText(store_->text(LXPersonalDictionaryKey, QStringLiteral("")));
    bringToFront(personalDictionaryWindow_->window());
}

// Does nothing before the metrics window was first opened.
void LXClassicWindowsPart::metricsRecordStored() {
    if (metricsWindow_)
        metricsWindow_->reloadRecords();
}
