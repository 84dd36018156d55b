// Writes the game's music as 4-channel tracker modules ("M.K." MOD files):
//   music_gen <folder>
// gives <folder>/music_violet_drift.mod and <folder>/music_brass_engine.mod.
//
// The instruments are synthesised here (short looped waveforms and one-shot
// drums, signed 8-bit), and each piece is composed from a chord progression:
// a bass line on the roots, an arpeggio or melody built from the chord tones,
// a counter voice and a drum pattern. Channel layout: 0 lead, 1 bass,
// 2 drums, 3 counter voice.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Amiga periods for finetune 0, C-1 .. B-3.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct Sample {
    std::string name;
    std::vector<std::int8_t> data; // even length
    int volume = 64;
    int loopStart = 0, loopLength = 0; // bytes; 0 length: no loop
};

std::int8_t S8(double x)
{
    return static_cast<std::int8_t>(std::clamp(std::lround(x * 127.0), -127L, 127L));
}

// One cycle of a waveform, repeated `cycles` times, looped whole.
Sample Looped(const std::string& name, int cycleLength, int cycles, int volume,
              double (*wave)(double))
{
    Sample s;
    s.name = name;
    s.volume = volume;
    for (int c = 0; c < cycles; ++c)
        for (int i = 0; i < cycleLength; ++i)
            s.data.push_back(S8(wave(i / double(cycleLength))));
    s.loopStart = 0;
    s.loopLength = static_cast<int>(s.data.size());
    return s;
}

double Pulse(double t)
{
    // A soft pulse wave (25 % duty) with its edges rounded by two harmonics.
    return 0.55 * std::sin(2 * kPi * t) + 0.3 * std::sin(4 * kPi * t) +
           0.15 * std::sin(6 * kPi * t);
}
double Bass(double t)
{
    return 0.8 * (1 - 4 * std::abs(t - 0.5)) + 0.2 * std::sin(4 * kPi * t);
}
double Organ(double t)
{
    return 0.6 * std::sin(2 * kPi * t) + 0.25 * std::sin(6 * kPi * t) +
           0.15 * std::sin(8 * kPi * t);
}
double Brass(double t)
{
    return 0.7 * (2 * t - 1) * (1 - 0.3 * std::sin(2 * kPi * t));
}

Sample Kick()
{
    Sample s;
    s.name = "kick";
    double phase = 0;
    for (int i = 0; i < 2400; ++i) {
        const double t = i / 8363.0;
        phase += (45 + 110 * std::exp(-t * 30)) / 8363.0;
        s.data.push_back(S8(std::sin(2 * kPi * phase) * std::exp(-t * 9)));
    }
    return s;
}

Sample Noise(const std::string& name, int length, double decay, double tone)
{
    Sample s;
    s.name = name;
    std::uint32_t r = 12345;
    double held = 0;
    for (int i = 0; i < length; ++i) {
        r = r * 1664525u + 1013904223u;
        const double n = ((r >> 9) & 0xFFFF) / 32768.0 - 1.0;
        held = held * (1 - tone) + n * tone;
        const double t = i / 8363.0;
        s.data.push_back(S8(held * std::exp(-t * decay) +
                            0.3 * std::sin(t * 2 * kPi * 180) * std::exp(-t * 30)));
    }
    return s;
}

// A note cell; sample 0 and period 0 mean "nothing new".
struct Cell {
    int sample = 0;
    int period = 0;
    int effect = 0;
    int param = 0;
};

using Pattern = std::array<std::array<Cell, 4>, 64>;

// Notes are counted in semitones from C-1 (0) to B-3 (35).
Cell NoteCell(int sample, int note, int volume = -1)
{
    Cell c;
    c.sample = sample;
    c.period = kPeriods[std::clamp(note, 0, 35)];
    if (volume >= 0) {
        c.effect = 0xC;
        c.param = volume;
    }
    return c;
}

