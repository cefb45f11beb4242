// WAV files in and out, streamed block by block.
//
// In: PCM (8, 16, 24, 32 bits) and IEEE float (32, 64 bits), plain or
// WAVE_FORMAT_EXTENSIBLE. A data chunk that claims more than the file holds, or
// a size of 0 followed by audio (a header never finished), is read up to the
// last whole frame present; the reader says so. An odd-sized chunk whose pad
// byte is missing is read as its writer meant it. A float sample that is not a
// finite number is damage: reading it throws, naming where it is.
//
// Out: 32-bit float. The file is written beside the target under a temporary
// name and renamed over it only when complete, so a failure leaves an existing
// target as it was; anything at the target but a regular file is refused.
#pragma once

#include "output_file.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tarvik::host {

struct WavFormat {
    int channels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;          // container bits
    bool isFloat = false;
    std::int64_t headerFrames = 0;  // what the data chunk's size says
    std::int64_t frames = 0;        // whole frames read: those the file holds, at most
                                    // headerFrames unless that is 0
};

class WavReader {
public:
    // Opens the file and reads its header; throws HostError with the reason.
    explicit WavReader(const std::string& path);
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const WavFormat& format() const { return fmt; }
    // The header's length and the frames read differ (a file cut short, or a
    // header never finished).
    bool truncated() const { return fmt.frames != fmt.headerFrames; }
    std::int64_t remaining() const { return fmt.frames - position; }

    // Reads the next n frames (at most remaining()) into the first n samples of
    // channels 0 .. channels-1 of dest; throws HostError on a read error or a
    // sample that is not a finite number.
    void read(juce::AudioBuffer<float>& dest, int n);

private:
    std::string path;
    std::FILE* file = nullptr;
    WavFormat fmt;
    int blockAlign = 0;
    std::int64_t position = 0;
    std::vector<unsigned char> raw;
};

class WavWriter {
public:
    // Checks the target and creates the temporary file beside it (see
    // OutputFile); throws HostError ("cannot write PATH: ...").
    explicit WavWriter(const std::string& path);

    // The most frames of the given channel count a WAV file can hold.
    static std::int64_t maxFrames(int channels);

    // Sets the format; frames is the length to come, refused when a WAV file
    // cannot hold it. Call once, before write().
    void begin(int channels, double sampleRate, std::int64_t frames);
    // Appends the first n samples of channels 0 .. channels-1.
    void write(const juce::AudioBuffer<float>& block, int n);
    // Completes the header and puts the file in place of the target.
    void commit();

private:
    void writeHeader();

    OutputFile file;
    int channels = 0;
    double sampleRate = 0.0;
    std::int64_t framesWritten = 0;
    std::uint64_t dataOffset = 0;  // where the next samples go
    std::vector<float> interleaved;
};

// A whole file in memory (tests and short files).
struct WavData {
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    std::int64_t headerFrames = 0;
};
WavData readWav(const std::string& path);

}  // namespace tarvik::host
