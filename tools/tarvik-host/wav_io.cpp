/*
 * Reads WAV files into float buffers and writes 32-bit float WAV files. WavReader's constructor
 * walks the RIFF chunks once, checks the format chunk, works out how many whole frames are really
 * present, and leaves the stream at the first audio byte, so each read() continues from there and
 * only counts frames in position. readWav wraps one reader to load a whole file at once. WavWriter
 * must be driven as begin(), then any number of write() calls, then commit(): begin writes a
 * header with zero lengths, write appends interleaved samples after it, and commit rewrites the
 * header with the real counts before the OutputFile puts the file in place.
 */
#include "wav_io.h"

#include "host_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tarvik::host {

namespace {

// Little-endian decoding byte by byte, so the result does not depend on the host's byte order.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Takes a 32-bit value but emits only its low 16 bits, lowest byte first.
void put16(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Little-endian: the low half goes out first, then the high half.
void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The caller must pass errno before any other call can change it.
std::string errorText(int error) { return std::strerror(error); }

// The tail of the KSDATAFORMAT_SUBTYPE GUIDs of an extensible format chunk;
// the first two bytes are the plain format code.
constexpr unsigned char subformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xFFFE;

// Header of the files written here: RIFF, fmt (18 bytes), fact, data.
constexpr std::uint32_t riffOverhead = 4 + (8 + 18) + (8 + 4) + 8;
// riffOverhead is 4 + 26 + 12 + 8 = 50, so this caps the data at 0xFFFFFFFF - 50 bytes and the
// RIFF size field, overhead plus data, still fits in 32 bits.
constexpr std::int64_t maxDataBytes = 0xFFFFFFFFll - riffOverhead;

}  // namespace

//==============================================================================
// Reading

WavReader::WavReader(const std::string& p) : path(p)
{
    // Never returns. Every call made after fopen sits inside the try below, so the handle is
    // closed before the exception leaves.
    auto fail = [&](const std::string& reason) -> void {
        throw HostError("cannot read WAV file " + path + ": " + reason);
    };

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail(errno == ENOENT ? "no such file" : errorText(errno));
    if (!S_ISREG(st.st_mode))
        fail("not a regular file");
    const std::int64_t fileSize = st.st_size;
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        fail(errorText(errno));

    // Seeks to an absolute offset on each call, so calls may come in any order; a short read
    // counts as failure.
    auto readAt = [&](std::int64_t offset, unsigned char* dest, std::size_t bytes) {
        return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(dest, 1, bytes, file) == bytes;
    };
    // Whether a plausible chunk header starts at offset: four printable ASCII
    // characters, and a size that stays inside the file (a data chunk may claim
    // more: the file may have been cut short).
    auto chunkAt = [&](std::int64_t offset) {
        unsigned char h[8];
        if (offset + 8 > fileSize || !readAt(offset, h, 8))
            return false;
        for (int i = 0; i < 4; ++i)
            if (h[i] < 0x20 || h[i] > 0x7E)
                return false;
        return std::memcmp(h, "data", 4) == 0 || offset + 8 + static_cast<std::int64_t>(le32(h + 4)) <= fileSize;
    };

    // Close the file again on every failure below.
    try {
        unsigned char head[12];
        if (fileSize < 12 || !readAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0
            || std::memcmp(head + 8, "WAVE", 4) != 0)
            fail("not a RIFF/WAVE file");

        bool haveFormat = false;
        bool haveData = false;
        // Forty bytes hold the extensible layout; a longer chunk is read only that far, and a
        // shorter one leaves the rest zero.
        unsigned char fmtChunk[40] = {};
        std::uint32_t fmtSize = 0;
        std::int64_t dataOffset = 0;
        std::int64_t dataSize = 0;
        // Stops once fewer than 8 bytes remain. Chunks other than fmt and data are skipped, and a
        // later fmt chunk replaces an earlier one.
        for (std::int64_t offset = 12; offset + 8 <= fileSize;) {
            unsigned char chunk[8];
            if (!readAt(offset, chunk, 8))
                fail("read error");
            const std::uint32_t size = le32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                if (size < 16)
                    fail("format chunk too short");
                fmtSize = size;
                const std::size_t want = std::min<std::size_t>(size, sizeof fmtChunk);
                if (!readAt(offset + 8, fmtChunk, want))
                    fail("format chunk cut short");
                haveFormat = true;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (!haveFormat)
                    fail("no format chunk before the data");
                dataOffset = offset + 8;
                dataSize = size;
                haveData = true;
                // Nothing after the data chunk is walked, because its size may claim more than the
                // file holds.
                break;
            }
            // A chunk of odd size is followed by a pad byte, which some writers
            // leave out: then the next chunk starts right after this one. A pad
            // byte is 0, which no chunk name starts with, so a byte other than 0
            // where a plausible header starts is taken for that header. (The
            // padded position alone proves nothing: before a data chunk it may
            // read as "ata" and a size made of the data size and the first audio
            // byte.)
            offset += 8 + static_cast<std::int64_t>(size);
            // Example: a 5-byte chunk at offset 12 ends at 25. If byte 25 is non-zero and a
            // plausible header starts there, the walk continues at 25, otherwise at 26.
            if ((size & 1) != 0) {
                unsigned char pad = 0;
                if (!(readAt(offset, &pad, 1) && pad != 0 && chunkAt(offset)))
                    ++offset;
            }
        }
        if (!haveFormat)
            fail("no format chunk");
        if (!haveData)
            fail("no data chunk");

        // Plain layout: code at 0, channels at 2, rate at 4, frame size at 12, bits at 14. In the
        // extensible layout the extension size is at 16 and the real code at 24, followed by the
        // GUID tail at 26.
        std::uint16_t code = le16(fmtChunk);
        const int channels = le16(fmtChunk + 2);
        const std::uint32_t rate = le32(fmtChunk + 4);
        const int align = le16(fmtChunk + 12);
        const int bits = le16(fmtChunk + 14);
        if (code == formatExtensible) {
            if (fmtSize < 40 || le16(fmtChunk + 16) < 22)
                fail("extensible format chunk too short");
            code = le16(fmtChunk + 24);
            if (std::memcmp(fmtChunk + 26, subformatTail, sizeof subformatTail) != 0
                || (code != formatPcm && code != formatFloat))
                fail("unsupported extensible subformat (PCM and IEEE float are read)");
        }
        if (code != formatPcm && code != formatFloat) {
            char text[96];
            std::snprintf(text, sizeof text, "unsupported format code 0x%04X (PCM and IEEE float are read)", code);
            fail(text);
        }
        const bool isFloat = code == formatFloat;
        if (channels == 0)
            fail("no channels");
        if (rate == 0)
            fail("sample rate is 0");
        if (rate < 1000 || rate > 768000)
            fail("unsupported sample rate " + std::to_string(rate) + " Hz (1000 to 768000 Hz are read)");
        const bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        if (!bitsOk)
            fail("unsupported bit depth " + std::to_string(bits) + " for " + (isFloat ? "IEEE float (32 and 64 are read)" : "PCM (8, 16, 24 and 32 are read)"));
        // For example, 2 channels of 24 bits need 6 bytes. Since channels is at least 1 and bits
        // at least 8, align is never 0 here, which the divisions below rely on.
        if (align != channels * (bits / 8))
            fail("inconsistent frame size (" + std::to_string(align) + " bytes for " + std::to_string(channels)
                 + " channels of " + std::to_string(bits) + " bits)");

        fmt.channels = channels;
        fmt.sampleRate = rate;
        fmt.bitsPerSample = bits;
        fmt.isFloat = isFloat;
        // Whole frames between the data start and the end of the file: with fileSize 1000,
        // dataOffset 44 and align 4, (1000 - 44) / 4 = 239.
        const std::int64_t present = std::max<std::int64_t>(0, fileSize - dataOffset) / align;
        fmt.headerFrames = dataSize / align;
        fmt.frames = std::min(fmt.headerFrames, present);
        // A recorder that never finished its header leaves the data size at 0:
        // audio after it (rather than another chunk) is read as in a file cut short.
        if (dataSize == 0 && present > 0 && !chunkAt(dataOffset))
            fmt.frames = present;
        blockAlign = align;
        if (fmt.frames == 0 && fmt.headerFrames == 0)
            fail("no samples");
        if (fmt.frames == 0)
            fail("header says " + std::to_string(fmt.headerFrames) + " frames, the file holds none");
        // read() never seeks, so the stream must be left at the first audio byte.
        if (::fseeko(file, static_cast<off_t>(dataOffset), SEEK_SET) != 0)
            fail(errorText(errno));
    } catch (...) {
        std::fclose(file);
        file = nullptr;
        throw;
    }
}

