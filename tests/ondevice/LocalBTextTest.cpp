/*
 * Tests the local B engine's text and audio helpers. One analysis counts 20 ms windows of a PCM16
 * WAV and how many of them are voiced. One filter spots closing phrases and credits that stand
 * alone. A cleaner strips log lines and timestamps from helper output, and one function pulls the
 * transcript out of a helper reply. wav and tone build WAV bytes in memory, so each case controls
 * every header field. Table cases stream their name on failure.
 */
#include "ondevice/LXLocalBAudioAnalysis.h"
#include "ondevice/LXLocalBTranscriptText.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Writes little-endian, low byte first: 16 becomes 10 00 00 00.
void appendU32(QByteArray &data, quint32 value) {
    for (int i = 0; i < 4; ++i)
        data.append(char((value >> (8 * i)) & 0xff));
}

void appendU16(QByteArray &data, quint16 value) {
    data.append(char(value & 0xff));
    data.append(char(value >> 8));
}

// A RIFF/WAVE file with a "fmt " chunk of the given format and a "data" chunk; the data
// chunk may claim more bytes than it holds.
QByteArray wav(const QByteArray &samples, quint16 format = 1, quint16 channels = 1, quint32 rate = 16000,
               quint16 bits = 16, qint64 claimedDataSize = -1, const QByteArray &extraChunk = {}) {
    // The RIFF size is written as 0. The well-formed cases still expect parsed to be true, so
    // these tests don't rely on that field.
    QByteArray data = "RIFF";
    appendU32(data, 0);
    data += "WAVE";
    // extraChunk sits between "WAVE" and "fmt ", so the reader has to skip a chunk before it finds
    // the format.
    data += extraChunk;
    data += "fmt ";
    appendU32(data, 16);
    appendU16(data, format);
    appendU16(data, channels);
    appendU32(data, rate);
    // Byte rate and block align follow the arguments: mono 16-bit at 16000 Hz gives 32000 bytes
    // per second and a block of 2.
    appendU32(data, rate * channels * bits / 8);
    appendU16(data, static_cast<quint16>(channels * bits / 8));
    appendU16(data, bits);
    data += "data";
    // A negative claim writes the real sample size. Otherwise the header states the given number,
    // such as 1 << 20 = 1048576 bytes, whatever follows.
    appendU32(data, claimedDataSize < 0 ? quint32(samples.size()) : quint32(claimedDataSize));
    data += samples;
    return data;
}

// Mono 16 kHz samples: `loudWindows` 20 ms windows of a tone at `amplitude` (full scale
// 1.0) after `quietWindows` of silence.
QByteArray tone(int quietWindows, int loudWindows, double amplitude) {
    // At 16000 Hz, 320 samples make one 20 ms window, which is 640 bytes.
    QByteArray samples;
    for (int i = 0; i < quietWindows * 320; ++i)
        appendU16(samples, 0);
    for (int i = 0; i < loudWindows * 320; ++i)
        appendU16(samples, static_cast<quint16>(static_cast<qint16>(
                               std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / 16000.0)))));
    return samples;
}

TEST(LocalBAudioAnalysis, MeasuresSpeechOnlyInWellFormedPCM16) {
    // A LIST chunk that declares 3 bytes but holds 4. RIFF pads chunks to an even size, so parsing
    // only succeeds if the reader skips 4 bytes to reach "fmt ".
    const QByteArray oddChunk =
        QByteArray("LIST") + QByteArray("\x03\x00\x00\x00", 4) + QByteArray("abc\0", 4);
    struct Case {
        const char *name;
        QByteArray data;
        bool parsed, hasSpeech, clearSpeech;
        quint64 windows, voiced;
    };
    // 43 bytes is one short of the 44-byte minimal header (12 RIFF + 24 fmt + 8 data head). Ten
    // voiced windows count as speech and two do not. A 0.01 tone is speech but not clear. Format 3
    // is IEEE float. Twenty extra bytes are 10 samples and make an eleventh window.
    const std::vector<Case> cases = {
        {"too short", QByteArray(43, 'x'), false, false, false, 0, 0},
        {"not RIFF", QByteArray(64, 'x'), false, false, false, 0, 0},
        {"silence", wav(tone(50, 0, 0)), true, false, false, 50, 0},
        {"clear tone", wav(tone(2, 10, 0.5)), true, true, true, 12, 10},
        {"faint tone: speech but not clear", wav(tone(0, 10, 0.0100)), true, true, false, 10, 10},
        {"two loud windows are no speech", wav(tone(5, 2, 0.5)), true, false, false, 7, 2},
        {"float samples are not measured", wav(tone(0, 10, 0.5), 3, 1, 16000, 32), false, false, false, 0, 0},
        {"data claims more than the file holds", wav(tone(0, 10, 0.5), 1, 1, 16000, 16, 1 << 20), false,
         false, false, 0, 0},
        {"zero channels", wav(tone(0, 10, 0.5), 1, 0), false, false, false, 0, 0},
        {"an odd-sized chunk before fmt is padded over", wav(tone(0, 10, 0.5), 1, 1, 16000, 16, -1, oddChunk),
         true, true, true, 10, 10},
        {"a last short window counts", wav(tone(0, 10, 0.5) + QByteArray(20, '\0')), true, true, true, 11,
         10},
    };
    for (const Case &c : cases) {
        const LXLocalBAudioAnalysis a = LXLocalBAnalyzePCM16WAVData(c.data);
        EXPECT_EQ(a.parsed, c.parsed) << c.name;
        EXPECT_EQ(a.hasSpeech, c.hasSpeech) << c.name;
        EXPECT_EQ(a.clearSpeech, c.clearSpeech) << c.name;
        EXPECT_EQ(a.windowCount, c.windows) << c.name;
        EXPECT_EQ(a.voicedWindowCount, c.voiced) << c.name;
    }
}

