#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One device the account page lists.
struct LXCCAccountDeviceRow {
    QString name;
    bool current = false;
    QString deviceIdentifier;
};

// What the account page shows, read from the account state with its fallbacks.
struct LXCCAccountPageModel {
    bool loggedIn = false;
    QString email;
    bool memberMode = false;
    QString modeText;
    QString statusText;
    bool statusIsActive = false;
    QString validityText;
    std::optional<QString> quotaText;
    // Only the devices whose status is "active", in the service's order.
    QList<LXCCAccountDeviceRow> devices;

    double devicesCardHeight() const;
    // The signed-in document: at least 500 points, else the devices card and 24 below it.
    double documentHeight() const;
};

LXCCAccountPageModel LXCCReadAccountPageModel(const QVariantMap &state);

// The state of nobody signed in, for a Control Center without an account client.
QVariantMap LXCCSignedOutMembershipState();
// The fixed member account the "overview-member" preview shows.
QVariantMap LXCCMemberPreviewState();
bool LXCCIsMemberOverviewPreview(const QStringList &arguments);
