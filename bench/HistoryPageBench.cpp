// The history page of each given build of the program with an empty history and with 10,000
// records: the time from exec to the page rendered with every stored record listed
// (`--render-control-center OUT history --with-history`, which waits for the store's load
// and ends once the picture is written), the median of RUNS renders of each, all taken in
// turns so that a change in the machine's load falls on every build and history alike.
// Goal: the 10,000 records within 5x the empty history.
//
//   historypage_bench [--runs RUNS] PROGRAM...
//
// The caller provides the display (bench/launch.sh starts Xvfb).

#include "BenchHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRecords = 10000;

// Milliseconds from exec to the end of a successful render; -1 for any other end.
qint64 render(const QString &program, const QProcessEnvironment &environment, const QString &picture) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("--render-control-center"), picture, QStringLiteral("history"),
                            QStringLiteral("--with-history")});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

qint64 median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList programs = QCoreApplication::arguments().mid(1);
    int runs = 5;
    if (programs.size() >= 2 && programs.first() == QStringLiteral("--runs")) {
        runs = std::max(1, programs.at(1).toInt());
        programs = programs.mid(2);
    }
    if (programs.isEmpty()) {
        std::fprintf(stderr, "usage: historypage_bench [--runs RUNS] PROGRAM...\n");
        return 2;
    }

    const int histories[] = {0, kRecords};
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    QList<QProcessEnvironment> environments;
    for (const int records : histories) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        environments << LXBenchProgramEnvironment(homes.back()->path(), records);
    }
    // times[program][history]
    QList<QList<QList<qint64>>> times(programs.size(), QList<QList<qint64>>(std::size(histories)));
    for (int run = 0; run < runs; ++run) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            for (qsizetype h = 0; h < qsizetype(std::size(histories)); ++h) {
                const qint64 ms = render(programs.at(p), environments.at(h),
                                         homes.at(size_t(h))->filePath(QStringLiteral("history.png")));
                if (ms < 0) {
                    std::fprintf(stderr, "%s did not render the history page\n", qPrintable(programs.at(p)));
                    return 1;
                }
                times[p][h] << ms;
            }
        }
    }
    std::printf(
        "history page, exec to rendered with every record listed, median of %d runs taken in turns:\n", runs);
    for (qsizetype p = 0; p < programs.size(); ++p) {
        const qint64 empty = median(times[p][0]), full = median(times[p][1]);
        std::printf("  %s\n    empty history %6lld ms, %d records %6lld ms (%.2fx the empty history)\n",
                    qPrintable(programs.at(p)), empty, kRecords, full, double(full) / double(empty));
    }
    return 0;
}
