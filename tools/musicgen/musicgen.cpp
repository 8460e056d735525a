// musicgen: renders a song recipe (a small text score) into an Ogg Vorbis file that loops without
// a seam, or, with "loop 0", a tune played once that ends in silence.
//
//   musicgen RECIPE.song OUTPUT.ogg
//
// The song is rendered into a buffer exactly one loop long: whatever rings past the loop's end
// (note tails, the reverb) wraps round to its beginning, and the reverb runs over the loop twice
// so that its state at the start is the state the end leaves behind. Playing the file over and
// over therefore continues the waveform across the wrap. A tune played once ("loop 0") is rendered
// with "tail" seconds after its last bar for the notes and the reverb to die away, and fades out
// over its last 50 ms. The recipe format is described in content/README.md.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

[[noreturn]] void Fail(const std::string& where, const std::string& message) {
    std::cerr << where << ": " << message << "\n";
    std::exit(1);
}

// A sine read from a table: the renderer adds many partials per sample, and the build runs it
// under the sanitizers, where std::sin is slow.
class SineTable {
public:
    SineTable() {
        for (size_t i = 0; i <= kSize; ++i)
            m_values[i] = std::sin(kTwoPi * double(i) / kSize);
    }
    // The sine of 2 pi times the phase (in turns).
    double operator()(double turns) const {
        const double position = (turns - std::floor(turns)) * kSize;
        const size_t index = size_t(position);
        const double fraction = position - double(index);
        return m_values[index] + fraction * (m_values[index + 1] - m_values[index]);
    }

private:
    static constexpr size_t kSize = 8192;
    std::array<double, kSize + 1> m_values{};
};

const SineTable& Sine() {
    static const SineTable table;
    return table;
}

struct Instrument {
    std::string kind; // bell, pluck, pad or shaker
    double gain = 0.3;
    double pan = 0.0;     // -1 left .. 1 right
    double attack = 0.01; // seconds
    double decay = 1.0;   // seconds for the level to fall to 1/e (bell, pluck, shaker)
    double release = 0.3; // seconds for the level to fall to 1/e after the note ends
    double ratio = 2.0;   // bell: modulator frequency over carrier frequency
    double index = 1.5;   // bell: modulation depth at the note's start
    double detune = 7.0;  // pad: cents between its three voices
    double cutoff = 4000; // pad: highest partial; shaker: band centre (Hz)
    double bright = 0.6;  // pluck: how strong the upper partials are (0..1)
    double reverb = 0.3;  // share sent to the reverb
};

struct Note {
    std::string instrument;
    double beat = 0;  // start, in beats from the loop's start
    double beats = 0; // length, in beats
    double frequency = 0;
    double velocity = 1;
};

struct Song {
    double tempo = 100;
    int meter = 4;
    int bars = 8;
    double quality = 0.4;
    double peak = 0.8;
    double reverbMix = 0.25;
    double reverbRoom = 0.8;
    bool loop = true;
    double tail = 3.0; // seconds after the last bar, for a tune played once
    std::map<std::string, Instrument> instruments;
    std::vector<Note> notes;
};

double ParseNumber(const std::string& text, const std::string& where) {
    const size_t slash = text.find('/');
    char* end = nullptr;
    if (slash != std::string::npos) {
        const double a = std::strtod(text.substr(0, slash).c_str(), &end);
        const double b = std::strtod(text.substr(slash + 1).c_str(), &end);
        if (*end != '\0' || b == 0) Fail(where, "not a number: " + text);
        return a / b;
    }
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') Fail(where, "not a number: " + text);
    return value;
}

// "C4" is middle C; "#" raises and "b" lowers by a semitone: "F#5", "Bb3".
double NoteFrequency(const std::string& name, const std::string& where) {
    static const std::map<char, int> kSemitones{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                {'G', 7}, {'A', 9}, {'B', 11}};
    if (name.size() < 2 || !kSemitones.count(name[0])) Fail(where, "not a note: " + name);
    int semitone = kSemitones.at(name[0]);
    size_t at = 1;
    while (at < name.size() && (name[at] == '#' || name[at] == 'b'))
        semitone += name[at++] == '#' ? 1 : -1;
    const int octave = int(ParseNumber(name.substr(at), where));
    const int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

void SetParameter(Instrument& instrument, const std::string& pair, const std::string& where) {
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) Fail(where, "expected key=value: " + pair);
    const std::string key = pair.substr(0, equals);
    const double value = ParseNumber(pair.substr(equals + 1), where);
    std::map<std::string, double*> fields{
        {"gain", &instrument.gain},     {"pan", &instrument.pan},         {"attack", &instrument.attack},
        {"decay", &instrument.decay},   {"release", &instrument.release}, {"ratio", &instrument.ratio},
        {"index", &instrument.index},   {"detune", &instrument.detune},   {"cutoff", &instrument.cutoff},
        {"bright", &instrument.bright}, {"reverb", &instrument.reverb}};
    if (!fields.count(key)) Fail(where, "unknown instrument setting: " + key);
    *fields[key] = value;
}

