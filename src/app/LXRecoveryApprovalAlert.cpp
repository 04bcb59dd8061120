/*
 * Builds the password-reset approval alert with an accept button and a reject button, and reads
 * back whether the button that closed it was the accept one.
 */
#include "app/LXRecoveryApprovalAlert.h"

#include <QPushButton>

std::unique_ptr<QMessageBox> LXMakeRecoveryApprovalAlert(const QString &deviceName) {
    auto alert = std::make_unique<QMessageBox>();
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QStringLiteral("允许重置 Brindlecove 密码？"));
    alert->setInformativeText(
        QStringLiteral(
            "“%1”正在请求找回当前账号。只有这是你本人发起的操作时才允许。批准后，对方可以设置新密码；"
            "重置完成后，本设备会退出登录。")
            .arg(deviceName));
    alert->addButton(QStringLiteral("允许重置"), QMessageBox::AcceptRole);
    QPushButton *reject = alert->addButton(QStringLiteral("拒绝"), QMessageBox::RejectRole);
    alert->setDefaultButton(reject);
    alert->setEscapeButton(reject);
    return alert;
}

bool LXRecoveryApprovalAlertApproved(const QMessageBox &alert) {
    // An alert closed with no clicked button, or by any button whose role is not AcceptRole,
    // counts as a refusal.
    return alert.clickedButton() && alert.buttonRole(alert.clickedButton()) == QMessageBox::AcceptRole;
}
