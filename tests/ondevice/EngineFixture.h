/*
 * Gives each on-device engine test a clean environment and a way to see how the engine launched
 * its helper. SetUp clears the variables in kVariables and points the installed data directory at
 * a folder under the test home. It also sets FAKE_ENGINE_RECORD, so a launched helper writes its
 * arguments, environment and working folder to recordPath. helperRecord waits for that file and
 * parses it into a HelperRecord. Outcome catches the completion of an engine's start and waits for
 * it. TearDown clears the variables again and resets the data directory.
 */
#pragma once

#include "platform/Error.h"
#include "platform/Paths.h"
#include "support/EventLoop.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

// What a fake helper wrote about itself: its arguments (the program first), its
// environment and its working folder.
struct HelperRecord {
    QStringList arguments;
    QStringList environment;
    QString folder;

    // Returns the text after the first entry of the form "NAME=". Matching on the name plus '='
    // keeps a longer name such as "LX_ENGINE_A_MODEL_X" from matching "LX_ENGINE_A_MODEL". An
    // absent variable and an empty value both give an empty string.
    QString variable(const QString &name) const {
        for (const QString &entry : environment)
            if (entry.startsWith(name + QLatin1Char('=')))
                return entry.mid(name.size() + 1);
        return {};
    }
};

// Where a completion of an engine's start lands.
struct Outcome {
    bool done = false;
    bool ok = false;
    platform::Error error;

    // The lambda captures this, so the Outcome must outlive every call of it; each call overwrites
    // done, ok and error.
    auto completion() {
        return [this](bool success, const platform::Error &failure) {
            done = true;
            ok = success;
            error = failure;
        };
    }
    bool wait() {
        // Returns whether done turned true before runUntil gave up at its limit of 60000.
        return runUntil([this] { return done; }, 60000);
    }
};

// Every test of a local engine gets the stand-in helper, a data folder of its own and no
// engine variables left over from another test.
class EngineFixture : public testing::Test {
protected:
    // These are cleared before and after every test, so a value one test sets with qputenv, such
    // as FAKE_ENGINE_MODE or LD_LIBRARY_PATH, never reaches the next test's helper.
    static inline const char *kVariables[] = {"BRINDLECOVE_LOCAL_B_MODEL",
                                              "BRINDLECOVE_LOCAL_B_VAD_MODEL",
                                              "BRINDLECOVE_LOCAL_B_SERVER",
                                              "BRINDLECOVE_LOCAL_B_CLI",
                                              "BRINDLECOVE_LOCAL_B_PORT",
                                              "FAKE_ENGINE_MODE",
                                              "FAKE_ENGINE_TEXT",
                                              "FAKE_ENGINE_RECORD",
                                              "LX_ENGINE_A_THREADS",
                                              "LX_ENGINE_A_HOST",
                                              "LD_LIBRARY_PATH",
                                              "FAKE_ENGINE_LAUNCHES",
                                              "FAKE_ENGINE_INFERENCE_STATUS"};

    void SetUp() override {
        for (const char *name : kVariables)
            qunsetenv(name);
        dataFolder = QDir(testsupport::homeDirectory()).filePath("share/brindlecove");
        QDir().mkpath(dataFolder);
        platform::setInstalledDataDirectoryForTesting(dataFolder);
        recordPath = QDir(testsupport::homeDirectory()).filePath("helper-record.txt");
        // This has to follow the clearing loop, because FAKE_ENGINE_RECORD is itself in
        // kVariables.
        qputenv("FAKE_ENGINE_RECORD", recordPath.toLocal8Bit());
    }
    void TearDown() override {
        for (const char *name : kVariables)
            qunsetenv(name);
        platform::setInstalledDataDirectoryForTesting({});
    }

    static QString helperProgram() {
        // canonicalFilePath gives an empty string when the built helper is missing; the copy in
        // installHelper then fails its EXPECT.
        return QFileInfo(QStringLiteral(FAKE_ENGINE_HELPER)).canonicalFilePath();
    }

    // A copy of the helper at `path` (an executable of its own, as an installed engine's).
    static QString installHelper(const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(helperProgram(), path));
        return path;
    }
    static QString writeFile(const QString &path, const QByteArray &data = "model") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Returns nullopt when the record never becomes complete within runUntil's default limit, or
    // when it can't be reopened.
    std::optional<HelperRecord> helperRecord() const {
        const auto complete = [this] {
            QFile file(recordPath);
            // The helper writes "--folder--" and the absolute working folder last. Seeing them
            // twice, 20 ms apart, means the whole record is written.
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("--folder--\n/");
        };
        // The helper writes its record as it starts; wait until the whole record is there.
        if (!runUntil([&] { return complete() && (QThread::msleep(20), complete()); }))
            return std::nullopt;
        QFile file(recordPath);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        HelperRecord record;
        // Lines before "--environment--" become arguments and lines after it become environment.
        // "--folder--" takes the next line as folder and sets into to null, so nothing after it is
        // collected. Empty lines are skipped. For example
        // "prog\n--environment--\nA=1\n--folder--\n/x\n" gives arguments {prog}, environment {A=1}
        // and folder "/x".
        QStringList *into = &record.arguments;
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i] == "--environment--")
                into = &record.environment;
            else if (lines[i] == "--folder--")
                record.folder = lines.value(i + 1), into = nullptr;
            else if (into && !lines[i].isEmpty())
                into->append(lines[i]);
        }
        return record;
    }

    QString dataFolder;
    QString recordPath;
};
