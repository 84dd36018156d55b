// Synthesises the game's sound effects and writes them as WAV files:
//   sound_gen <folder>
// gives <folder>/snd_<name>.wav for each of the 53 sound slots (16-bit mono,
// 22050 Hz). The front end's script loads each file into its slot.
//
// Every sound is built from a few voices: an oscillator (sine, square, saw,
// triangle or noise) with an exponential pitch glide, an attack/decay
// envelope and optional vibrato, mixed and then soft-clipped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The rate both sizes the buffers in Mix and goes into the WAV header, so the two stay in step;
// half a second is 11025 samples.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One oscillator with its envelope, read by Sound::Mix. Both frequencies must be above zero,
// because the glide raises f1 / f0 to a power.
struct Voice {
    Wave wave = Wave::Sine;
    double start = 0;    // s
    double length = 0.2; // s
    double f0 = 440;     // Hz at the start
    double f1 = 440;     // Hz at the end (exponential glide)
    double volume = 0.5;
    double attack = 0.005; // s
    // The level is exp(-decay * t), so a rate of 6 leaves about 5% after half a second, whatever
    // the voice's length.
    double decay = 6;      // exponential decay rate per second
    double vibrato = 0;    // depth in semitones
    double vibratoRate = 6;
};

// A mono buffer of unclipped samples. Voices are summed here and may go beyond 1, since limiting
// is left to WriteWav.
struct Sound {
    std::vector<double> s;
    // Adds one voice on top of what is already there, so overlapping voices sum. The start must
    // not be negative, as it becomes an index into the buffer.
    void Mix(const Voice& v)
    {
        const int begin = static_cast<int>(v.start * kRate);
        const int count = static_cast<int>(v.length * kRate);
        // The buffer only grows, and with silence: a voice shorter than the mix so far leaves the
        // rest of it alone, and a late start leaves a silent gap.
        if (static_cast<int>(s.size()) < begin + count)
            s.resize(static_cast<size_t>(begin + count), 0.0);
        double phase = 0;
        // The seed depends on nothing but the start frequency, so each run of the tool gives the
        // same noise, and two noise voices with different f0 normally differ.
        std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(v.f0 * 17);
        double held = 0, heldPhase = 0;
        for (int i = 0; i < count; ++i) {
            const double t = i / double(kRate);
            // Runs from 0 at the first sample to 1 at the last; a voice of one sample would
            // otherwise divide by zero.
            const double k = count > 1 ? i / double(count - 1) : 0;
            // Equal times give equal ratios, as pitch is heard: from 420 to 90 Hz the midpoint is
            // about 194 Hz, not 255.
            double f = v.f0 * std::pow(v.f1 / v.f0, k);
            if (v.vibrato > 0)
                f *= std::pow(2.0, v.vibrato / 12.0 * std::sin(2 * kPi * v.vibratoRate * t));
            // The phase is summed step by step instead of computed as f * t, because f changes at
            // each sample and the product would make the wave jump.
            phase += f / kRate;
            // Keeps the phase in [0, 1), the range the waveform formulas below rely on.
            phase -= std::floor(phase);
            double x = 0;
            switch (v.wave) {
            case Wave::Sine:
                x = std::sin(2 * kPi * phase);
                break;
            case Wave::Square:
                // The square and the saw are scaled below full level, to 0.6 and 0.7, while the
                // sine and triangle reach 1.
                x = phase < 0.5 ? 0.6 : -0.6;
                break;
            case Wave::Saw:
                x = (2 * phase - 1) * 0.7;
                break;
            case Wave::Triangle:
                // Phase 0 gives -1, 0.25 gives 0 and 0.5 gives the peak of 1, then it falls back.
                x = 1 - 4 * std::abs(phase - 0.5);
                break;
            case Wave::Noise:
                // Sample-and-hold noise: f sets how often it changes.
                heldPhase += f / kRate;
                // At 6000 Hz each sample adds about 0.27, so a new value comes every three or four
                // samples. The first sample always draws one, or the voice would open with
                // silence.
                if (heldPhase >= 1 || i == 0) {
                    heldPhase -= std::floor(heldPhase);
                    // A linear congruential step that relies on unsigned wrap-around. The next
                    // line skips the lowest eight bits, which repeat soonest in such a generator,
                    // and maps the following sixteen to [-1, 1).
                    noise = noise * 1664525u + 1013904223u;
                    held = ((noise >> 8) & 0xFFFF) / 32768.0 - 1.0;
                }
                x = held;
                break;
            }
            double env = std::exp(-v.decay * t);
            // The rise is linear from zero, which avoids a click at the start. An attack of 0
            // never enters this branch, so there is no division by zero.
            if (t < v.attack)
                env *= t / v.attack;
            // Time left, counted so that the last sample still has one sample period; the final 4
            // ms, about 88 samples, ramp down almost to zero.
            const double tail = (count - i) / double(kRate);
            if (tail < 0.004) // no click at the end
                env *= tail / 0.004;
            s[static_cast<size_t>(begin + i)] += x * env * v.volume;
        }
    }
};

