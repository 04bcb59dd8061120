/*
 * Reports preview or render mode when any of four exact command-line switches appears among the
 * application's arguments.
 */
#include "controlcenter/overview/LXCCControlCenterPreview.h"

#include <QCoreApplication>
#include <QStringList>

bool LXCCIsControlCenterPreview() {
    static const QStringList switches = {
        QStringLiteral("--preview-control-center"), QStringLiteral("--preview-control-center-dark"),
        QStringLiteral("--render-control-center"), QStringLiteral("--render-control-center-dark")};
    // The arguments are read again on every call, and a switch matches only as a whole argument.
    const QStringList arguments = QCoreApplication::arguments();
    return std::any_of(switches.begin(), switches.end(),
                       [&](const QString &flag) { return arguments.contains(flag); });
}
