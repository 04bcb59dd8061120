#pragma once

#include <QString>

// The name of a provider as the Control Center shows it: the built-in name, "本地转写渠道 A/B"
// for the local engines, a user-defined provider's stored name ("自定义渠道" without one), else
// the canonical identifier itself; "—" for none.
QString LXCCProviderDisplayName(const QString &provider);
