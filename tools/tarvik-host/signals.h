// Test signals generated on the spot, so a render needs no audio files.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace tarvik::host {

struct SignalInfo {
    std::string name;
    std::string description;
};

const std::vector<SignalInfo>& builtInSignals();

// One channel at the given rate; throws HostError for an unknown name.
juce::AudioBuffer<float> makeSignal(const std::string& name, double sampleRate);

}  // namespace tarvik::host
