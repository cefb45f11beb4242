// The interface every stage of the tube-preamp chain implements.
#pragma once

// Marks the per-sample members of the chain's stages: the chain is inlined whole
// into the loop that runs it, so that the work of consecutive stages (and of the
// two channels of a frame) can overlap.
#if defined(__GNUC__) || defined(__clang__)
#define TARVIK_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define TARVIK_ALWAYS_INLINE __forceinline
#else
#define TARVIK_ALWAYS_INLINE inline
#endif

// A signal processor handles one channel, one sample at a time. Every
// implementation lives as a member of its owner and is never deleted through
// this interface, so the destructor is protected and not virtual.
class IAudioSignalProcessor {
public:
    // Clears the processing state for the given sample rate; true on success.
    virtual bool resetState(double sampleRate) = 0;
    // Processes one input sample and returns the output sample.
    virtual double processSample(double x) = 0;
    // Whether the processor works on whole channel frames (none in this system does).
    virtual bool supportsFrameProcessing() = 0;
    // Informs the processor of a new sample rate.
    virtual void changeSampleRate(double /*sampleRate*/) {}
    // Reserved.
    virtual void spareHook() {}
    // Returns the input unchanged.
    virtual double passSample(double x) { return x; }
    // Processes a channel frame; unused here.
    virtual bool processChannelFrame() { return false; }

protected:
    IAudioSignalProcessor() = default;
    IAudioSignalProcessor(const IAudioSignalProcessor&) = default;
    IAudioSignalProcessor& operator=(const IAudioSignalProcessor&) = default;
    ~IAudioSignalProcessor() = default;
};
