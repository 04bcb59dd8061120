// The yardstick of the launch benchmark: a bare Qt program that opens one window
// ("window") or puts one icon in the tray ("tray"), and says so on standard error with
// the line the program ends its launch with.

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const bool tray = argc > 1 && std::strcmp(argv[1], "tray") == 0;
    QWidget window;
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGray);
    QSystemTrayIcon icon{QIcon(pixmap)};
    if (tray) {
        icon.show();
    } else {
        window.resize(640, 480);
        window.show();
    }
    QTimer::singleShot(0, [] { std::fprintf(stderr, "Brindlecove launch finished\n"); });
    return app.exec();
}
