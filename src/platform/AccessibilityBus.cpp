#include "platform/AccessibilityBus.h"

#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kIsEnabled = QStringLiteral("IsEnabled");
// The launcher answers at once; a hung session bus must not hold the program up.
constexpr int kCallTimeoutMs = 2000;

class SessionAccessibilityBus final : public AccessibilityBus {
public:
    bool isEnabled() override {
        if (!sessionBusConfigured())
            return false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
            return false;
        QDBusMessage get =
            QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
        get << kStatus << kIsEnabled;
        get.setAutoStartService(false);
        const QDBusMessage reply = bus.call(get, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    }

    bool enable(QString *problem) override {
        const QString noBus = QStringLiteral("没有可用的桌面会话总线：请在图形桌面会话中运行 Brindlecove。");
        if (!sessionBusConfigured())
            return fail(problem, noBus);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return fail(problem, noBus);
        QDBusMessage set =
            QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Set"));
        set << kStatus << kIsEnabled << QVariant::fromValue(QDBusVariant(true));
        const QDBusMessage reply = bus.call(set, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || !isEnabled())
            return fail(
                problem,
                QStringLiteral(
                    "无法开启辅助功能总线：请安装 at-spi2-core，或在桌面设置的辅助功能中开启辅助技术。"));
        return true;
    }

private:
    static bool fail(QString *problem, const QString &line) {
        if (problem)
            *problem = line;
        return false;
    }
};

} // namespace

AccessibilityBus &AccessibilityBus::shared() {
    static SessionAccessibilityBus bus;
    return bus;
}

} // namespace platform
