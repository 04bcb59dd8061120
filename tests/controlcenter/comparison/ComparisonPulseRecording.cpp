// Run by tests/session/pulse_dictation_test.sh against a throwaway PulseAudio whose default
// source "mic" is fed with speech: the polish comparison records the real microphone on the
// capture thread, throws away a recording stopped at once and transcribes one that heard the
// speech.
#include "ComparisonFixture.h"
#include "platform/Paths.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QtEndian>

namespace {

QString flag(const char *name) {
    return QString::fromLocal8Bit(qgetenv("BRINDLECOVE_FLAGS")) + "/" + name;
}

double peakOfWav(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray samples = file.readAll().mid(44);
    int peak = 0;
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(samples.constData() + i))));
    return peak / 32768.0;
}

class ComparisonPulseRecording : public ComparisonFixture {};

TEST_F(ComparisonPulseRecording, ShortRecordingIsRejectedAndASpokenOneTranscribed) {
    useDefaultMicrophone = true;
    makeTools();

    polish().recordAction();
    ASSERT_TRUE(tools->audio().recording()) << polish().message().toStdString();
    polish().recordAction();
    EXPECT_EQ(polish().message(), u("录音太短，请至少录制 0.35 秒"));
    EXPECT_TRUE(transcriptions.empty());
    EXPECT_TRUE(QDir(platform::privateTemporaryRoot())
                    .entryList({u("brindlecove-polish-comparison-*")}, QDir::Files)
                    .isEmpty());

    polish().recordAction();
    ASSERT_TRUE(tools->audio().recording());
    QFile(flag("recording")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(runUntil([&] { return QFile::exists(flag("fed")); }, 60000));
    polish().recordAction();
    ASSERT_EQ(transcriptions.size(), 1u) << polish().message().toStdString();
    const QString path = transcriptions[0].audioPath;
    EXPECT_GT(QFile(path).size() - 44, 32000); // more than a second at 16 kHz mono
    EXPECT_GT(peakOfWav(path), 0.05);          // the speech, not the silence around it
    EXPECT_EQ(polish().message(), u("正在从录音生成唯一一份原始转写…"));
}

} // namespace