Cell Effect(int effect, int param)
{
    Cell c;
    c.effect = effect;
    c.param = param;
    return c;
}

struct Chord {
    int root; // semitone of C-1 .. B-1 range (0-11) plus octave
    bool minor;
};

struct Song {
    std::string title;
    std::vector<Sample> samples; // 1-based in the cells
    std::vector<Pattern> patterns;
    std::vector<int> order;
};

// Instrument numbers used by the composer.
enum { kLead = 1, kBassInst = 2, kKick = 3, kSnare = 4, kHat = 5, kCounter = 6 };

// Composes one pattern: four chords of 16 rows. `style` picks the lead's
// figure: 0 arpeggio, 1 melody, 2 sparse breakdown.
Pattern Compose(const std::array<Chord, 4>& chords, int style, int seed, bool drums, int speed,
                int tempo)
{
    Pattern p{};
    p[0][2] = Effect(0xF, speed);
    p[1][2] = Effect(0xF, tempo);
    std::uint32_t r = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    auto rnd = [&r](int n) {
        r = r * 1103515245u + 12345u;
        return static_cast<int>((r >> 16) % static_cast<std::uint32_t>(n));
    };
    for (int c = 0; c < 4; ++c) {
        const Chord& ch = chords[static_cast<size_t>(c)];
        const int tones[4] = {0, ch.minor ? 3 : 4, 7, 12};
        const int base = 12 + ch.root; // lead and counter around octave 2
        for (int i = 0; i < 16; ++i) {
            const int row = c * 16 + i;
            // Bass: root on the beat, fifth on the off-beat, octave jumps.
            if (i % 4 == 0)
                p[row][1] = NoteCell(kBassInst, ch.root + (i == 8 ? 12 : 0), 48);
            else if (i % 4 == 2 && style != 2)
                p[row][1] = NoteCell(kBassInst, ch.root + 7, 36);
            // Lead.
            if (style == 0 && i % 2 == 0) {
                p[row][0] = NoteCell(kLead, base + tones[(i / 2) % 4], i % 4 == 0 ? 44 : 32);
            } else if (style == 1 && (i % 4 == 0 || rnd(3) == 0)) {
                const int step = tones[rnd(4)] + (rnd(4) == 0 ? 12 : 0);
                p[row][0] = NoteCell(kLead, base + step, 40);
            } else if (style == 2 && i == 0) {
                p[row][0] = NoteCell(kLead, base + tones[c % 3], 36);
            }
            // Counter voice: a held chord tone, re-struck each half chord.
            if (i == 0 || i == 8)
                p[row][3] = NoteCell(kCounter, base - 12 + tones[(c + i / 8) % 3], 22);
            // Drums.
            if (drums) {
                if (i % 8 == 0 || (i == 14 && rnd(2)))
                    p[row][2] = NoteCell(kKick, 12, 64);
                else if (i % 8 == 4)
                    p[row][2] = NoteCell(kSnare, 12, 50);
                else if (i % 2 == 0 && (row > 1))
                    p[row][2] = NoteCell(kHat, 24, 20);
            }
        }
    }
    return p;
}

void Put16(std::string& out, int v)
{
    out += static_cast<char>((v >> 8) & 0xFF); // big-endian
    out += static_cast<char>(v & 0xFF);
}

void PutText(std::string& out, const std::string& text, size_t size)
{
    std::string t = text.substr(0, size);
    t.resize(size, '\0');
    out += t;
}

