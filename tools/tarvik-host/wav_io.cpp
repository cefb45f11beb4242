#include "wav_io.h"

#include "host_session.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tarvik::host {

namespace {

juce::File resolve(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
}

}  // namespace

WavData readWav(const std::string& path)
{
    const auto file = resolve(path);
    if (!file.existsAsFile())
        throw HostError("cannot read WAV file " + path + ": no such file");
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (!stream->openedOk())
        throw HostError("cannot read WAV file " + path + ": " + stream->getStatus().getErrorMessage().toStdString());

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        throw HostError("cannot read WAV file " + path + ": not a WAV file");
    if (reader->numChannels < 1 || reader->numChannels > 64)
        throw HostError("cannot read WAV file " + path + ": unsupported channel count");
    if (!(reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        throw HostError("cannot read WAV file " + path + ": unsupported sample rate");
    if (reader->lengthInSamples < 1)
        throw HostError("cannot read WAV file " + path + ": no samples");
    // At most 2^28 samples over all channels (1 GiB of floats).
    if (reader->lengthInSamples > (static_cast<juce::int64>(1) << 28) / reader->numChannels)
        throw HostError("cannot read WAV file " + path + ": too long");

    WavData data;
    data.sampleRate = reader->sampleRate;
    const int n = static_cast<int>(reader->lengthInSamples);
    data.audio.setSize(static_cast<int>(reader->numChannels), n);
    data.audio.clear();
    if (!reader->read(&data.audio, 0, n, 0, true, true))
        throw HostError("cannot read WAV file " + path + ": read error");
    return data;
}

void checkWritable(const std::string& path)
{
    const auto file = resolve(path);
    if (file.isDirectory())
        throw HostError("cannot write " + path + ": it is a folder");
    if (!file.getParentDirectory().isDirectory())
        throw HostError("cannot write " + path + ": no folder " + file.getParentDirectory().getFullPathName().toStdString());
}

void writeWav(const std::string& path, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    checkWritable(path);
    const auto file = resolve(path);
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        throw HostError("cannot write " + path + ": " + stream->getStatus().getErrorMessage().toStdString());

    juce::WavAudioFormat format;
    // 32 bits per sample selects IEEE float data in this writer.
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
        throw HostError("cannot write " + path + ": no WAV writer for this format");
    stream.release();  // the writer owns the stream now
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        throw HostError("cannot write " + path + ": write error");
    writer.reset();
    if (!file.existsAsFile())
        throw HostError("cannot write " + path);
}

}  // namespace tarvik::host
