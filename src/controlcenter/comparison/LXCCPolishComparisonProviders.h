#pragma once

#include <QString>
#include <QStringList>

// The polishing providers and models a comparison module offers, read from the models
// page's catalogue and the stored settings afresh on every call.

// The provider new modules start with: the stored "chatProvider", else "aliyun-qwen".
QString LXCCPolishComparisonDefaultProvider();
// The provider select's titles: the built-in polishing providers, then the custom ones.
QStringList LXCCPolishComparisonProviderTitles();
// The provider a title of the select stands for ("custom" when none).
QString LXCCPolishComparisonProviderForTitle(const QString &title);
// The model select's options: the provider's built-in models, then the ones the user added.
QStringList LXCCPolishComparisonModelOptions(const QString &provider);
// The provider's stored polishing model, else its built-in default (empty for a custom one).
QString LXCCConfiguredChatModel(const QString &provider);
