// The application the user types into while the capsule shows: one text field that reports
// its text as "TEXT:<text>" and every mouse press it receives as "PRESS", on standard output.
// Usage: capsule_focus_target TITLE X Y WIDTH HEIGHT
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

class PressReporter : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            std::printf("PRESS\n");
            std::fflush(stdout);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    QWidget window;
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    auto *field = new QLineEdit(&window);
    QObject::connect(field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("TEXT:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    window.setGeometry(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    PressReporter reporter;
    app.installEventFilter(&reporter);
    field->setFocus();
    window.show();
    return app.exec();
}