WavReader::~WavReader()
{
    if (file != nullptr)
        std::fclose(file);
}

void WavReader::read(juce::AudioBuffer<float>& dest, int n)
{
    // n is bounded by remaining(), so a read never asks for frames past fmt.frames.
    if (n < 0 || n > remaining() || dest.getNumChannels() < fmt.channels || dest.getNumSamples() < n)
        throw HostError("internal: bad read of " + path);
    const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(blockAlign);
    // raw is kept between calls, so blocks of similar size do not allocate again.
    raw.resize(bytes);
    if (std::fread(raw.data(), 1, bytes, file) != bytes)
        throw HostError("cannot read WAV file " + path + ": " + (std::ferror(file) ? errorText(errno) : "the file ended early"));
    const std::int64_t firstFrame = position;
    // position moves on before the conversion, so a block rejected below for a non-finite sample
    // still counts as consumed.
    position += n;

    const int width = fmt.bitsPerSample / 8;
    for (int c = 0; c < fmt.channels; ++c) {
        float* out = dest.getWritePointer(c);
        // p starts at channel c's sample in the first frame and steps one whole frame at a time.
        const unsigned char* p = raw.data() + static_cast<std::size_t>(c * width);
        for (int i = 0; i < n; ++i, p += blockAlign) {
            float v = 0.0f;
            if (fmt.isFloat) {
                if (width == 4) {
                    std::memcpy(&v, p, 4);
                } else {
                    double d = 0.0;
                    std::memcpy(&d, p, 8);
                    v = static_cast<float>(d);
                }
            } else {
                switch (width) {
                // 8-bit PCM is unsigned around 128: byte 0 gives -1.0 and byte 255 gives 127/128.
                case 1: v = static_cast<float>(static_cast<int>(p[0]) - 128) * (1.0f / 128.0f); break;
                case 2: v = static_cast<float>(static_cast<std::int16_t>(le16(p))) * (1.0f / 32768.0f); break;
                case 3: {
                    // The three bytes fill the top of a 32-bit word, so the top byte carries the
                    // sign and the same 2^31 scale as 32-bit PCM applies; bytes 00 00 80 give
                    // 0x80000000, which is -1.0.
                    const auto u = static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                   | static_cast<std::uint32_t>(p[2]) << 24;
                    v = static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0);
                    break;
                }
                default: v = static_cast<float>(static_cast<std::int32_t>(le32(p)) / 2147483648.0); break;
                }
            }
            out[i] = v;
        }
    }
    // Audio is made of finite numbers: anything else is damage, not a signal.
    if (fmt.isFloat)
        if (const auto bad = firstNonFinite(dest, fmt.channels, n))
            throw HostError("cannot read WAV file " + path + ": damaged: " + describeNonFinite(*bad, firstFrame));
}

