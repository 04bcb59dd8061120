/*
 * Checks the bundled recording cues: for each of the five sound options, the start and stop cues
 * must parse as mono 16-bit PCM WAV, be loud enough, end on a zero sample, and keep to the
 * announced length. It also checks that name lookups resolve only shipped names, and that
 * playFirstAvailable tries the resource, then the system sound, then the fallback, ringing the
 * bell when none resolves. RecordingCuePlayer records play and beep calls instead of making sound.
 */
#include "platform/CueSounds.h"
#include "platform/CuePlayer.h"
#include "settings/LXRecordingSoundOptions.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// peak is a fraction of full scale, and lastSample is the final complete sample.
struct WavFacts {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qint64 frames = 0;
    double peak = 0;
    qint16 lastSample = 0;
};

// The facts of a cue as the player reads it.
std::optional<WavFacts> readWav(const QUrl &sound) {
    const std::optional<platform::CueSound> cue = platform::readCueSound(sound);
    if (!cue)
        return std::nullopt;
    WavFacts facts;
    facts.channels = cue->format.channelCount();
    facts.rate = cue->format.sampleRate();
    facts.bits = cue->format.bytesPerSample() * 8;
    facts.frames = cue->format.framesForBytes(cue->samples.size());
    // The loop steps two bytes at a time, and the condition i + 1 < size skips a trailing odd
    // byte.
    for (qsizetype i = 0; i + 1 < cue->samples.size(); i += 2) {
        const qint16 sample = qFromLittleEndian<qint16>(cue->samples.constData() + i);
        // For example, a sample of -16384 gives a peak of 0.5.
        facts.peak = std::max(facts.peak, std::abs(double(sample)) / 32768.0);
        facts.lastSample = sample;
    }
    return facts;
}

QUrl cueOf(const LXRecordingSoundOption &option, bool start) {
    const auto [resource, system] = LXRecordingSoundCueNamesForOption(option, start);
    // A non-empty resource name wins; otherwise the system sound name is used.
    return !resource.isEmpty() ? platform::recordingSoundResource(resource) : platform::systemSound(system);
}

TEST(CueSounds, EverySoundSetHasBothCuesAndItsStartLastsTheAnnouncedLength) {
    ASSERT_EQ(LXRecordingSoundOptions().size(), 5);
    for (const LXRecordingSoundOption &option : LXRecordingSoundOptions()) {
        const QString id = option.value(LXRecordingSoundOptionIdentifierKey).toString();
        for (const bool start : {true, false}) {
            const std::string context = id.toStdString() + (start ? " start" : " stop");
            const QUrl cue = cueOf(option, start);
            ASSERT_FALSE(cue.isEmpty()) << context << ": no such sound in the program";
            const std::optional<WavFacts> facts = readWav(cue);
            ASSERT_TRUE(facts.has_value()) << context << ": not a PCM WAV: " << cue.toString().toStdString();
            EXPECT_EQ(facts->channels, 1) << context;
            EXPECT_EQ(facts->bits, 16) << context;
            EXPECT_GT(facts->peak, 0.25) << context << ": barely audible";
            EXPECT_EQ(facts->lastSample, 0) << context << ": would end in a click";
            // Length is frames divided by rate, so 8000 frames at 16000 Hz last 0.5 s. A start cue
            // must be within one frame of the announced duration.
            const double seconds = double(facts->frames) / facts->rate;
            if (start)
                EXPECT_LE(std::abs(seconds - LXRecordingSoundStartDurationForIdentifier(id)),
                          1.0 / facts->rate)
                    << context << ": lasts " << seconds << " s";
            else
                EXPECT_LT(seconds, 1.0) << context;
        }
    }
}

// Only bare names of shipped files resolve. A name with ".wav", a path part, the other folder's
// name, or different letter case gives an empty URL.
TEST(CueSounds, OnlyShippedNamesResolve) {
    EXPECT_EQ(platform::recordingSoundResource("cue-3-bubble-stop"),
              QUrl("qrc:/RecordingSounds/cue-3-bubble-stop.wav"));
    EXPECT_EQ(platform::systemSound("Pop"), QUrl("qrc:/SystemSounds/Pop.wav"));
    for (const QString &name : {QString(), QString(""), QString("cue-9-missing-start"), QString("Tink"),
                                QString("../SystemSounds/Tink"), QString("cue-2-chime-start.wav")})
        EXPECT_TRUE(platform::recordingSoundResource(name).isEmpty()) << name.toStdString();
    for (const QString &name : {QString(), QString("Glass"), QString("cue-2-chime-start"), QString("tink")})
        EXPECT_TRUE(platform::systemSound(name).isEmpty()) << name.toStdString();
}

class RecordingCuePlayer final : public platform::CuePlayer {
public:
    void play(const QUrl &sound, double volume) override { played.push_back({sound, volume}); }
    void beep() override { ++beeps; }

    std::vector<std::pair<QUrl, double>> played;
    int beeps = 0;
};

struct ResolutionCase {
    const char *name;
    QString resource, system, fallback;
    QString expected; // empty: the bell
};

// The cases walk the chain one step at a time: a resource that exists, an empty resource, a
// missing resource, a system sound that is also unknown, and two cases where nothing resolves.
TEST(CuePlayer, PlaysTheFirstSoundTheProgramHasElseRingsTheBell) {
    const ResolutionCase cases[] = {
        {"resource", "cue-2-chime-start", "Pop", "Tink", "qrc:/RecordingSounds/cue-2-chime-start.wav"},
        {"system sound", "", "Pop", "Tink", "qrc:/SystemSounds/Pop.wav"},
        {"missing resource", "cue-9-missing-stop", "Pop", "Tink", "qrc:/SystemSounds/Pop.wav"},
        {"unknown system sound", "cue-9-missing-stop", "Glass", "Tink", "qrc:/SystemSounds/Tink.wav"},
        {"nothing named", "", "", "", ""},
        {"nothing the program has", "cue-9-missing-stop", "Glass", "Basso", ""},
    };
    // A fresh player for each case keeps the beep and play counts per case.
    for (const ResolutionCase &c : cases) {
        RecordingCuePlayer player;
        const QUrl played = player.playFirstAvailable(c.resource, c.system, c.fallback);
        EXPECT_EQ(played.toString(), c.expected) << c.name;
        if (c.expected.isEmpty()) {
            EXPECT_EQ(player.beeps, 1) << c.name;
            EXPECT_TRUE(player.played.empty()) << c.name;
        } else {
            EXPECT_EQ(player.beeps, 0) << c.name;
            ASSERT_EQ(player.played.size(), 1u) << c.name;
            EXPECT_EQ(player.played[0].first.toString(), c.expected) << c.name;
            // Every played cue must be passed a volume of 0.42.
            EXPECT_DOUBLE_EQ(player.played[0].second, 0.42) << c.name;
        }
    }
}

} // namespace
