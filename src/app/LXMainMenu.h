#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAction;

// The application's main menu. X11 has no global menu bar, so the items live as actions
// on every ordinary window of the program (attached when a window is first shown), with
// the same titles and with Control in place of Command. The editing actions go to the
// widget that has the keyboard focus, when it offers the operation.
class LXMainMenu : public QObject {
    Q_OBJECT
public:
    struct Submenu {
        QString title;
        // A separator is an action whose isSeparator() is true.
        QList<QAction *> actions;
    };

    LXMainMenu();
    ~LXMainMenu() override;

    QString title() const { return QStringLiteral("Brindlecove"); }
    const QList<Submenu> &submenus() const { return submenus_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Submenu> submenus_;
    QList<QAction *> itemActions_;
};

// Builds the menu and attaches it to the windows shown from now on, until the returned
// object is destroyed; keep it for as long as the application runs.
std::unique_ptr<LXMainMenu> LXInstallMainMenu();
