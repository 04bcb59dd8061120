// The history store with 10,000 records of the program's own shape: load, append (until the
// file is written, and until the call returns, which is what the dictation that ends waits
// for) and search, in milliseconds, and the heap a loaded record holds.
// Goals: load under 150 ms, append under 40 ms, search under 10 ms.

#include "BenchHistory.h"
#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Runtime.h"
#include "platform/SecretRedaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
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
        path = folder.path() + QStringLiteral("/history.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(LXBenchHistoryFile(kRecords));
        file.close();

        platform::Defaults &defaults = platform::Defaults::standard();
        defaults.set(LXHistoryConfigurableEntriesMigrationDefaultsKey, true);
        defaults.set(LXHistoryRetentionPresetsMigrationDefaultsKey, true);
        defaults.set(LXHistoryRetentionDaysDefaultsKey, 0);
        defaults.set(LXHistoryMaxEntriesDefaultsKey, 0);
        store = makeStore();
    }

    std::unique_ptr<LXHistoryStore> makeStore() const {
        LXHistoryStore::Environment environment;
        environment.hasRecording = [](const QString &) { return false; };
        environment.deleteRecording = [](const QString &, platform::Error *) { return true; };
        return std::make_unique<LXHistoryStore>(path, platform::Defaults::standard(), environment);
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

// The same load once the process holds a dozen keys (providers, purposes, the account's
// tokens): every text of every record is looked through for each of them.
void BM_HistoryLoadWithKeysHeld(benchmark::State &state) {
    Fixture &f = fixture();
    for (int i = 0; i < 12; ++i)
        platform::rememberSecret(QStringLiteral("bench-%1-7fQ2mZ9xLp4TaW3e").arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->reload());
    platform::forgetSecretsForTesting();
}
BENCHMARK(BM_HistoryLoadWithKeysHeld)->Unit(benchmark::kMillisecond);

void BM_HistoryAppend(benchmark::State &state) {
    Fixture &f = fixture();
    int next = kRecords;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->appendRecord(makeRecord(next++, QDateTime::currentDateTimeUtc())));
    state.counters["records"] = double(f.store->records().size());
}
BENCHMARK(BM_HistoryAppend)->Unit(benchmark::kMillisecond);

// The caller's part of an append; the write that follows is left out of the time.
void BM_HistoryAppendInBackground(benchmark::State &state) {
    Fixture &f = fixture();
    int next = 2 * kRecords;
    for (auto _ : state) {
        f.store->appendRecordInBackground(makeRecord(next++, QDateTime::currentDateTimeUtc()));
        state.PauseTiming();
        f.store->waitForWrites();
        state.ResumeTiming();
    }
    state.counters["records"] = double(f.store->records().size());
}
BENCHMARK(BM_HistoryAppendInBackground)->Unit(benchmark::kMillisecond);

void BM_HistorySearch(benchmark::State &state) {
    Fixture &f = fixture();
    qsizetype found = 0;
    for (auto _ : state)
        found = f.store->recordsMatchingQuery(QStringLiteral("第3季度")).size();
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_HistorySearch)->Unit(benchmark::kMillisecond);

// The heap a loaded store holds for each record, after the parse's temporaries are freed.
void BM_HistoryMemoryPerRecord(benchmark::State &state) {
    Fixture &f = fixture();
    double bytesPerRecord = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        std::unique_ptr<LXHistoryStore> store = f.makeStore();
        bytesPerRecord = double(mallinfo2().uordblks - before) / double(store->records().size());
    }
    state.counters["bytesPerRecord"] = bytesPerRecord;
}
BENCHMARK(BM_HistoryMemoryPerRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    // Settings and files of the benchmark stay in a throwaway home.
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // The program's allocator settings and the history queue.
    platform::Runtime runtime;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
