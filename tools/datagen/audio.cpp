// Writes the sound records ("soundidx.mul"/"sound.mul": 40-byte header, 16-bit mono PCM at
// 22048 Hz) and the songs of the "music" folder (small standard MIDI files).
#include "ByteWriter.h"
#include "DataSet.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace datagen {

namespace {

constexpr int kRate = 22048;
constexpr int kSoundRecords = 0x1000;
constexpr int kSongs = 49;

enum class Wave { Thud, Noise, Creak, Boom, Tone, Steady };

struct SoundSpec {
    int number;
    const char* name;
    Wave wave;
    int millis;
    int pitch;  // Hz for tonal sounds
};

const SoundSpec kSounds[] = {
    {20, "wind1.wav", Wave::Noise, 400, 0},     {21, "wind2.wav", Wave::Noise, 500, 0},
    {22, "wind3.wav", Wave::Noise, 300, 0},     {40, "thunder.wav", Wave::Boom, 600, 50},
    {41, "lightning.wav", Wave::Boom, 250, 90}, {44, "chestclose.wav", Wave::Creak, 200, 180},
    {45, "chestopen.wav", Wave::Creak, 220, 220}, {46, "boxclose.wav", Wave::Thud, 120, 140},
    {47, "boxopen.wav", Wave::Creak, 150, 260}, {72, "bagopen.wav", Wave::Noise, 120, 0},
    {79, "pouchopen.wav", Wave::Noise, 100, 0}, {88, "bagclose.wav", Wave::Noise, 100, 0},
    {235, "door.wav", Wave::Creak, 300, 150},   {297, "hoof1.wav", Wave::Thud, 90, 110},
    {298, "hoof2.wav", Wave::Thud, 90, 130},    {299, "step1.wav", Wave::Thud, 70, 90},
    {300, "step2.wav", Wave::Thud, 70, 100},    {331, "grunt1.wav", Wave::Tone, 150, 140},
    {332, "grunt2.wav", Wave::Tone, 150, 150},  {333, "grunt3.wav", Wave::Tone, 150, 160},
    {334, "grunt4.wav", Wave::Tone, 150, 170},  {335, "grunt5.wav", Wave::Tone, 150, 180},
    // Two ambient loops of a steady level: whole periods in 2 seconds, so they loop without
    // a click. And the end of a remapping chain (602 -> 603 -> 501 in "sound.def").
    {500, "ambient1.wav", Wave::Steady, 2000, 441}, {501, "ambient2.wav", Wave::Steady, 2000, 551},
    {603, "chain.wav", Wave::Steady, 1000, 331},
    {340, "grunt6.wav", Wave::Tone, 150, 220},  {341, "grunt7.wav", Wave::Tone, 150, 230},
    {342, "grunt8.wav", Wave::Tone, 150, 240},  {343, "grunt9.wav", Wave::Tone, 150, 250},
    {344, "grunt10.wav", Wave::Tone, 150, 260}, {581, "season.wav", Wave::Tone, 400, 440},
};

std::vector<uint8_t> Sound(const SoundSpec& s) {
    ByteWriter w;
    w.Text(s.name, 40);
    int count = kRate * s.millis / 1000;
    uint32_t noise = 0x12345678u ^ static_cast<uint32_t>(s.number);
    for (int i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = 1.0 - static_cast<double>(i) / count;  // linear fade to silence
        noise = noise * 1664525u + 1013904223u;
        double n = static_cast<double>(noise >> 16) / 32768.0 - 1.0;
        double v = 0;
        switch (s.wave) {
        case Wave::Thud: v = std::sin(2 * M_PI * s.pitch * t) * env * env + 0.2 * n * env * env * env; break;
        case Wave::Noise: v = 0.5 * n * std::sin(M_PI * i / count); break;
        case Wave::Creak: v = std::sin(2 * M_PI * (s.pitch + 60 * std::sin(40 * t)) * t) * 0.6 * env; break;
        case Wave::Boom: v = (0.7 * n + 0.3 * std::sin(2 * M_PI * s.pitch * t)) * env * env; break;
        case Wave::Tone: v = std::sin(2 * M_PI * s.pitch * t) * (std::sin(2 * M_PI * s.pitch * 1.5 * t) * 0.3 + 0.7) * env * 0.7; break;
        case Wave::Steady: v = std::sin(2 * M_PI * s.pitch * t) * 0.8; break;
        }
        w.I16(static_cast<int>(std::lround(v * 20000)));
    }
    return std::move(w.Bytes());
}

void VarLen(ByteWriter& w, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    bytes[n++] = v & 0x7F;
    while (v >>= 7) bytes[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    while (n) w.U8(bytes[--n]);
}

void BE32(ByteWriter& w, uint32_t v) {
    w.U8(v >> 24);
    w.U8(v >> 16);
    w.U8(v >> 8);
    w.U8(v);
}

// A format-0 MIDI file: tempo, an instrument and a tune of sixteen notes drawn from a
// pentatonic scale, different for every song number, played four times (19.2 seconds: longer
// than the 10 seconds a playing song is kept).
std::vector<uint8_t> Song(int n) {
    static const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
    ByteWriter track;
    VarLen(track, 0);
    track.U8(0xFF); track.U8(0x51); track.U8(3);  // tempo: 600000 us per quarter note
    track.U8(0x09); track.U8(0x27); track.U8(0xC0);
    VarLen(track, 0);
    track.U8(0xC0);
    track.U8(n % 8 * 8);  // program
    uint32_t seed = 0;
    for (int i = 0; i < 64; ++i) {
        if (i % 16 == 0) seed = 2654435761u * static_cast<uint32_t>(n + 1);
        seed = seed * 1103515245u + 12345u;
        int note = 55 + (n % 5) + scale[(seed >> 16) % 8];
        VarLen(track, 0);
        track.U8(0x90); track.U8(note); track.U8(80);
        VarLen(track, 240);
        track.U8(0x80); track.U8(note); track.U8(0);
    }
    VarLen(track, 0);
    track.U8(0xFF); track.U8(0x2F); track.U8(0);
    ByteWriter w;
    w.Raw("MThd");
    BE32(w, 6);
    w.U8(0); w.U8(0);    // format 0
    w.U8(0); w.U8(1);    // one track
    w.U8(0x01); w.U8(0xE0);  // 480 ticks per quarter note
    w.Raw("MTrk");
    BE32(w, static_cast<uint32_t>(track.Size()));
    w.Raw(track.Bytes());
    return std::move(w.Bytes());
}

}  // namespace

std::string SongFileName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "song%02d.mid", n);
    return name;
}

