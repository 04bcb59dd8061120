// A paste target for the X11 integration test: one text field that reports every change of
// its text on standard output as "TEXT:<text>", a view of the field independent of AT-SPI.
// Usage: insertion_qt_text_target TITLE [password]
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("insertion-target"));
    auto *field = new QLineEdit(&window);
    field->setAccessibleName(QStringLiteral("target-field"));
    if (argc > 2 && QByteArray(argv[2]) == "password")
        field->setEchoMode(QLineEdit::Password);
    QObject::connect(field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("TEXT:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(400, 80);
    field->setFocus();
    window.show();
    return app.exec();
}