// Covers the settings that nearly every sound needs. The attack stays at 5 ms and the vibrato off,
// so a caller wanting vibrato changes the returned voice before mixing it.
Voice V(Wave w, double start, double length, double f0, double f1, double volume, double decay)
{
    Voice v;
    v.wave = w;
    v.start = start;
    v.length = length;
    v.f0 = f0;
    v.f1 = f1;
    v.volume = volume;
    v.decay = decay;
    return v;
}

// Equal temperament: 12 gives 880 Hz, -12 gives 220 Hz and 0 gives 440 Hz.
double Note(int semitonesFromA4)
{
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// A quick run of notes, each `step` s apart.
void Arpeggio(Sound& s, Wave w, std::initializer_list<int> notes, double step, double volume,
              double start = 0)
{
    int i = 0;
    for (int n : notes) {
        // Each note lasts two and a half steps, so up to three ring together. Four notes at a step
        // of 0.11 s end at 3 * 0.11 + 0.275 = 0.605 s.
        Voice v = V(w, start + i * step, step * 2.5, Note(n), Note(n), volume, 9);
        s.Mix(v);
        // A quieter sine an octave up brightens the attack; its decay of 12 against 9 makes it
        // fade before the main note.
        Voice octave = V(Wave::Sine, start + i * step, step * 2.5, Note(n + 12), Note(n + 12),
                         volume * 0.3, 12);
        s.Mix(octave);
        ++i;
    }
}

// A brick hit whose pitch rises with the hit points left.
Sound BrickHit(double pitch)
{
    Sound s;
    s.Mix(V(Wave::Triangle, 0, 0.12, pitch, pitch * 0.92, 0.6, 30));
    // The overtone sits slightly off the exact octave and dies faster than the triangle, and the
    // 30 ms of noise after it gives the knock of the impact.
    s.Mix(V(Wave::Sine, 0, 0.10, pitch * 2.01, pitch * 1.9, 0.25, 40));
    s.Mix(V(Wave::Noise, 0, 0.03, 6000, 3000, 0.25, 90));
    return s;
}

// Noise whose refresh rate falls from 3000 to 200 Hz over a low sine. The sine takes 70% of the
// length, so the noise ends last: 0.9 s of noise goes with 0.63 s of sine.
Sound Explosion(double length, double volume)
{
    Sound s;
    s.Mix(V(Wave::Noise, 0, length, 3000, 200, volume, 4.5));
    s.Mix(V(Wave::Sine, 0, length * 0.7, 90, 35, volume * 0.8, 5));
    return s;
}

// The name becomes part of the file name. The maker is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct Slot {
    int slot;
    const char* name;
    Sound (*make)();
};