// part INSTRUMENT BAR STEP [vel=V] : tokens. A token is a note, notes joined by "+" (a chord),
// "." (a rest) or "-" (the previous token sounds one step longer).
void ReadPart(Song& song, std::istringstream& words, const std::string& where) {
    std::string instrument, barText, stepText, word;
    words >> instrument >> barText >> stepText;
    if (!song.instruments.count(instrument)) Fail(where, "unknown instrument: " + instrument);
    const double bar = ParseNumber(barText, where);
    const double step = ParseNumber(stepText, where);
    double velocity = 1.0;
    while (words >> word && word != ":") {
        if (word.rfind("vel=", 0) != 0) Fail(where, "expected vel=V or ':' but found " + word);
        velocity = ParseNumber(word.substr(4), where);
    }
    if (word != ":") Fail(where, "a part needs ':' before its notes");
    double beat = (bar - 1) * song.meter;
    std::vector<size_t> sounding; // the notes of the previous token, which "-" lengthens
    while (words >> word) {
        if (word == "-") {
            for (size_t index : sounding)
                song.notes[index].beats += step;
        } else if (word == ".") {
            sounding.clear();
        } else {
            sounding.clear();
            std::istringstream chord(word);
            std::string name;
            while (std::getline(chord, name, '+')) {
                sounding.push_back(song.notes.size());
                song.notes.push_back({instrument, beat, step, NoteFrequency(name, where), velocity});
            }
        }
        beat += step;
    }
}

Song ReadSong(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail(path, "cannot be read");
    Song song;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        // A comment starts at a "#" that begins a word ("F#4" is a note).
        for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
            if (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1]))) {
                line.resize(at);
                break;
            }
        std::istringstream words(line);
        std::string command, value;
        if (!(words >> command)) continue;
        if (command == "part") {
            ReadPart(song, words, where);
            continue;
        }
        if (command == "instrument") {
            std::string name;
            Instrument instrument;
            if (!(words >> name >> instrument.kind)) Fail(where, "instrument NAME KIND key=value...");
            if (instrument.kind != "bell" && instrument.kind != "pluck" && instrument.kind != "pad" &&
                instrument.kind != "shaker")
                Fail(where, "unknown instrument kind: " + instrument.kind);
            while (words >> value)
                SetParameter(instrument, value, where);
            song.instruments[name] = instrument;
            continue;
        }
        std::vector<double> numbers;
        while (words >> value)
            numbers.push_back(ParseNumber(value, where));
        const std::map<std::string, size_t> kCounts{{"tempo", 1}, {"meter", 1},  {"bars", 1}, {"quality", 1},
                                                    {"peak", 1},  {"reverb", 2}, {"loop", 1}, {"tail", 1}};
        if (!kCounts.count(command)) Fail(where, "unknown command: " + command);
        if (numbers.size() != kCounts.at(command)) Fail(where, "wrong number of values for " + command);
        if (command == "tempo") song.tempo = numbers[0];
        if (command == "meter") song.meter = int(numbers[0]);
        if (command == "bars") song.bars = int(numbers[0]);
        if (command == "quality") song.quality = numbers[0];
        if (command == "peak") song.peak = numbers[0];
        if (command == "reverb") song.reverbMix = numbers[0], song.reverbRoom = numbers[1];
        if (command == "loop") song.loop = numbers[0] != 0;
        if (command == "tail") song.tail = numbers[0];
    }
    if (song.tempo <= 0 || song.meter <= 0 || song.bars <= 0)
        Fail(path, "tempo, meter and bars must be positive");
    if (song.tail < 0) Fail(path, "the tail cannot be negative");
    return song;
}

// A stereo buffer exactly one loop long; writes past its end wrap to its start, or, for a tune
// played once, are dropped.
struct LoopBuffer {
    LoopBuffer(size_t frames, bool wrap) : left(frames), right(frames), wrap(wrap) {}
    void Add(size_t frame, double l, double r) {
        if (wrap) frame %= left.size();
        if (frame >= left.size()) return;
        left[frame] += l;
        right[frame] += r;
    }
    std::vector<double> left, right;
    bool wrap;
};

