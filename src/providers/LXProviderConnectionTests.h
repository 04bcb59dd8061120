#pragma once

#include <QString>

// The outcome of one provider connection test; `errorText` says why it failed (it may be
// empty).
struct LXConnectionTestOutcome {
    bool succeeded = false;
    QString errorText;
};

// The blocking connection tests of the recognition and chat providers, run off the main
// thread with the values the user entered. Windows are handed one, so their tests can be
// replaced; a window given none keeps its test buttons disabled.
class LXProviderConnectionTests {
public:
    virtual ~LXProviderConnectionTests() = default;
    virtual LXConnectionTestOutcome testTranscribeConnection(const QString &provider, const QString &apiKey,
                                                             const QString &baseURL,
                                                             const QString &model) = 0;
    virtual LXConnectionTestOutcome testChatConnection(const QString &provider, const QString &apiKey,
                                                       const QString &baseURL, const QString &model) = 0;
};

// The real tests (LXTestTranscribeConnection, LXTestChatConnection): the error's user
// message, or a text of its own for a failure that came without one.
class LXProviderConnectionTestClient : public LXProviderConnectionTests {
public:
    LXConnectionTestOutcome testTranscribeConnection(const QString &provider, const QString &apiKey,
                                                     const QString &baseURL, const QString &model) override;
    LXConnectionTestOutcome testChatConnection(const QString &provider, const QString &apiKey,
                                               const QString &baseURL, const QString &model) override;
};
