#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

// The alert asking whether another device may reset this account's password. Return and
// Escape both answer "拒绝": handing the account over takes an explicit click on "允许重置".
std::unique_ptr<QMessageBox> LXMakeRecoveryApprovalAlert(const QString &deviceName);
// Whether the alert's answer was "允许重置".
bool LXRecoveryApprovalAlertApproved(const QMessageBox &alert);
