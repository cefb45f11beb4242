/*
 * Feeds a streamed render from a WAV reader or, when the reader is null, from a generated buffer
 * read at a running frame position, and writes each processed block to a WAV writer. start must
 * run before any block: it fixes the output channel count and opens the writer with it. Each
 * side's blocks also go into its own LevelMeter.
 */
#include "file_render.h"

namespace tarvik::host {

FileRenderIO::FileRenderIO(WavReader* r, const juce::AudioBuffer<float>& g, WavWriter& w, double rate, std::int64_t n)
    : reader(r), generated(g), writer(w), sampleRate(rate), frames(n)
{
}

void FileRenderIO::start(Layout layout)
{
    outputChannels = channelsOf(layout).outputs;
    writer.begin(outputChannels, sampleRate, frames);
}

void FileRenderIO::readInput(juce::AudioBuffer<float>& block, int n)
{
    int channels = 0;
    if (reader != nullptr) {
        channels = reader->format().channels;
        reader->read(block, n);
    } else {
        channels = generated.getNumChannels();
        for (int c = 0; c < channels; ++c)
            block.copyFrom(c, 0, generated, c, static_cast<int>(position), n);
    }
    position += n;
    // Only the source's own channel count is metered, so a mono file feeding a stereo block counts
    // one channel.
    input.add(block, channels, n);
}

void FileRenderIO::writeOutput(const juce::AudioBuffer<float>& block, int n)
{
    // The input was checked as it was read, so this is the plug-in's doing.
    if (const auto bad = firstNonFinite(block, outputChannels, n))
        throw HostError("the plug-in produced a non-finite output from finite input: " + describeNonFinite(*bad, written));
    writer.write(block, n);
    output.add(block, outputChannels, n);
    // written is the offset passed to describeNonFinite, so a reported frame counts from the start
    // of the output file.
    written += n;
}

}  // namespace tarvik::host
