#pragma once

#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/account/LXCCAccountPageModel.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCScrollView.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>

class LXCCActionView;
class LXCCRoundedView;

// The result of the last account action, kept by whoever owns the page across rebuilds.
struct LXCCAccountMessage {
    QString text;
    bool isError = false;
};

// The 账号与会员 page: a sign-in card while nobody is signed in, else the current account,
// the membership status and the signed-in devices, with refresh, sign-out and device
// sign-out buttons. It keeps no state of its own: every build reads the account state afresh,
// and each action's result becomes the account message, after which the owner rebuilds the
// page. Main thread only.
class LXCCAccountPage : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The application's account actions; null when nobody answers them.
        std::function<LXControlCenterAccountActions *()> actions;
        // The Control Center's card and button factories; the caller adds the view.
        std::function<LXCCRoundedView *(const QRectF &frame)> card;
        std::function<LXCCActionView *(const QString &title, const QRectF &frame, bool primary)> button;
        std::function<LXCCAccountMessage()> message;
        std::function<void(const LXCCAccountMessage &message)> setMessage;
        // Brings the window in line with the account state (rebuilds this page when current).
        std::function<void()> refreshChrome;
        // Opens the separate sign-in window.
        std::function<void()> openSignIn;
    };

    explicit LXCCAccountPage(Environment environment, QObject *parent = nullptr);

    // Fills the page view (756 x 614, its title already on it) from the state.
    void buildInto(LXCCFlippedView *page, const QVariantMap &state);

    // The handlers of the page's buttons; the sender is the button pressed.
    void refresh(LXCCActionView *sender);
    void logout(LXCCActionView *sender);
    void revokeDevice(LXCCActionView *sender);

    // The parts of the last build, for the window's layout and for tests.
    LXCCScrollView *scrollView() const { return scrollView_; }
    LXCCFlippedView *document() const { return document_; }
    QList<LXCCActionView *> deviceButtons() const;

private:
    void buildSignedOut(LXCCFlippedView *document);
    void buildSignedIn(LXCCFlippedView *document, const LXCCAccountPageModel &model);
    LXCCActionView *addButton(QWidget *parent, const QString &title, const QRectF &frame, bool primary,
                              std::function<void(LXCCActionView *)> action);
    LXControlCenterAccountActions::Completion resultCompletion(const QString &successText);

    Environment environment_;
    QPointer<LXCCScrollView> scrollView_;
    QPointer<LXCCFlippedView> document_;
};
