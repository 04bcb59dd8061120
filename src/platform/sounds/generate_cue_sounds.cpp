// Writes the program's cue sounds as 24 kHz mono 16-bit WAV files under the folder given on
// the command line (RecordingSounds/<name>.wav and SystemSounds/<name>.wav); the build embeds
// them. Every sound is synthesised here. A start cue lasts exactly the length its recording
// sound set announces (24 kHz makes every one of them a whole number of frames), since the
// ducking delay and the speech suppression are computed from it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 24000;
// Qt 6.4's sound effects on PulseAudio play nothing of a sound shorter than about 0.185 s
// (the stream never fills its start threshold), so shorter stop cues are padded with
// silence to this length. The start cues, whose lengths are fixed, are all longer.
constexpr double kShortestPlayable = 0.25;
constexpr double kTwoPi = 2 * std::numbers::pi;

using Samples = std::vector<double>;

Samples silence(double seconds) {
    return Samples(std::size_t(std::lround(seconds * kRate)), 0.0);
}

double attackDecay(double t, double attack, double decay) {
    if (t < 0)
        return 0;
    const double rise = t < attack ? t / attack : 1.0;
    return rise * std::exp(-std::max(0.0, t - attack) / decay);
}

// A struck partial: frequency, level, time constant of its decay, onset.
struct Partial {
    double frequency;
    double level;
    double decay;
    double onset = 0;
};

void addPartials(Samples &out, const std::vector<Partial> &partials, double attack = 0.002) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        for (const Partial &p : partials)
            out[i] += p.level * attackDecay(t - p.onset, attack, p.decay) *
                      std::sin(kTwoPi * p.frequency * std::max(0.0, t - p.onset));
    }
}

// A tone whose pitch glides exponentially from `from` to `to` over `glide` seconds.
void addGlide(Samples &out, double from, double to, double glide, double level, double attack, double decay,
              double onset = 0) {
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate - onset;
        if (t < 0)
            continue;
        const double progress = std::min(1.0, t / glide);
        const double frequency = from * std::pow(to / from, progress);
        phase += kTwoPi * frequency / kRate;
        out[i] += level * attackDecay(t, attack, decay) * std::sin(phase);
    }
}

// A soft click: a few milliseconds of decaying noise through a one-pole low-pass.
void addClick(Samples &out, double onset, double level, double brightness, std::uint32_t seed) {
    double state = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate - onset;
        if (t < 0 || t > 0.02)
            continue;
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / double(1u << 24) * 2 - 1;
        state += brightness * (noise - state);
        out[i] += level * std::exp(-t / 0.003) * state;
    }
}

// Peak at -6 dBFS, and a short fade so that the last frame is silent (no click at the end).
std::vector<std::int16_t> finished(Samples samples) {
    double peak = 0;
    for (const double s : samples)
        peak = std::max(peak, std::abs(s));
    const std::size_t fade = std::min<std::size_t>(samples.size(), kRate / 200);
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t fromEnd = samples.size() - 1 - i;
        const double gain =
            fromEnd < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * double(fromEnd) / double(fade)) : 1.0;
        const double value = peak > 0 ? samples[i] / peak * 0.5 * gain : 0;
        pcm[i] = std::int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
    }
    return pcm;
}

void putLE(std::ofstream &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xff));
}

bool writeWav(const std::filesystem::path &path, const std::vector<std::int16_t> &pcm) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::uint32_t dataBytes = std::uint32_t(pcm.size() * 2);
    out.write("RIFF", 4);
    putLE(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLE(out, 16, 4);
    putLE(out, 1, 2); // PCM
    putLE(out, 1, 2); // mono
    putLE(out, kRate, 4);
    putLE(out, kRate * 2, 4);
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    out.write("data", 4);
    putLE(out, dataBytes, 4);
    for (const std::int16_t sample : pcm)
        putLE(out, std::uint16_t(sample), 2);
    return bool(out);
}

