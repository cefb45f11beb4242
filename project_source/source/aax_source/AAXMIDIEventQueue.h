// MIDI delivery for the core from the AAX MIDI input node of one render call.
#pragma once

#include "aax_layer/AAX_Render.h"
#include "pluginstructures.h"

class PluginCore;

class AAXMIDIEventQueue : public IMidiEventQueue {
public:
    explicit AAXMIDIEventQueue(PluginCore* core) : core(core) {}
    virtual ~AAXMIDIEventQueue() = default; // releases nothing

    uint32_t countEvents() override { return packetsLeft; }
    // Hands every packet stamped at or before the offset to the core, with the
    // offset that was asked for. Always true.
    bool deliverEventsAt(uint32_t sampleOffset) override;

    // The packets of this render (borrowed for the call); a null buffer means none.
    void arm(const AAX_MidiPacketRecord* first, uint32_t count);

    PluginCore* core = nullptr;                       // borrowed
    const AAX_MidiPacketRecord* packets = nullptr;    // next undelivered packet
    uint32_t packetsLeft = 0;
};
