/*
 * Turns the loosely typed account state map into the page model. Every field is type-checked and
 * given a default, so a missing or wrongly typed value reads as signed out, not started, or an
 * empty string. The model also derives the device card's height and the document's height from the
 * device count. The file also provides two ready-made states, one signed out and one member
 * preview, and the argument test that picks the preview.
 */
#include "controlcenter/account/LXCCAccountPageModel.h"

#include "platform/Json.h"

#include <QMetaType>
#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace {

QString stringOr(const QVariant &value, const QString &fallback) {
    // Only a real string is accepted; a number or a missing value gives the fallback.
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

QString numberText(const QVariant &value) {
    const double number = value.toDouble();
    // Whole finite numbers under 1e15 print with no decimals, so 24000.0 shows as "24000" while
    // 1.5 stays "1.5". The bound keeps the qint64 cast in range.
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number);
}

// The service counts quota in seconds; a number is shown with that unit, as the speed test
// shows its times, and anything else as it came.
QString quotaAmountText(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return QStringLiteral("—");
    return platform::json::isNumber(value) ? numberText(value) + QStringLiteral(" s") : value.toString();
}

// The service names the quota keys with or without "_seconds"; the plain pair wins when the
// remaining quota is given in it at all.
std::optional<QString> quotaText(const QVariantMap &usage) {
    // Example: usage that has only remaining_quota_seconds 24000 and monthly_quota_seconds 90000
    // switches to the suffixed keys and gives "本期剩余额度 24000 s / 90000 s". A non-numeric plain
    // remaining_quota returns nothing, even when a suffixed value exists.
    QString remainingKey = QStringLiteral("remaining_quota");
    QString monthlyKey = QStringLiteral("monthly_quota");
    if (!usage.contains(remainingKey)) {
        remainingKey += QStringLiteral("_seconds");
        monthlyKey += QStringLiteral("_seconds");
    }
    const QVariant remaining = usage.value(remainingKey);
    if (!platform::json::isNumber(remaining))
        return std::nullopt;
    return QStringLiteral("本期剩余额度 %1 / %2")
        .arg(quotaAmountText(remaining), quotaAmountText(usage.value(monthlyKey)));
}

} // namespace

double LXCCAccountPageModel::devicesCardHeight() const {
    // 42 points per row plus 62 for the title area, with a floor of 128. One device gives 104,
    // which becomes 128; three give 188.
    return std::max(42.0 * devices.size() + 62, 128.0);
}

double LXCCAccountPageModel::documentHeight() const {
    // The device card starts at 300 and has a 24-point bottom margin; the document is never
    // shorter than 500.
    return std::max(300 + devicesCardHeight() + 24, 500.0);
}

LXCCAccountPageModel LXCCReadAccountPageModel(const QVariantMap &state) {
    LXCCAccountPageModel model;
    const QVariant loggedIn = state.value(QStringLiteral("loggedIn"));
    model.loggedIn = loggedIn.typeId() == QMetaType::Bool
                         ? loggedIn.toBool()
                         : platform::json::isNumber(loggedIn) && loggedIn.toDouble() != 0;
    model.email = stringOr(state.value(QStringLiteral("email")), QString());
    model.memberMode =
        stringOr(state.value(QStringLiteral("activeMode")), QString()) == QLatin1String("member");
    model.modeText = model.memberMode ? QStringLiteral("会员模式") : QStringLiteral("Free 模式");

    const QString status =
        stringOr(state.value(QStringLiteral("membershipStatus")), QStringLiteral("not_started"));
    model.statusIsActive = status == QLatin1String("active");
    model.statusText = model.statusIsActive                 ? QStringLiteral("会员有效")
                       : status == QLatin1String("expired") ? QStringLiteral("会员已过期")
                                                            : QStringLiteral("尚未开通会员");
    const QString expiry = stringOr(state.value(QStringLiteral("membershipExpiresAt")), QString());
    // The expiry text is shown exactly as it came, with no date parsing.
    model.validityText =
        expiry.isEmpty() ? QStringLiteral("会员资格由服务端确认") : QStringLiteral("有效期至 %1").arg(expiry);

    const QVariant usage = state.value(QStringLiteral("usage"));
    // Any other type of usage leaves the quota line out.
    if (usage.typeId() == QMetaType::QVariantMap)
        model.quotaText = quotaText(usage.toMap());

    const QVariant devices = state.value(QStringLiteral("devices"));
    if (devices.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : devices.toList()) {
            // A non-map entry becomes an empty map and is then dropped by the status check below.
            const QVariantMap record = entry.toMap();
            // Only devices whose status is active are listed.
            if (stringOr(record.value(QStringLiteral("status")), QString()) != QLatin1String("active"))
                continue;
            const QVariant current = record.value(QStringLiteral("current"));
            LXCCAccountDeviceRow row;
            // Only a true bool marks the current device; a number does not.
            row.current = current.typeId() == QMetaType::Bool && current.toBool();
            const QString name = stringOr(record.value(QStringLiteral("device_name")), QStringLiteral("Mac"));
            row.name = row.current ? QStringLiteral("%1 · 当前设备").arg(name) : name;
            // An empty identifier makes the device button do nothing when pressed.
            row.deviceIdentifier = stringOr(record.value(QStringLiteral("device_id")), QString());
            model.devices << row;
        }
    }
    return model;
}

// Read back through LXCCReadAccountPageModel, this gives the sign-in card: not logged in, Free
// mode, and a status that shows as not yet started.
QVariantMap LXCCSignedOutMembershipState() {
    return {{QStringLiteral("loggedIn"), false},
            {QStringLiteral("email"), QString()},
            {QStringLiteral("membershipStatus"), QStringLiteral("logged_out")},
            {QStringLiteral("membershipExpiresAt"), QString()},
            {QStringLiteral("activeMode"), QStringLiteral("free")},
            {QStringLiteral("devices"), QVariantList()}};
}

QVariantMap LXCCMemberPreviewState() {
    // The remaining quota is derived as 90000 − 66000 = 24000. The keys carry the suffix, so the
    // page shows 24000 s of 90000 s. The empty device list gives the "not fetched yet" line.
    const QVariantMap usage{{QStringLiteral("monthly_quota_seconds"), 90000.0},
                            {QStringLiteral("used_quota_seconds"), 66000.0},
                            {QStringLiteral("remaining_quota_seconds"), 90000.0 - 66000.0},
                            {QStringLiteral("reset_at"), QStringLiteral("2026-08-01T00:00:00+08:00")}};
    return {{QStringLiteral("loggedIn"), true},
            {QStringLiteral("email"), QStringLiteral("member@example.com")},
            {QStringLiteral("membershipStatus"), QStringLiteral("active")},
            {QStringLiteral("membershipExpiresAt"), QStringLiteral("2026-08-31T23:59:59Z")},
            {QStringLiteral("activeMode"), QStringLiteral("member")},
            {QStringLiteral("devices"), QVariantList()},
            {QStringLiteral("usage"), usage}};
}

bool LXCCIsMemberOverviewPreview(const QStringList &arguments) {
    // An argument must equal "overview-member" exactly; a prefix or other variant does not count.
    return arguments.contains(QStringLiteral("overview-member"));
}