WavData readWav(const std::string& path)
{
    WavReader reader(path);
    const auto& f = reader.format();
    // juce::AudioBuffer sizes are int, so the whole file must fit in one int count of frames.
    if (f.frames > std::numeric_limits<int>::max())
        throw HostError("cannot read WAV file " + path + ": too long to hold in memory");
    WavData data;
    data.sampleRate = f.sampleRate;
    data.headerFrames = f.headerFrames;
    data.audio.setSize(f.channels, static_cast<int>(f.frames));
    reader.read(data.audio, static_cast<int>(f.frames));
    return data;
}

//==============================================================================
// Writing

WavWriter::WavWriter(const std::string& path) : file(path) {}

std::int64_t WavWriter::maxFrames(int channels)
{
    // Each written sample takes 4 bytes; for 2 channels that is (0xFFFFFFFF - 50) / 8 frames.
    return channels < 1 ? 0 : maxDataBytes / (static_cast<std::int64_t>(channels) * 4);
}

void WavWriter::begin(int channelCount, double rate, std::int64_t frames)
{
    // A non-zero channel count means begin() has already run.
    if (channels != 0)
        throw HostError("internal: WAV writer used out of order");
    if (channelCount < 1 || channelCount > 64)
        file.fail("unsupported channel count " + std::to_string(channelCount));
    // Written as a negation, so a NaN rate is refused too.
    if (!(rate >= 1.0 && rate <= 4294967295.0))
        file.fail("unsupported sample rate");
    // frames is checked only against the limit and not stored; the header records the frames
    // actually written.
    if (frames > maxFrames(channelCount))
        file.fail(std::to_string(frames) + " frames of " + std::to_string(channelCount) + " channel"
                  + (channelCount == 1 ? "" : "s") + " are more than a WAV file holds (4 GiB of data)");
    channels = channelCount;
    sampleRate = rate;
    writeHeader();
    // The header is 12 + 26 + 12 + 8 = 58 bytes, that is riffOverhead plus the 8-byte RIFF chunk
    // header, so samples start there.
    dataOffset = riffOverhead + 8;
}

