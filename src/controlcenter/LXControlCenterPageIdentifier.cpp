/*
 * Lists the page identifiers and decides where navigation goes, which pages are rebuilt on each
 * show and when returning to the application refreshes the current page.
 */
#include "controlcenter/LXControlCenterPageIdentifier.h"

QStringList LXCCPageIdentifiers() {
    return {LXCCPageOverview,   LXCCPageHistory,  LXCCPageModels,    LXCCPagePolishStyles,
            LXCCPageDictionary, LXCCPageFeatures, LXCCPageSpeedtest, LXCCPageAccount};
}

// The aliases are resolved first so their target is still checked: "shortcuts" becomes features;
// "models" in member mode becomes overview; anything empty or unregistered becomes overview.
QString LXCCNavigationTarget(const QString &requested, bool memberMode, const QStringList &registered) {
    QString page = requested;
    if (page == QLatin1String("shortcuts") || page == QLatin1String("accessibility"))
        page = LXCCPageFeatures;
    if (page == LXCCPageModels && memberMode)
        page = LXCCPageOverview;
    if (page.isEmpty() || !registered.contains(page))
        page = LXCCPageOverview;
    return page;
}

bool LXCCIsDynamicPage(const QString &identifier) {
    return identifier == LXCCPageOverview || identifier == LXCCPagePolishStyles ||
           identifier == LXCCPageFeatures || identifier == LXCCPageAccount;
}

bool LXCCActivationRefreshes(bool windowVisible, double now, double suppressUntil, const QString &current,
                             bool settingsPageBusy) {
    // The strict comparison also refuses a refresh when either time is NaN, since every comparison
    // with NaN is false.
    if (!windowVisible || !(suppressUntil < now))
        return false;
    const QString page = current.isEmpty() ? LXCCPageOverview : current;
    if (page == LXCCPageFeatures && settingsPageBusy)
        return false;
    return page == LXCCPageOverview || page == LXCCPageFeatures || page == LXCCPageAccount;
}