// The level of a note, sample by sample: a linear attack, then (unless it sustains) an
// exponential decay, and after the note ends an exponential release.
class Envelope {
public:
    Envelope(const Instrument& in, double held, bool sustains)
        : m_attack(std::max(1.0, in.attack * kRate)), m_held(held * kRate),
          m_decay(sustains ? 1.0 : std::exp(-1.0 / (in.decay * kRate))),
          m_release(std::exp(-1.0 / (in.release * kRate))) {}
    double Next() {
        double level = m_frame < m_attack ? m_frame / m_attack : 1.0;
        if (m_frame >= m_attack) m_decayed *= m_decay;
        if (m_frame >= m_held) m_released *= m_release;
        ++m_frame;
        return level * m_decayed * m_released;
    }

private:
    double m_attack, m_held, m_decay, m_release;
    double m_frame = 0, m_decayed = 1, m_released = 1;
};

// One period of a bright, softened saw with the partials below the cutoff, for the pad.
std::vector<double> PadWave(double f, double cutoff) {
    std::vector<double> wave(2048);
    for (int k = 1; k <= 12 && k * f < cutoff; ++k)
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] += Sine()(double(k) * double(i) / double(wave.size())) / (k * k * 0.5 + 0.5 * k);
    return wave;
}

double ReadWave(const std::vector<double>& wave, double turns) {
    const double position = (turns - std::floor(turns)) * double(wave.size());
    const size_t index = size_t(position) % wave.size();
    const double fraction = position - std::floor(position);
    return wave[index] + fraction * (wave[(index + 1) % wave.size()] - wave[index]);
}

// The note's samples, one mono value per frame, `frames` long.
std::vector<double> NoteSamples(const Instrument& in, const Note& note, double held, size_t frames,
                                uint32_t seed) {
    const SineTable& sine = Sine();
    const double f = note.frequency;
    std::vector<double> out(frames);
    Envelope envelope(in, held, in.kind == "pad");
    if (in.kind == "bell") {
        // Two-operator FM: the modulation fades faster than the tone, so the attack glints.
        const double fade = std::exp(-1.0 / (0.4 * in.decay * kRate));
        double depth = in.index;
        for (size_t i = 0; i < frames; ++i, depth *= fade) {
            const double t = double(i) / kRate;
            const double modulator = depth * sine(in.ratio * f * t);
            out[i] = envelope.Next() * sine(f * t + modulator / kTwoPi);
        }
    } else if (in.kind == "pluck") {
        // Additive string: upper partials are weaker and die sooner.
        std::vector<double> level, fall;
        double weight = 1;
        for (int k = 1; k <= 8 && k * f < 16000; ++k, weight *= in.bright) {
            level.push_back(0.7 * weight / k);
            fall.push_back(std::exp(-(k - 1) * 1.5 / (in.decay * kRate)));
        }
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            double sum = 0;
            for (size_t k = 0; k < level.size(); ++k) {
                sum += level[k] * sine(double(k + 1) * f * t);
                level[k] *= fall[k];
            }
            out[i] = envelope.Next() * sum;
        }
    } else if (in.kind == "pad") {
        // Three detuned voices: a warm, slowly breathing chord bed.
        std::vector<std::vector<double>> waves;
        std::vector<double> frequencies;
        for (int voice = -1; voice <= 1; ++voice) {
            frequencies.push_back(f * std::pow(2.0, voice * in.detune / 1200.0));
            waves.push_back(PadWave(frequencies.back(), in.cutoff));
        }
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            double sum = 0;
            for (size_t v = 0; v < waves.size(); ++v)
                sum += ReadWave(waves[v], frequencies[v] * t + 0.3 * double(v));
            out[i] = 0.35 * envelope.Next() * sum;
        }
    } else {
        // Shaker: white noise through a two-pole band-pass around the cutoff.
        uint32_t noise = seed * 2654435761u + 12345u;
        const double w = kTwoPi * in.cutoff / kRate, q = 1.2;
        const double alpha = std::sin(w) / (2 * q), a0 = 1 + alpha, c = 2 * std::cos(w);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = 0; i < frames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double x = double(noise >> 8) / double(1u << 24) * 2.0 - 1.0;
            const double y = (alpha * x - alpha * x2 + c * y1 - (1 - alpha) * y2) / a0;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            out[i] = 2.5 * envelope.Next() * y;
        }
    }
    return out;
}

void RenderNote(const Song& song, const Instrument& in, const Note& note, uint32_t seed, LoopBuffer& dry,
                LoopBuffer& send) {
    const double secondsPerBeat = 60.0 / song.tempo;
    const double held = note.beats * secondsPerBeat;
    // Long enough for the sound to fall below a thousandth of its level.
    const double tail =
        in.kind == "pad" ? held + 7 * in.release : std::min(held + 7 * in.release, 7 * in.decay);
    const size_t start = size_t(std::llround(note.beat * secondsPerBeat * kRate));
    const double angle = (in.pan + 1) * std::numbers::pi / 4; // equal-power pan
    const double gl = std::cos(angle) * in.gain * note.velocity,
                 gr = std::sin(angle) * in.gain * note.velocity;
    const std::vector<double> samples = NoteSamples(in, note, held, size_t(tail * kRate), seed);
    for (size_t i = 0; i < samples.size(); ++i) {
        dry.Add(start + i, gl * samples[i], gr * samples[i]);
        send.Add(start + i, gl * samples[i] * in.reverb, gr * samples[i] * in.reverb);
    }
}