void WriteAudio(DataSet& set) {
    IndexedWriter sounds(kSoundRecords);
    std::string list;
    for (const SoundSpec& s : kSounds) {
        sounds.Put(s.number, Sound(s));
        list += (list.empty() ? "" : " ") + std::to_string(s.number);
    }
    // Records that never play: 502 is the 40-byte header alone; 504 has 41 bytes (half a
    // sample). 503 has an odd length: 1000 samples and a stray byte.
    ByteWriter headerOnly;
    headerOnly.Text("header.wav", 40);
    sounds.Put(502, headerOnly.Bytes());
    ByteWriter odd;
    odd.Text("odd.wav", 40);
    for (int i = 0; i < 1000; ++i) odd.I16(i % 100 < 50 ? 12000 : -12000);
    odd.U8(0x7F);
    sounds.Put(503, odd.Bytes());
    ByteWriter half;
    half.Text("half.wav", 40);
    half.U8(0x40);
    sounds.Put(504, half.Bytes());
    list += " 502 503 504";
    set.Add("soundidx.mul", std::move(sounds.Index()));
    set.Add("sound.mul", std::move(sounds.Content()));
    set.Set("sounds", list + " (22048 Hz, 16-bit mono, 40-byte header holding the name)");
    std::string songs;
    for (int n = 0; n < kSongs; ++n) {
        set.Add("music/" + SongFileName(n), Song(n));
        songs += (n ? " " : "") + SongFileName(n);
    }
    set.Set("song_files", songs);
}

}  // namespace datagen
