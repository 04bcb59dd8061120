// The history store with 10,000 records: load, append and search, in milliseconds.
// Goals: load under 150 ms, append under 40 ms, search under 10 ms.

#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 10000;

LXHistoryRecord makeRecord(int index, const QDateTime &createdAt) {
    LXHistoryRecordFields fields;
    fields.identifier = QStringLiteral("R-%1").arg(index, 6, 10, QLatin1Char('0'));
    fields.sessionIdentifier = QStringLiteral("S-%1").arg(index, 6, 10, QLatin1Char('0'));
    fields.createdAt = createdAt;
    fields.rawTranscript =
        QStringLiteral("嗯那个我们明天下午三点开会讨论一下第%1季度的预算然后把结果发给大家").arg(index % 4);
    fields.finalText =
        QStringLiteral("我们明天下午三点开会，讨论第%1季度的预算，然后把结果发给大家。").arg(index % 4);
    fields.transcribeProvider = QStringLiteral("openai");
    fields.transcribeModel = QStringLiteral("gpt-4o-transcribe");
    fields.polishProvider = QStringLiteral("deepseek");
    fields.polishModel = QStringLiteral("deepseek-chat");
    fields.polishLevel = QStringLiteral("风格1 · 自然");
    fields.recordingSeconds = 6.5;
    fields.transcribeSeconds = 1.2;
    fields.polishSeconds = 0.8;
    fields.totalSeconds = 2.0;
    fields.insertionStatus = QStringLiteral("已插入");
    fields.status = QStringLiteral("完成");
    fields.targetApp = QStringLiteral("Editor");
    fields.audioMetrics = QVariantMap{{QStringLiteral("speechDetected"), true},
                                      {QStringLiteral("asrNetworkMs"), 812},
                                      {QStringLiteral("archiveFormat"), QStringLiteral("ogg_opus")}};
    return *LXHistoryRecord::make(fields);
}

// A history file of kRecords records with no retention limits, and a store on it.
struct Fixture {
    Fixture() {
        const QDateTime newest = QDateTime::currentDateTimeUtc();
        QJsonArray array;
        for (int i = 0; i < kRecords; ++i)
            array.append(LXHistoryRecordDictionary(makeRecord(i, newest.addSecs(-60 * i))));
        path = folder.path() + QStringLiteral("/history.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(
                       QJsonObject{{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("records"), array}})
                       .toJson());
        file.close();

        platform::Defaults &defaults = platform::Defaults::standard();
        defaults.set(LXHistoryConfigurableEntriesMigrationDefaultsKey, true);
        defaults.set(LXHistoryRetentionPresetsMigrationDefaultsKey, true);
        defaults.set(LXHistoryRetentionDaysDefaultsKey, 0);
        defaults.set(LXHistoryMaxEntriesDefaultsKey, 0);
        LXHistoryStore::Environment environment;
        environment.hasRecording = [](const QString &) { return false; };
        environment.deleteRecording = [](const QString &, platform::Error *) { return true; };
        store = std::make_unique<LXHistoryStore>(path, defaults, environment);
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<LXHistoryStore> store;
};

Fixture &fixture() {
    static Fixture shared;
    return shared;
}

void BM_HistoryLoad(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->reload());
    state.counters["records"] = double(f.store->records().size());
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

void BM_HistoryAppend(benchmark::State &state) {
    Fixture &f = fixture();
    int next = kRecords;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->appendRecord(makeRecord(next++, QDateTime::currentDateTimeUtc())));
    state.counters["records"] = double(f.store->records().size());
}
BENCHMARK(BM_HistoryAppend)->Unit(benchmark::kMillisecond);

void BM_HistorySearch(benchmark::State &state) {
    Fixture &f = fixture();
    qsizetype found = 0;
    for (auto _ : state)
        found = f.store->recordsMatchingQuery(QStringLiteral("第3季度")).size();
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_HistorySearch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Settings and files of the benchmark stay in a throwaway home.
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
