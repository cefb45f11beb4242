// WAV files in and out (any PCM or float WAV in, 32-bit float WAV out).
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

namespace tarvik::host {

struct WavData {
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

// Throws HostError when the file cannot be read as a WAV file.
WavData readWav(const std::string& path);

// Throws HostError when the path cannot take a file (no such folder, a folder).
void checkWritable(const std::string& path);

// Throws HostError when the file cannot be written.
void writeWav(const std::string& path, const juce::AudioBuffer<float>& audio, double sampleRate);

}  // namespace tarvik::host
