#pragma once

#include <QString>

// The outcome of one provider connection test; `errorText` says why it failed (it may be
// empty).
struct LXConnectionTestOutcome {
    bool succeeded = false;
    QString errorText;
};

// The blocking connection tests of the recognition and chat providers, run off the main
// thread with the values the user entered. The classic settings window is given one by
// whoever opens it; without one its test buttons stay disabled.
class LXProviderConnectionTests {
public:
    virtual ~LXProviderConnectionTests() = default;
    virtual LXConnectionTestOutcome testTranscribeConnection(const QString &provider, const QString &apiKey,
                                                             const QString &baseURL,
                                                             const QString &model) = 0;
    virtual LXConnectionTestOutcome testChatConnection(const QString &provider, const QString &apiKey,
                                                       const QString &baseURL, const QString &model) = 0;
};
