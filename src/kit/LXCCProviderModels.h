#pragma once

#include "kit/LXCCProviderKind.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// What the Control Center knows of each provider's models and addresses. Recognition
// providers are canonicalised, polishing providers only lower-cased.

// The model a provider starts with; empty for custom providers.
QString LXCCProviderDefaultModel(const QString &provider, LXCCProviderKind kind);
// The built-in models of a provider, in menu order; empty for custom providers.
QStringList LXCCTranscribeModelOptions(const QString &provider);
QStringList LXCCChatModelOptions(const QString &provider);
// The built-in address of a provider for the kind; empty where it has none.
QString LXCCProviderBaseURL(const QString &provider, LXCCProviderKind kind);
// False only for the on-device recognizer and the two local engines.
bool LXCCTranscribeProviderNeedsAPIKey(const QString &provider);

// A custom model list cleaned: texts only, trimmed, 1 to 200 UTF-16 units, no menu label,
// none equal ignoring case to a built-in model or to an earlier entry (the first form wins).
QStringList LXCCSanitizedModels(const QVariantList &models, const QStringList &builtInModels);
QStringList LXCCSanitizedModels(const QStringList &models, const QStringList &builtInModels);
// Whether the name, trimmed and lower-cased, is not empty and so is one of the models.
bool LXCCModelsContainName(const QStringList &models, const QString &name);
// The provider's stored "customModels", cleaned against its built-in models.
QStringList LXCCStoredCustomModels(LXCCProviderKind kind, const QString &provider,
                                   const QStringList &builtInModels);
void LXCCSaveCustomModels(LXCCProviderKind kind, const QString &provider, const QStringList &models,
                          const QStringList &builtInModels);