// Main walks this table from top to bottom, and each maker builds a fresh sound when called.
// Changing a name changes the file written, so whatever loads it by name must change too.
const Slot kSlots[] = {
    {0, "ball_lost",
     [] {
         Sound s;
         s.Mix(V(Wave::Saw, 0, 0.45, 420, 90, 0.5, 4));
         return s;
     }},
    {1, "life_lost",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {0, -4, -7, -12}, 0.11, 0.35);
         return s;
     }},
    {2, "game_lost",
     [] {
         Sound s;
         Arpeggio(s, Wave::Saw, {-5, -6, -7, -8}, 0.28, 0.4);
         // The low sine enters at 0.84 s, which is 3 * 0.28, together with the fourth note, and
         // outlasts it. A new step needs a new start time here.
         s.Mix(V(Wave::Sine, 0.84, 1.0, Note(-20), Note(-22), 0.5, 2));
         return s;
     }},
    {3, "level_complete",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {0, 4, 7, 12, 7, 12, 16}, 0.09, 0.3);
         return s;
     }},
    {4, "game_won",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {0, 4, 7, 12, 16, 19, 24}, 0.12, 0.3);
         // The second run enters at 0.9 s, while the last note of the first, begun at 0.72 s, is
         // still sounding until 1.02 s.
         Arpeggio(s, Wave::Triangle, {12, 16, 19, 24}, 0.2, 0.3, 0.9);
         return s;
     }},
    {5, "ball_off_board",
     [] {
         Sound s;
         s.Mix(V(Wave::Sine, 0, 0.3, 200, 60, 0.6, 8));
         return s;
     }},
    {6, "brick_hit_last", [] { return BrickHit(Note(-2)); }},
    {7, "blip",
     [] {
         Sound s;
         s.Mix(V(Wave::Sine, 0, 0.08, 900, 900, 0.4, 30));
         return s;
     }},
    {8, "cannon_fire",
     [] {
         Sound s = Explosion(0.35, 0.55);
         s.Mix(V(Wave::Square, 0, 0.08, 180, 60, 0.4, 20));
         return s;
     }},
    {9, "laser_fire",
     [] {
         Sound s;
         s.Mix(V(Wave::Square, 0, 0.18, 2400, 500, 0.35, 12));
         return s;
     }},
    {10, "magnet_catch",
     [] {
         Sound s;
         Voice v = V(Wave::Sine, 0, 0.25, 300, 600, 0.5, 8);
         v.vibrato = 1;
         v.vibratoRate = 30;
         s.Mix(v);
         return s;
     }},
    {11, "catch_fastball",
     [] {
         Sound s;
         s.Mix(V(Wave::Saw, 0, 0.3, 300, 1400, 0.4, 5));
         return s;
     }},
    {12, "catch_slowball",
     [] {
         Sound s;
         s.Mix(V(Wave::Triangle, 0, 0.45, 900, 250, 0.5, 3));
         return s;
     }},
    {13, "catch_smallball",
     [] {
         Sound s;
         Arpeggio(s, Wave::Sine, {12, 19, 24}, 0.05, 0.4);
         return s;
     }},
    {14, "catch_normalball",
     [] {
         Sound s;
         // The repeated 0 is struck twice, because each entry of the list gets voices of its own.
         Arpeggio(s, Wave::Triangle, {0, 0, 7}, 0.07, 0.45);
         return s;
     }},
    {15, "catch_threeball",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {0, 4, 7}, 0.07, 0.3);
         return s;
     }},
    {16, "catch_superthreeball",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {0, 4, 7, 12, 16, 19}, 0.05, 0.3);
         return s;
     }},
    {17, "catch_railball",
     [] {
         Sound s;
         Voice v = V(Wave::Sine, 0, 0.5, 1200, 1800, 0.4, 3);
         v.vibrato = 0.5;
         v.vibratoRate = 18;
         s.Mix(v);
         return s;
     }},
    {18, "catch_fireball",
     [] {
         Sound s;
         s.Mix(V(Wave::Noise, 0, 0.6, 1500, 5000, 0.4, 3));
         s.Mix(V(Wave::Saw, 0, 0.4, 150, 300, 0.3, 4));
         return s;
     }},
    {19, "catch_expandboard",
     [] {
         Sound s;
         s.Mix(V(Wave::Square, 0, 0.3, 200, 600, 0.35, 5));
         return s;
     }},
    {20, "catch_shrinkboard",
     [] {
         Sound s;
         // The glide of catch_expandboard turned round; the other values match it, so keep the
         // pair together when tuning.
         s.Mix(V(Wave::Square, 0, 0.3, 600, 200, 0.35, 5));
         return s;
     }},
    {21, "catch_extralife",
     [] {
         Sound s;
         Arpeggio(s, Wave::Triangle, {7, 12, 16, 19, 24}, 0.08, 0.45);
         return s;
     }},
    {22, "catch_skull",
     [] {
         Sound s;
         Arpeggio(s, Wave::Saw, {-12, -13, -18}, 0.14, 0.45);
         return s;
     }},
    {23, "catch_nextlevel",
     [] {
         Sound s;
         s.Mix(V(Wave::Sine, 0, 0.6, 200, 2000, 0.45, 2));
         s.Mix(V(Wave::Noise, 0, 0.6, 2000, 9000, 0.15, 3));
         return s;
     }},
    {24, "catch_laser",
     [] {
         Sound s;
         s.Mix(V(Wave::Square, 0, 0.12, 1800, 900, 0.3, 10));
         // Starts just as the first zap ends, so the two are heard one after the other.
         s.Mix(V(Wave::Square, 0.12, 0.12, 1800, 900, 0.3, 10));
         return s;
     }},
    {25, "catch_ballcatch",
     [] {
         Sound s;
         Arpeggio(s, Wave::Triangle, {5, 0}, 0.08, 0.5);
         return s;
     }},
    {26, "catch_cannon",
     [] {
         Sound s = Explosion(0.25, 0.3);
         Arpeggio(s, Wave::Square, {-12, -5}, 0.1, 0.3, 0.05);
         return s;
     }},
    {27, "bonus_appears",
     [] {
         Sound s;
         Arpeggio(s, Wave::Sine, {19, 24}, 0.05, 0.35);
         return s;
     }},
    {28, "brick_pieces",
     [] {
         Sound s;
         // Five bursts 30 ms apart, each 60 ms long, so neighbours overlap and the whole lasts
         // 0.18 s. Their start rates fall from 7000 to 3400, which also gives each burst a
         // different noise seed.
         for (int i = 0; i < 5; ++i)
             s.Mix(V(Wave::Noise, i * 0.03, 0.06, 7000 - i * 900, 3000, 0.3, 40));
         return s;
     }},
    {29, "explosion", [] { return Explosion(0.9, 0.7); }},
    {30, "indestructible_hit",
     [] {
         Sound s;
         s.Mix(V(Wave::Sine, 0, 0.4, 1200, 1190, 0.35, 9));
         // The two sines are in a ratio of about 1.53, not a whole number, which makes the ring
         // metallic instead of a clear note.
         s.Mix(V(Wave::Sine, 0, 0.4, 1830, 1820, 0.25, 11));
         s.Mix(V(Wave::Noise, 0, 0.02, 9000, 9000, 0.2, 120));
         return s;
     }},
    {31, "catch_thousandpts",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {12, 16, 19, 24, 28}, 0.04, 0.28);
         return s;
     }},
    {32, "catch_bonuscatch",
     [] {
         Sound s;
         Arpeggio(s, Wave::Triangle, {0, 7, 0, 7}, 0.06, 0.4);
         return s;
     }},
    {33, "catch_trailbricks",
     [] {
         Sound s;
         Arpeggio(s, Wave::Sine, {0, 2, 4, 5, 7}, 0.05, 0.4);
         return s;
     }},
    {34, "catch_barrier",
     [] {
         Sound s;
         Voice v = V(Wave::Saw, 0, 0.5, 100, 100, 0.35, 2);
         // Start and end frequency are equal, so the vibrato alone moves this voice: two semitones
         // each way swing it between about 89 and 112 Hz.
         v.vibrato = 2;
         v.vibratoRate = 12;
         s.Mix(v);
         s.Mix(V(Wave::Sine, 0, 0.5, 400, 800, 0.3, 3));
         return s;
     }},
    {35, "catch_droid",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {7, 0, 12, 5}, 0.06, 0.3);
         return s;
     }},
    {36, "catch_madreflections",
     [] {
         Sound s;
         Voice v = V(Wave::Triangle, 0, 0.6, 500, 500, 0.5, 2);
         // Five semitones each way, so the 500 Hz tone sweeps between about 375 and 667 Hz nine
         // times a second.
         v.vibrato = 5;
         v.vibratoRate = 9;
         s.Mix(v);
         return s;
     }},
    {37, "barrier_bounce",
     [] {
         Sound s;
         s.Mix(V(Wave::Sine, 0, 0.15, 700, 1100, 0.45, 15));
         return s;
     }},
    {38, "barrier_gone",
     [] {
         Sound s;
         s.Mix(V(Wave::Saw, 0, 0.4, 400, 80, 0.35, 5));
         s.Mix(V(Wave::Noise, 0, 0.3, 4000, 500, 0.2, 8));
         return s;
     }},
    {39, "click",
     [] {
         Sound s;
         s.Mix(V(Wave::Sine, 0, 0.04, 1500, 1000, 0.45, 60));
         // In a voice this short the 5 ms attack and the 4 ms end ramp leave only about 1 ms
         // between them, so it is much quieter than its volume suggests.
         s.Mix(V(Wave::Noise, 0, 0.01, 8000, 8000, 0.15, 200));
         return s;
     }},
    {40, "catch_eightball",
     [] {
         Sound s;
         Arpeggio(s, Wave::Square, {0, 4, 7, 12, 16, 19, 24, 28}, 0.035, 0.28);
         return s;
     }},
    {41, "catch_aimball",
     [] {
         Sound s;
         s.Mix(V(Wave::Sine, 0, 0.15, 1000, 1000, 0.4, 10));
         s.Mix(V(Wave::Sine, 0.15, 0.2, 1500, 1500, 0.4, 10));
         return s;
     }},
    {42, "window_open",
     [] {
         Sound s;
         s.Mix(V(Wave::Triangle, 0, 0.15, 400, 900, 0.45, 12));
         return s;
     }},
    {43, "window_close",
     [] {
         Sound s;
         s.Mix(V(Wave::Triangle, 0, 0.15, 900, 400, 0.45, 12));
         return s;
     }},
    {44, "perfect_time",
     [] {
         Sound s;
         Arpeggio(s, Wave::Triangle, {12, 16, 19, 24, 19, 24, 28}, 0.07, 0.4);
         return s;
     }},
    {45, "well_done_time",
     [] {
         Sound s;
         Arpeggio(s, Wave::Triangle, {7, 12, 16, 19}, 0.08, 0.4);
         return s;
     }},
    {46, "max_ball_count",
     [] {
         Sound s;
         Arpeggio(s, Wave::Sine, {24, 19, 24, 19, 24}, 0.05, 0.4);
         return s;
     }},
    {47, "max_speed",
     [] {
         Sound s;
         s.Mix(V(Wave::Saw, 0, 0.5, 200, 2500, 0.35, 2));
         return s;
     }},
    {48, "brick_hit_1", [] { return BrickHit(Note(2)); }},
    {49, "brick_hit_2", [] { return BrickHit(Note(5)); }},
    {50, "brick_hit_3", [] { return BrickHit(Note(9)); }},
    {51, "brick_hit_4", [] { return BrickHit(Note(12)); }},
    {52, "fixed_brick_hit",
     [] {
         Sound s;
         s.Mix(V(Wave::Square, 0, 0.1, 180, 150, 0.35, 25));
         s.Mix(V(Wave::Noise, 0, 0.05, 3000, 1500, 0.2, 50));
         return s;
     }},
};

