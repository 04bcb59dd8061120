#include "platform/BuildInfo.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlecove"));
    QApplication::setApplicationVersion(platform::shortVersionString());
    QApplication::setDesktopFileName(platform::bundleIdentifier());
    // The launch sequence arrives with the application shell; until then the program
    // starts its event loop and ends cleanly.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
