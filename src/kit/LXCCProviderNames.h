#pragma once

#include "kit/LXCCProviderKind.h"

#include <QString>
#include <QStringList>

// The name of a provider as the Control Center shows it, for both kinds: "本地转写渠道 A/B"
// for the local engines, the user's name of a custom provider (else "自定义渠道"), the
// built-in names, else the argument as given; "—" for none.
QString LXCCProviderDisplayName(const QString &provider);

// The built-in titles the provider selects offer, in menu order.
QStringList LXCCTranscribeProviderTitles();
QStringList LXCCChatProviderTitles();
// Titles that stand for a provider of the kind without being offered (aliases, hidden local
// engines): a custom provider may not take them, since its name would never reach it.
QStringList LXCCProviderAliasTitles(LXCCProviderKind kind);

// The provider a select title stands for: a built-in title (compared exactly), else the
// first custom provider of the kind with that name, else "custom".
QString LXCCProviderKeyForDisplayName(const QString &title, LXCCProviderKind kind);