TEST(LocalBAudioAnalysis, StereoWindowsAverageBothChannelsAndRoundTheWindowLength) {
    // 22050 Hz: a window of 441 frames; one channel silent halves the energy.
    QByteArray samples;
    // 22050 × 0.02 = 441 frames a window, so 4 × 441 frames give 4 windows. The left channel at
    // 16384 is 0.5 of full scale, squared 0.25. Averaged with the silent right channel that is
    // 0.125, and the RMS is sqrt(0.125) ≈ 0.354.
    for (int i = 0; i < 441 * 4; ++i) {
        appendU16(samples, 16384);
        appendU16(samples, 0);
    }
    const LXLocalBAudioAnalysis a = LXLocalBAnalyzePCM16WAVData(wav(samples, 1, 2, 22050));
    EXPECT_TRUE(a.parsed);
    EXPECT_EQ(a.windowCount, 4u);
    EXPECT_NEAR(a.maxWindowRMS, std::sqrt(0.25 / 2), 1e-9);
}

TEST(LocalBCreditFilter, RejectsOnlyStandaloneClosingPhrasesAndCredits) {
    const QString longTail = QString(70, QChar(u'好'));
    struct Case {
        const char16_t *text;
        bool credit;
    };
    // The two closing-phrase cases that differ only by two trailing characters pin where the
    // allowed tail after the phrase ends. The same credit words inside a question, at its start or
    // its end, are kept as speech.
    const std::vector<Case> cases = {
        {u"Thanks for watching!", true},
        {u"  THANK YOU FOR WATCHING  ", true},
        {u"Subtitles by the Amara.org community", true},
        {u"thanks for watching and see you tomorrow at the office", false}, // more than 24 past the phrase
        {u"谢谢观看", true},
        {u"谢谢观看，我们下次再见吧朋友们好", true},
        {u"谢谢观看，我们下次再见吧朋友们好的呢", false},
        {u"请不吝点赞订阅转发打赏支持明镜与点点栏目", true},
        {u"ご視聴ありがとうございました", true},
        {u"字幕志愿者 李某", true},
        {u"为什么结果里出现字幕志愿者", false},
        {u"字幕志愿者为什么会出现", false},
        {u"字幕制作是什么", false},
        {u"", false},
        {u"今天的会议改到三点", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXLocalBTranscriptIsStandaloneNonSpeechCredit(QString::fromUtf16(c.text)), c.credit)
            << QString::fromUtf16(c.text).toStdString();
    // Longer than 80 characters is never a credit, whatever it begins with.
    EXPECT_FALSE(LXLocalBTranscriptIsStandaloneNonSpeechCredit(QStringLiteral("谢谢观看") +
                                                               QString(77, u' ') + QStringLiteral("好")));
}

TEST(LocalBCleaning, DropsLogLinesAndTimestampsAndJoinsTheRest) {
    struct Case {
        const char *name;
        QString in, out;
    };
    // A leading timestamp bracket and the spaces after it go. A bracket that is the whole line
    // stays. Lines are trimmed, blank ones dropped and the rest joined with '\n'. A log prefix is
    // dropped only at the start of a line.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"blank lines", "  \n\n \t ", ""},
        {"timestamp stripped", "[00:00:00.000 --> 00:00:02.000]   你好", "你好"},
        {"bracket at line end stays", "[音乐]", "[音乐]"},
        {"log lines dropped",
         "system_info: n_threads = 4\nmain: processing\nengine_b_init: loaded\n 第一行 \n\n第二行",
         "第一行\n第二行"},
        {"carriage returns split lines", "甲\r\n乙\r丙", "甲\n乙\n丙"},
        {"a log word later in a line is kept", "说到 main: 这里", "说到 main: 这里"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXLocalBCleanTranscript(c.in), c.out) << c.name;
    // Empty input still gives a non-null QString, so callers can tell it apart from a missing
    // result.
    EXPECT_FALSE(LXLocalBCleanTranscript(QString()).isNull());
}

TEST(LocalBReply, TextComesFromAJSONObjectOrThePlainBody) {
    EXPECT_EQ(LXLocalBTranscriptFromHelperResponseData(R"({"text":"a"})"), "a");
    // A JSON object whose "text" is not a string gives an empty transcript, not the raw body.
    EXPECT_EQ(LXLocalBTranscriptFromHelperResponseData(R"({"text":1})"), "");
    // Valid JSON that is not an object falls back to the body as plain text.
    EXPECT_EQ(LXLocalBTranscriptFromHelperResponseData(R"(["a"])"), R"(["a"])");
    EXPECT_EQ(LXLocalBTranscriptFromHelperResponseData("plain words"), "plain words");
    // Bytes that aren't valid UTF-8 give an empty transcript.
    EXPECT_EQ(LXLocalBTranscriptFromHelperResponseData(QByteArray("\xff\xfe", 2)), "");
    EXPECT_FALSE(LXLocalBTranscriptFromHelperResponseData({}).isNull());
}

} // namespace
