/*
 * A table test of which failures recovery treats as transient and which cause message goes with
 * each, in the transcription stage and the polish stage. The transfer domain's codes for timeout,
 * lost or missing connection, failed host lookup and failed secure connection count by themselves,
 * while its other codes do not. A status from 500 to 599 counts in any domain, and elsewhere the
 * description's words decide. The message names a timeout, a network break, or a generic pause,
 * depending on the failure.
 */
#include "platform/Http.h"
#include "providers/LXProviderErrors.h"
#include "session/LXRecoveryFailure.h"

#include <gtest/gtest.h>

namespace {

TEST(RecoveryFailure, TransientFailuresAndTheirCauseMessages) {
    const QString transfer = platform::http::transportErrorDomain();
    const QString service = LXBrindlecoveErrorDomain();
    struct Case {
        const char *name;
        platform::Error error;
        bool transient;
        QString causeWhileTranscribing;
        QString causeWhilePolishing;
    };
    // Code 599 in an unknown domain counts as transient and code 600 does not, so the server-error
    // range is 500 to 599. Code 504 with "Timeout" yields the timeout message, while 502 with a
    // connection word yields the network message.
    const Case cases[] = {
        {"transfer timed out", platform::Error(transfer, -1001, "请求超时"), true, "转写服务超时",
         "润色服务超时"},
        {"connection lost", platform::Error(transfer, -1005, "连接已断开"), true, "转写时网络中断",
         "润色时网络中断"},
        {"not connected", platform::Error(transfer, -1009, "x"), true, "转写时网络中断", "润色时网络中断"},
        {"host lookup failed", platform::Error(transfer, -1006, "x"), true, "转写时网络中断",
         "润色时网络中断"},
        {"secure connection failed", platform::Error(transfer, -1200, "x"), true, "转写时网络中断",
         "润色时网络中断"},
        // A transfer failure that cannot pass by itself: the URL is wrong.
        {"unsupported URL", platform::Error(transfer, -1002, "地址无效"), false, "", ""},
        {"cancelled transfer", platform::Error(transfer, -999, "已取消"), false, "", ""},
        {"server error", platform::Error(service, 503, "服务不可用"), true, "转写暂时中断", "润色暂时中断"},
        {"server error in any domain", platform::Error("elsewhere", 599, "x"), true, "转写暂时中断",
         "润色暂时中断"},
        {"server error that timed out", platform::Error(service, 504, "Gateway Timeout"), true,
         "转写服务超时", "润色服务超时"},
        // Only the transfer domain's codes count by themselves; elsewhere the words decide.
        {"timeout code outside the transfer domain", platform::Error(service, -1001, "等待结果过久"), false,
         "", ""},
        {"connection word in a server error", platform::Error(service, 502, "上游连接被重置"), true,
         "转写时网络中断", "润色时网络中断"},
        // English "network" makes a failure transient, but only the Chinese words name the cause.
        {"marker: network, any letter case", platform::Error(service, 1, "Network unreachable"), true,
         "转写暂时中断", "润色暂时中断"},
        {"marker: socket", platform::Error(service, 1, "socket closed"), true, "转写时网络中断",
         "润色时网络中断"},
        {"marker: temporarily", platform::Error(service, 1, "Temporarily unavailable"), true, "转写暂时中断",
         "润色暂时中断"},
        {"marker: http 5", platform::Error(service, 1, "HTTP 500 from upstream"), true, "转写暂时中断",
         "润色暂时中断"},
        {"marker: 断网", platform::Error(service, 1, "设备已断网"), true, "转写暂时中断", "润色暂时中断"},
        {"missing key", platform::Error(service, 401, "请先填写 API Key。"), false, "", ""},
        {"rate limited", platform::Error(service, 429, "Too Many Requests"), false, "", ""},
        {"bad request", platform::Error(service, 400, "音频格式不支持"), false, "", ""},
        {"code 600 is no server error", platform::Error(service, 600, "x"), false, "", ""},
        {"empty description", platform::Error(service, 1, ""), false, "", ""},
    };
    for (const Case &c : cases) {
        // Every expectation in this pass is tagged with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXRecoveryErrorIsTransient(c.error), c.transient);
        // Cause messages are compared only for transient cases. The empty strings in the other
        // rows are never read.
        if (c.transient) {
            EXPECT_EQ(LXRecoveryCauseMessage(c.error, LXRecoveryStageTranscriptionFailed),
                      c.causeWhileTranscribing);
            EXPECT_EQ(LXRecoveryCauseMessage(c.error, LXRecoveryStagePolishFailed), c.causeWhilePolishing);
        }
    }
    // No error at all is not transient.
    EXPECT_FALSE(LXRecoveryErrorIsTransient(std::nullopt));
}

} // namespace