// A bright, glassy strike that rings out.
Samples tink() {
    Samples s = silence(0.564);
    addPartials(s, {{2637, 1.0, 0.11}, {3956, 0.25, 0.06}, {7278, 0.3, 0.035}}, 0.001);
    return s;
}

// A short, round drop in pitch.
Samples pop() {
    Samples s = silence(0.12);
    addGlide(s, 900, 240, 0.04, 1.0, 0.001, 0.025);
    return s;
}

// Two soft electronic blips, rising for the start and falling for the stop.
Samples minimal(bool start) {
    Samples s = silence(start ? 0.252 : 0.22);
    const double first = start ? 880 : 1318.5, second = start ? 1318.5 : 880;
    addPartials(s,
                {{first, 1.0, 0.03},
                 {first * 3, 0.12, 0.02},
                 {second, 1.0, 0.04, 0.11},
                 {second * 3, 0.12, 0.025, 0.11}},
                0.003);
    return s;
}

// A bell arpeggio (C, E, G rising for the start; G to C falling for the stop).
Samples chime(bool start) {
    Samples s = silence(start ? 1.31 : 0.8);
    const std::vector<double> notes =
        start ? std::vector<double>{1046.5, 1318.5, 1568.0} : std::vector<double>{1568.0, 1046.5};
    std::vector<Partial> partials;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double onset = 0.12 * double(i);
        const double decay = start ? 0.3 : 0.18;
        partials.push_back({notes[i], 1.0, decay, onset});
        partials.push_back({notes[i] * 2.76, 0.25, decay / 3, onset});
        partials.push_back({notes[i] * 5.4, 0.08, decay / 6, onset});
    }
    addPartials(s, partials);
    return s;
}

// A mechanical switch: a click and a low thump, and for the start a second, lighter latch.
Samples analog(bool start) {
    Samples s = silence(start ? 0.188 : 0.15);
    addClick(s, 0, 0.9, 0.5, 7);
    addPartials(s, {{start ? 150.0 : 110.0, 0.8, 0.035}}, 0.002);
    if (start) {
        addClick(s, 0.09, 0.5, 0.7, 11);
        addPartials(s, {{220, 0.35, 0.025, 0.09}}, 0.002);
    }
    return s;
}

// A bubble: a quick upward glide for the start, a downward one for the stop.
Samples bubble(bool start) {
    Samples s = silence(start ? 0.211 : 0.18);
    if (start)
        addGlide(s, 320, 1250, 0.12, 1.0, 0.004, 0.06);
    else
        addGlide(s, 1100, 340, 0.1, 1.0, 0.004, 0.05);
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    struct Sound {
        std::string name;
        std::function<Samples()> make;
        bool start; // its length is announced by its sound set
    };
    const std::vector<Sound> sounds = {
        {"SystemSounds/Tink", tink, true},
        {"SystemSounds/Pop", pop, false},
        {"RecordingSounds/cue-1-minimal-start", [] { return minimal(true); }, true},
        {"RecordingSounds/cue-1-minimal-stop", [] { return minimal(false); }, false},
        {"RecordingSounds/cue-2-chime-start", [] { return chime(true); }, true},
        {"RecordingSounds/cue-2-chime-stop", [] { return chime(false); }, false},
        {"RecordingSounds/cue-6-analog-start", [] { return analog(true); }, true},
        {"RecordingSounds/cue-6-analog-stop", [] { return analog(false); }, false},
        {"RecordingSounds/cue-3-bubble-start", [] { return bubble(true); }, true},
        {"RecordingSounds/cue-3-bubble-stop", [] { return bubble(false); }, false},
    };
    for (const auto &[name, make, start] : sounds) {
        std::vector<std::int16_t> pcm = finished(make());
        if (!start)
            pcm.resize(std::max(pcm.size(), std::size_t(std::lround(kShortestPlayable * kRate))), 0);
        if (!writeWav(root / (name + ".wav"), pcm)) {
            std::fprintf(stderr, "cannot write %s\n", (root / (name + ".wav")).c_str());
            return 1;
        }
    }
    return 0;
}