void WavWriter::writeHeader()
{
    // write() keeps framesWritten within maxFrames(channels), so this product fits in 32 bits.
    const auto dataBytes = static_cast<std::uint32_t>(framesWritten * channels * 4);
    // WAV stores the rate as an integer, so a fractional rate is rounded to the nearest one.
    const auto rate = static_cast<std::uint32_t>(std::llround(sampleRate));
    std::vector<unsigned char> h;
    putTag(h, "RIFF");
    put32(h, riffOverhead + dataBytes);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    // 18 bytes: the 16 basic bytes plus the 2-byte extension size, written as 0 below.
    put32(h, 18);
    put16(h, formatFloat);
    put16(h, static_cast<std::uint32_t>(channels));
    put32(h, rate);
    put32(h, rate * static_cast<std::uint32_t>(channels) * 4);
    put16(h, static_cast<std::uint32_t>(channels) * 4);
    put16(h, 32);
    put16(h, 0);
    // The fact chunk repeats the frame count.
    putTag(h, "fact");
    put32(h, 4);
    put32(h, static_cast<std::uint32_t>(framesWritten));
    putTag(h, "data");
    put32(h, dataBytes);
    // Overwrites the header at offset 0: the zero-length one from begin(), and the final one from
    // commit().
    file.writeAt(0, h.data(), h.size());
}

void WavWriter::write(const juce::AudioBuffer<float>& block, int n)
{
    if (channels == 0 || n < 0 || block.getNumChannels() < channels || block.getNumSamples() < n)
        throw HostError("internal: WAV writer used out of order");
    // Checked before anything is written, so a refused block leaves the file and the counts
    // unchanged.
    if (framesWritten + n > maxFrames(channels))
        file.fail("more than a WAV file holds (4 GiB of data)");
    interleaved.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        const float* in = block.getReadPointer(c);
        for (int i = 0; i < n; ++i)
            interleaved[static_cast<std::size_t>(i * channels + c)] = in[i];
    }
    const auto bytes = interleaved.size() * sizeof(float);
    file.writeAt(dataOffset, interleaved.data(), bytes);
    dataOffset += bytes;
    framesWritten += n;
}

void WavWriter::commit()
{
    if (channels == 0)
        throw HostError("internal: WAV writer used out of order");
    // The header must hold the final counts before file.commit() puts the file in place of the
    // target.
    writeHeader();
    file.commit();
}

}  // namespace tarvik::host
