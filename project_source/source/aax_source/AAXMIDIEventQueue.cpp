/*
 * Feeds the core the MIDI packets of one render call. arm points the queue at the buffer, and each
 * deliverEventsAt hands on, in order, the packets due by that offset, leaving later ones for the
 * next call.
 */
#include "AAXMIDIEventQueue.h"

#include "plugincore.h"

void AAXMIDIEventQueue::arm(const AAX_MidiPacketRecord* first, uint32_t count)
{
    packets = count ? first : nullptr;
    packetsLeft = first ? count : 0;
}

bool AAXMIDIEventQueue::deliverEventsAt(uint32_t sampleOffset)
{
    if (packetsLeft == 0)
        return true;
    while (packets && packets->timestamp <= sampleOffset) {
        const uint8_t status = packets->bytes[0];
        MidiEventData event;
        // A status byte of 0x93 splits into status 0x90 and channel 3.
        event.status = status & 0xF0u;
        event.channel = status & 0x0Fu;
        event.data1 = packets->bytes[1];
        event.data2 = packets->bytes[2];
        event.sampleOffset = sampleOffset;
        if (core)
            core->handleMidiEvent(event);
        ++packets;
        if (--packetsLeft == 0) {
            packets = nullptr;
            break;
        }
    }
    return true;
}
