#pragma once

#include <QString>
#include <QStringList>

// The Control Center's page identifiers. Every registered page view carries its identifier as
// its object name.
inline const QString LXCCPageOverview = QStringLiteral("overview");
inline const QString LXCCPageHistory = QStringLiteral("history");
inline const QString LXCCPageModels = QStringLiteral("models");
inline const QString LXCCPagePolishStyles = QStringLiteral("polish-styles");
inline const QString LXCCPageDictionary = QStringLiteral("dictionary");
inline const QString LXCCPageFeatures = QStringLiteral("features");
inline const QString LXCCPageSpeedtest = QStringLiteral("speedtest");
inline const QString LXCCPageAccount = QStringLiteral("account");
// A sidebar item that opens the developer's link and is never a page.
inline const QString LXCCPageDeveloper = QStringLiteral("developer");
// Accepted only by the snapshot modes: the polish styles page with the new-style editor open.
inline const QString LXCCPagePolishStyleEditor = QStringLiteral("polish-style-editor");

// The eight pages in the order they are built.
QStringList LXCCPageIdentifiers();

// The page that a request for `requested` shows: "shortcuts" and "accessibility" are the
// settings page, the models page gives way to the overview in member mode, and anything not
// registered (a null identifier included) is the overview.
QString LXCCNavigationTarget(const QString &requested, bool memberMode, const QStringList &registered);

// The pages rebuilt from scratch every time they are shown.
bool LXCCIsDynamicPage(const QString &identifier);

// Whether a return to the application refreshes the page on screen: only while the window is
// visible, once the guard moment lies strictly in the past, for the overview, settings and
// account pages, and never on the settings page while it is busy (recording a shortcut or
// running a comparison).
bool LXCCActivationRefreshes(bool windowVisible, double now, double suppressUntil, const QString &current,
                             bool settingsPageBusy);
