#include "app/LXMainMenu.h"

#include "app/LXUserWindows.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QWidget>

namespace {

// The first responder's operation: a slot of the focused widget, such as the text fields'
// undo() or paste(). Nothing happens when the focused widget has no such slot.
void sendToFocusedWidget(const char *slot) {
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    const QByteArray signature = QByteArray(slot) + "()";
    if (focused->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(focused, slot);
}

QAction *menuItem(QObject *owner, const QString &title, const QKeySequence &keys) {
    auto *action = new QAction(title, owner);
    action->setShortcut(keys);
    return action;
}

QAction *editItem(QObject *owner, const QString &title, const QKeySequence &keys, const char *slot) {
    QAction *action = menuItem(owner, title, keys);
    QObject::connect(action, &QAction::triggered, action, [slot] { sendToFocusedWidget(slot); });
    return action;
}

} // namespace

LXMainMenu::LXMainMenu() {
    QAction *quit = menuItem(this, QStringLiteral("退出 Brindlecove"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    auto *separator = new QAction(this);
    separator->setSeparator(true);
    const QList<QAction *> edit{
        editItem(this, QStringLiteral("撤销"), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo"),
        editItem(this, QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo"),
        separator,
        editItem(this, QStringLiteral("剪切"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut"),
        editItem(this, QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy"),
        editItem(this, QStringLiteral("粘贴"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste"),
        editItem(this, QStringLiteral("全选"), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll"),
    };
    submenus_ = {{QStringLiteral("Brindlecove"), {quit}}, {QStringLiteral("编辑"), edit}};
    for (const Submenu &submenu : std::as_const(submenus_))
        itemActions_ += submenu.actions;
    qApp->installEventFilter(this);
}

LXMainMenu::~LXMainMenu() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool LXMainMenu::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        // A menu shows the actions it holds as its entries, and a popup, tooltip or tool
        // window (the capsule) is never the window a user works in.
        if (LXIsUserWindow(*window) && !window->actions().contains(itemActions_.constFirst()))
            window->addActions(itemActions_);
    }
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<LXMainMenu> LXInstallMainMenu() {
    return std::make_unique<LXMainMenu>();
}
