#include "PageFixture.h"

#include "controlcenter/history/LXCCHistoryListViews.h"
#include "controlcenter/history/LXCCHistoryRecordText.h"
#include "kit/LXCCInputView.h"

#include <QApplication>
#include <QUuid>

using namespace historytest;

namespace {

// A week of dictations: a few a day, one that failed in polishing with a retry waiting, one
// that heard nothing, one cancelled, long and short texts, several applications.
void addWeek(StoreScope &scope, LXRecoveryTaskStore &recovery, QString *failedIdentifier) {
    const char *texts[] = {
        "明天上午十点在三楼会议室讨论第三季度的预算安排，请大家提前准备好各自部门的数据。",
        "好的，收到。",
        "Please send me the revised draft of the proposal before Friday so I can review it over the weekend.",
        "把这段话整理成一封正式的邮件，语气礼貌一些，最后加上我的签名和联系方式。",
        "今天的天气很好，适合出去走走。",
    };
    const char *apps[] = {"Safari", "微信", "Visual Studio Code", "Thunderbird", "备忘录"};
    int serial = 0;
    for (int day = 0; day < 7; ++day) {
        for (int k = 0; k < 3; ++k) {
            const int i = serial++;
            LXHistoryRecordFields f =
                fields(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')),
                       now().addDays(-day).addSecs(-3600 * (k * 3 + 1) - 60 * i),
                       QString::fromUtf8(texts[i % 5]), QString::fromUtf8(texts[i % 5]));
            f.targetApp = QString::fromUtf8(apps[i % 5]);
            f.recordingSeconds = 3.2 + i % 4;
            f.transcribeSeconds = 0.8 + 0.1 * (i % 3);
            f.polishSeconds = 1.1 + 0.2 * (i % 2);
            f.totalSeconds = f.transcribeSeconds + f.polishSeconds;
            if (i == 1) {
                f.sessionIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
                f.finalText = QString();
                f.status = LXHistoryStatusFailed;
                f.errorMessage = QStringLiteral("润色服务连接超时，请检查网络后重试。");
                f.polishSeconds = 0;
                recovery.registerFailure(f.sessionIdentifier, LXRecoveryStagePolishFailed, f.rawTranscript,
                                         {}, QStringLiteral("润色服务连接超时"), false);
                *failedIdentifier = f.identifier;
            } else if (i == 4) {
                f.finalText = QString();
                f.rawTranscript = QString();
                f.status = LXHistoryStatusNoSpeech;
            } else if (i == 7) {
                f.finalText = QString();
                f.status = LXHistoryStatusCancelled;
            }
            scope.add(make(f));
        }
    }
}

} // namespace

// The page in its states, light and dark; with BRINDLECOVE_RENDER_DIR set the images are
// written there for a person to look at.
TEST_F(PageFixture, RendersEmptyWeekSearchAndFailedRecordLightAndDark) {
    build();
    for (bool dark : {false, true})
        EXPECT_FALSE(render(QStringLiteral("empty"), dark).isNull());
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("0 条记录"));

    QString failed;
    addWeek(*scope, *recovery, &failed);
    page->reloadHistoryPage();
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("21 条记录"));
    for (bool dark : {false, true})
        render(QStringLiteral("week"), dark);

    page->state().selectedIdentifier = failed;
    page->reloadHistoryPage();
    EXPECT_TRUE(model()->rowContent(itemOf(failed))->systemIssueRecord);
    for (bool dark : {false, true})
        render(QStringLiteral("failed-selected"), dark);
    // Wider, still stacked: the detail built for the narrow column stretches with it.
    resizeWindow(1200);
    for (bool dark : {false, true})
        render(QStringLiteral("failed-selected-stretched"), dark);
    resizeWindow(980);

    page->searchInput()->setText(QStringLiteral("safari"));
    for (bool dark : {false, true})
        render(QStringLiteral("search"), dark);

    page->searchInput()->setText(QString());
    page->state().selectedIdentifier = failed;
    resizeWindow(1404, 760);
    page->reloadHistoryPage();
    EXPECT_TRUE(page->detailUsesSideBySideLayout());
    for (bool dark : {false, true})
        render(QStringLiteral("wide-detail"), dark);
}

// A favourite's heart, the pointer's heart on another row, a folded day and the keyboard's
// border on the first header, at the smallest window and a large one.
TEST_F(PageFixture, RendersHeartsAFoldedDayAndTheKeyboardFocus) {
    build();
    QString failed;
    addWeek(*scope, *recovery, &failed);
    page->reloadHistoryPage();
    page->favoriteToggled(failed);
    page->sectionToggled(LXCCHistorySectionYesterday);
    QApplication::setActiveWindow(window.get());
    list()->setFocus(Qt::TabFocusReason);
    kittest::move(list()->viewport(), rowRect(QStringLiteral("r02")).center());
    ASSERT_TRUE(list()->showsFavorite(itemOf(QStringLiteral("r02"))));
    const struct {
        double width;
        double height;
        const char *name;
    } sizes[] = {{LXCCMinimumWindowWidth, LXCCMinimumWindowHeight, "marks"}, {1404, 760, "marks-large"}};
    for (const auto &size : sizes) {
        resizeWindow(size.width, size.height);
        for (bool dark : {false, true})
            EXPECT_FALSE(render(QString::fromLatin1(size.name), dark).isNull());
    }
}
