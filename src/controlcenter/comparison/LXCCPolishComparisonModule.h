#pragma once

#include "kit/LXCCActionView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCResizableTextAreaView.h"

#include <QPointer>
#include <QString>

#include <memory>

// One polish module of the comparison: its choices, its last result and whether a request of
// it is outstanding. The state outlives page rebuilds; the views are those of the card built
// most recently for it.
struct LXCCPolishComparisonModule {
    QString identifier;
    QString provider;
    // Empty when none is chosen.
    QString model;
    // "preset:N" or "custom:<id>".
    QString styleIdentifier;
    QString outputText;
    QString statusText;
    double elapsedSeconds = 0;
    bool running = false;

    QPointer<LXCCTextLabel> statusLabel;
    QPointer<LXCCActionView> runButton;
    QPointer<LXCCResizableTextAreaView> outputView;
};

using LXCCPolishComparisonModulePointer = std::shared_ptr<LXCCPolishComparisonModule>;