std::string Encode(const Song& song)
{
    std::string out;
    PutText(out, song.title, 20);
    for (size_t i = 0; i < 31; ++i) {
        if (i < song.samples.size()) {
            const Sample& s = song.samples[i];
            PutText(out, s.name, 22);
            Put16(out, static_cast<int>(s.data.size() / 2));
            out += '\0'; // finetune
            out += static_cast<char>(s.volume);
            Put16(out, s.loopStart / 2);
            Put16(out, s.loopLength > 0 ? s.loopLength / 2 : 1);
        } else {
            PutText(out, "", 22);
            Put16(out, 0);
            out += '\0';
            out += '\0';
            Put16(out, 0);
            Put16(out, 1);
        }
    }
    out += static_cast<char>(song.order.size());
    out += static_cast<char>(127);
    for (size_t i = 0; i < 128; ++i)
        out += static_cast<char>(i < song.order.size() ? song.order[i] : 0);
    out += "M.K.";
    for (const Pattern& p : song.patterns) {
        for (const auto& row : p) {
            for (const Cell& c : row) {
                out += static_cast<char>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
                out += static_cast<char>(c.period & 0xFF);
                out += static_cast<char>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
                out += static_cast<char>(c.param & 0xFF);
            }
        }
    }
    for (const Sample& s : song.samples)
        out.append(reinterpret_cast<const char*>(s.data.data()), s.data.size());
    return out;
}

std::vector<Sample> Instruments(double (*lead)(double), double (*counter)(double))
{
    // A 32-byte cycle at period 428 sounds about middle C; the bass cycle is
    // twice as long, so it sits an octave lower.
    return {Looped("lead", 32, 4, 48, lead),
            Looped("bass", 64, 2, 56, Bass),
            Kick(),
            Noise("snare", 2600, 14, 0.7),
            Noise("hat", 700, 45, 0.95),
            Looped("counter", 32, 4, 40, counter)};
}

// A minor, drifting: Am F C G, then the melody over it, then a breakdown.
Song VioletDrift()
{
    Song s;
    s.title = "violet drift";
    s.samples = Instruments(Pulse, Organ);
    const int A = 9, F = 5, C = 0, G = 7, E = 4, D = 2;
    s.patterns.push_back(
        Compose({{{A, true}, {F, false}, {C, false}, {G, false}}}, 0, 1, false, 6, 118));
    s.patterns.push_back(
        Compose({{{A, true}, {F, false}, {C, false}, {G, false}}}, 0, 2, true, 6, 118));
    s.patterns.push_back(
        Compose({{{A, true}, {F, false}, {C, false}, {G, false}}}, 1, 3, true, 6, 118));
    s.patterns.push_back(
        Compose({{{F, false}, {G, false}, {E, true}, {A, true}}}, 1, 4, true, 6, 118));
    s.patterns.push_back(
        Compose({{{D, true}, {F, false}, {E, true}, {E, false}}}, 2, 5, false, 6, 118));
    s.order = {0, 1, 2, 3, 1, 2, 4, 3, 2, 1};
    return s;
}

// D dorian, quicker and brighter: Dm G Dm C, then Bb C Dm Dm.
Song BrassEngine()
{
    Song s;
    s.title = "brass engine";
    s.samples = Instruments(Brass, Pulse);
    const int D = 2, G = 7, C = 0, Bb = 10, A = 9, F = 5;
    s.patterns.push_back(
        Compose({{{D, true}, {G, false}, {D, true}, {C, false}}}, 0, 11, true, 5, 132));
    s.patterns.push_back(
        Compose({{{Bb, false}, {C, false}, {D, true}, {D, true}}}, 1, 12, true, 5, 132));
    s.patterns.push_back(
        Compose({{{D, true}, {G, false}, {D, true}, {C, false}}}, 1, 13, true, 5, 132));
    s.patterns.push_back(
        Compose({{{F, false}, {C, false}, {G, false}, {A, true}}}, 2, 14, true, 5, 132));
    s.order = {0, 0, 1, 2, 1, 3, 2, 1};
    return s;
}

bool Write(const Song& song, const std::string& path)
{
    const std::string bytes = Encode(song);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "music_gen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: music_gen <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!Write(VioletDrift(), folder + "/music_violet_drift.mod"))
        return 1;
    if (!Write(BrassEngine(), folder + "/music_brass_engine.mod"))
        return 1;
    return 0;
}
