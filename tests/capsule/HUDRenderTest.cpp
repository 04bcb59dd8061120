#include "capsule/LXHUDProgressView.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "support/ManualScheduler.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Renders every presentation of the capsule. The padding beside the capsule must stay fully
// transparent and the capsule itself must be drawn. With BRINDLECOVE_RENDER_DIR set the images
// are also written there as PNG, for a person to look at.
TEST(CapsuleRender, EveryPresentationDrawsInsideThePaddingOnly) {
    testsupport::ManualScheduler clock;
    LXHUDWindow hud(clock);
    const struct {
        const char *name;
        std::function<void()> show;
    } states[] = {
        {"recording",
         [&] {
             hud.showRecording();
             hud.setWaveLevel(0.7);
         }},
        {"processing-start",
         [&] {
             hud.showProcessing(QStringLiteral("transcribing"));
             clock.advance(0.1);
         }},
        {"processing-half", [&] { clock.advance(0.35); }},
        {"message", [&] { hud.showResult(QStringLiteral("已切换润色风格：正式")); }},
        {"message-wide",
         [&] {
             hud.showResult(
                 QStringLiteral("云端实时转写连接中断，已改用录音文件重新转写，请稍候片刻再试一次吧"));
         }},
        {"message-lines", [&] { hud.showError(QStringLiteral("✕ 失败：请求超时\n请检查网络连接后重试")); }},
        {"no-speech", [&] { hud.showError(QStringLiteral("No speech detected.")); }},
        {"action",
         [&] {
             hud.showActionMessage(QStringLiteral("粘贴失败，结果已保留"), QStringLiteral("复制"), [] {});
         }},
        {"action-one-line",
         [&] { hud.showActionMessage(QStringLiteral("转写失败"), QStringLiteral("重试"), [] {}); }},
    };
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        state.show();
        const QImage image = hud.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (!folder.isEmpty())
            image.save(
                QDir(folder).filePath(QStringLiteral("capsule-%1.png").arg(QLatin1String(state.name))));
        for (int y = 0; y < image.height(); ++y) {
            EXPECT_EQ(qAlpha(image.pixel(0, y)), 0);
            EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, y)), 0);
        }
        EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 200);
    }
}

} // namespace