// Writes the low byte first, as WAV requires, whatever the byte order of the machine: 22050, or
// 0x5622, becomes 22 56.
void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Builds the whole file in memory, since the header needs the data size, then writes it in one
// call. An empty sound gives just the 44 header bytes.
bool WriteWav(const Sound& sound, const std::string& path)
{
    std::string data;
    for (double x : sound.s) {
        // Soft clip, then 16 bits.
        const double y = std::tanh(x * 1.2) * 0.9;
        // The tanh keeps any sum within 0.9 of full scale, so a mix of 1.0 becomes about 24585.
        // The casts go through the signed type so that negative samples keep their two's
        // complement bits.
        Put16(data, static_cast<std::uint16_t>(
                        static_cast<std::int16_t>(std::clamp(y * 32767.0, -32768.0, 32767.0))));
    }
    std::string out = "RIFF";
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // chunk's header, then the samples.
    Put32(out, static_cast<std::uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, kRate);
    // Bytes per second, two for each mono sample; the next two fields, bytes per frame and bits
    // per sample, must agree with it.
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    // Binary mode matters on Windows, where text mode would expand each byte of value 10 into two.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "sound_gen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The close comes first in the condition, so the file is closed even after a short write, and
    // an error in flushing the last data counts as failure.
    return std::fclose(f) == 0 && written;
}

} // namespace

// Returns 2 for wrong arguments and 1 at the first file that fails, leaving the files already
// written. The folder must exist, because opening a file does not create it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_gen <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const Slot& slot : kSlots) {
        if (!WriteWav(slot.make(), folder + "/snd_" + slot.name + ".wav"))
            return 1;
    }
    return 0;
}
