/*
 * Adapts the blocking functions LXTestTranscribeConnection and LXTestChatConnection to the
 * LXProviderConnectionTests interface. Both methods turn the returned bool and the filled-in error
 * into an outcome with a user-facing text through the shared outcome helper.
 */
#include "providers/LXProviderConnectionTests.h"

#include "providers/LXConnectionTests.h"

namespace {

LXConnectionTestOutcome outcome(bool passed, const platform::Error &error) {
    // On success the error text is null, whatever the error holds.
    if (passed)
        return {true, QString()};
    // An empty reply, for one: the service answered but said nothing to judge by.
    const QString text =
        error.message.isEmpty() ? QStringLiteral("连接失败：服务没有返回可用的结果。") : error.message;
    return {false, text};
}

} // namespace

LXConnectionTestOutcome LXProviderConnectionTestClient::testTranscribeConnection(const QString &provider,
                                                                                 const QString &apiKey,
                                                                                 const QString &baseURL,
                                                                                 const QString &model) {
    // A fresh error is passed to the test. Whatever message the test leaves in it is shown on
    // failure, and an empty message gets outcome's fallback text.
    platform::Error error;
    const bool passed = LXTestTranscribeConnection(provider, apiKey, baseURL, model, &error);
    return outcome(passed, error);
}

LXConnectionTestOutcome LXProviderConnectionTestClient::testChatConnection(const QString &provider,
                                                                           const QString &apiKey,
                                                                           const QString &baseURL,
                                                                           const QString &model) {
    platform::Error error;
    const bool passed = LXTestChatConnection(provider, apiKey, baseURL, model, &error);
    return outcome(passed, error);
}
