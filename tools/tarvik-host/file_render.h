// The render command's input and output: a WAV file or a generated signal in,
// a WAV file out, block by block, with the levels of both sides. A sample that
// is not a finite number stops the render (HostError) before it is written: in
// the input it is damage (the reader says where), in the output the plug-in's
// fault.
#pragma once

#include "host_session.h"
#include "wav_io.h"

namespace tarvik::host {

class FileRenderIO : public RenderIO {
public:
    // Input from the reader when given, else from the generated buffer.
    FileRenderIO(WavReader* reader, const juce::AudioBuffer<float>& generated, WavWriter& writer, double sampleRate,
                 std::int64_t frames);

    void start(Layout layout) override;
    void readInput(juce::AudioBuffer<float>& block, int n) override;
    void writeOutput(const juce::AudioBuffer<float>& block, int n) override;

    Levels inputLevels() const { return input.levels(); }
    Levels outputLevels() const { return output.levels(); }

private:
    WavReader* reader;
    const juce::AudioBuffer<float>& generated;
    WavWriter& writer;
    double sampleRate;
    std::int64_t frames;
    std::int64_t position = 0;  // frames read
    std::int64_t written = 0;   // frames written
    int outputChannels = 0;
    LevelMeter input;
    LevelMeter output;
};

}  // namespace tarvik::host