// A small plate: four damped combs and two all-passes per channel, the right channel's delays a
// little longer for width.
class Reverb {
public:
    Reverb(double room, int spread) {
        for (int length : {1116, 1188, 1277, 1356})
            m_combs.push_back({std::vector<double>(length + spread), 0, 0});
        for (int length : {556, 441})
            m_allpasses.push_back({std::vector<double>(length + spread), 0, 0});
        m_feedback = room;
    }
    double Process(double input) {
        double out = 0;
        for (Line& comb : m_combs) {
            const double delayed = comb.buffer[comb.at];
            comb.store = delayed * 0.75 + comb.store * 0.25; // damping
            comb.buffer[comb.at] = input + comb.store * m_feedback;
            comb.at = (comb.at + 1) % comb.buffer.size();
            out += delayed;
        }
        for (Line& allpass : m_allpasses) {
            const double delayed = allpass.buffer[allpass.at];
            allpass.buffer[allpass.at] = out + delayed * 0.5;
            allpass.at = (allpass.at + 1) % allpass.buffer.size();
            out = delayed - out;
        }
        return out * 0.25;
    }

private:
    struct Line {
        std::vector<double> buffer;
        size_t at;
        double store;
    };
    std::vector<Line> m_combs, m_allpasses;
    double m_feedback = 0.8;
};

void WriteOgg(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              double quality) {
    std::ofstream out(path, std::ios::binary);
    if (!out) Fail(path, "cannot be written");
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kRate, float(quality)) != 0)
        Fail(path, "the encoder refused the settings");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    auto write = [&out](const ogg_page& p) {
        out.write(reinterpret_cast<const char*>(p.header), p.header_len);
        out.write(reinterpret_cast<const char*>(p.body), p.body_len);
    };
    ogg_packet header, commentHeader, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codebooks);
    while (ogg_stream_flush(&stream, &page) != 0)
        write(page);
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    write(page);
            }
        }
    };
    constexpr size_t kChunk = 4096;
    for (size_t done = 0; done < left.size(); done += kChunk) {
        const size_t n = std::min(kChunk, left.size() - done);
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        std::copy_n(left.begin() + long(done), n, buffer[0]);
        std::copy_n(right.begin() + long(done), n, buffer[1]);
        vorbis_analysis_wrote(&dsp, int(n));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        write(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (!out) Fail(path, "could not be written whole");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: musicgen RECIPE.song OUTPUT.ogg\n";
        return 2;
    }
    const Song song = ReadSong(argv[1]);
    const double seconds = song.bars * song.meter * 60.0 / song.tempo + (song.loop ? 0.0 : song.tail);
    const size_t frames = size_t(std::llround(seconds * kRate));
    LoopBuffer dry(frames, song.loop), send(frames, song.loop);
    uint32_t seed = 0;
    for (const Note& note : song.notes)
        RenderNote(song, song.instruments.at(note.instrument), note, ++seed, dry, send);

    // Twice round a loop: the second pass starts with the reverb the loop's end leaves behind. A tune
    // played once starts in silence.
    Reverb left(song.reverbRoom, 0), right(song.reverbRoom, 23);
    std::vector<double> wetLeft(frames), wetRight(frames);
    for (int pass = song.loop ? 0 : 1; pass < 2; ++pass)
        for (size_t i = 0; i < frames; ++i) {
            wetLeft[i] = left.Process(send.left[i]);
            wetRight[i] = right.Process(send.right[i]);
        }

    double peak = 1e-9;
    for (size_t i = 0; i < frames; ++i) {
        dry.left[i] += song.reverbMix * wetLeft[i];
        dry.right[i] += song.reverbMix * wetRight[i];
        peak = std::max({peak, std::abs(dry.left[i]), std::abs(dry.right[i])});
    }
    const double scale = song.peak / peak;
    const size_t fade = song.loop ? 0 : std::min(frames, size_t(kRate / 20));
    std::vector<float> outLeft(frames), outRight(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double level = i + fade >= frames ? double(frames - i) / double(fade + 1) : 1.0;
        outLeft[i] = float(dry.left[i] * scale * level);
        outRight[i] = float(dry.right[i] * scale * level);
    }
    WriteOgg(argv[2], outLeft, outRight, song.quality);
    return 0;
}
