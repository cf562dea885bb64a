// Feeds the pen test's packet decoder and summary builder a session of
// arbitrary packets, messages and WTPacketsGet calls from a driver that
// answers arbitrary bytes: no read outside a packet or an answer, no packet
// read that the driver did not write, the record adds up, and the summary is
// plain ASCII lines of the report's shape.
#include "packet.h"
#include "pendevice.h"
#include "pensummary.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition)
{
    if (!condition)
        abort();
}

// The driver's answers: for each category and index, a size and bytes
// picked from the input, the same for the size question and the fetch.
static const uint8_t *driverData;
static size_t driverSize;

static uint32_t Ask(uint32_t category, uint32_t index, void *output)
{
    if (driverSize < 2)
        return 0;
    size_t at = (category * 31u + index * 7u) % driverSize;
    uint32_t size = driverData[at] % 80;
    if (driverData[at] >= 240)
        size = driverData[at] == 255 ? ANSWER_LIMIT + 1 : 4096;
    if (output != NULL) {
        unsigned char *bytes = (unsigned char *)output;
        for (uint32_t i = 0; i < size; i++)
            bytes[i] = driverData[(at + 1 + i) % driverSize];
    }
    return size;
}

static PenRecord record;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    uint32_t mask;
    memcpy(&mask, data, 4);
    uint32_t handle = (data[4] & 1) ? 8 : 4;
    size_t split = 8 + (size_t)(data[5] | data[6] << 8) % (size - 7);
    driverData = data + 8;
    driverSize = split - 8;
    const uint8_t *events = data + split;
    size_t left = size - split;

    PacketLayout layout;
    LayoutPacket(mask, handle, &layout);
    Check(layout.size <= PACKET_MOST_BYTES);
    Check((layout.mask & ~PK_KNOWN) == 0);
    StartRecord(&record, &layout);
    record.batched = (data[7] & 1) != 0;
    record.queue = (QueueSetup)(data[7] >> 1 & 3 ? (data[7] >> 1 & 3) - 1 : 0);
    record.queueAsked = 1024;
    record.queueSize = data[7] >> 3;
    record.recordedMs = (uint32_t)size * 977;
    record.messagesLeft = (uint32_t)size * 13 % (MESSAGES_COUNTED + 1);

    while (left > 0) {
        uint8_t event = events[0];
        events++;
        left--;
        switch (event % 6) {
        case 0: {
            // A packet from the bytes that follow, as many as there are:
            // the decoder must refuse fewer than the layout's size.
            uint32_t available = left < layout.size ? (uint32_t)left : layout.size;
            unsigned char *bytes = (unsigned char *)malloc(available + 1);
            memcpy(bytes, events, available);
            Packet packet;
            if (DecodePacket(&layout, bytes, available, &packet)) {
                RecordPacket(&record, &packet);
            } else {
                Check(available < layout.size);
            }
            free(bytes);
            events += available;
            left -= available;
            break;
        }
        case 1:
        case 2:
            RecordProximity(&record, event % 6 == 1);
            break;
        case 3:
            RecordCursorChange(&record);
            break;
        case 4:
            // A packet or cursor-change message naming a serial number.
            if (left >= 4) {
                uint32_t serial;
                memcpy(&serial, events, 4);
                RecordMessageSerial(&record, serial);
                RecordPacketMessage(&record, (event & 0x80) != 0);
                events += 4;
                left -= 4;
            }
            break;
        default:
            // A WTPacketsGet call into a marked buffer, in which the driver
            // writes the bytes that follow, as many as there are up to the
            // buffer's end: only whole leading slots it changed are read.
            if (left >= 4) {
                int32_t answered;
                memcpy(&answered, events, 4);
                events += 4;
                left -= 4;
                uint32_t asked = event;
                size_t room = (size_t)asked * layout.size;
                unsigned char *bytes = (unsigned char *)malloc(room + 1);
                MarkUnwritten(&layout, bytes, asked);
                size_t driven = left < room ? left : room;
                memcpy(bytes, events, driven);
                events += driven;
                left -= driven;
                uint32_t read = RecordPacketsGet(&record, bytes, asked, answered);
                Check(read <= asked && (answered < 0 ? read == 0 : read <= (uint32_t)answered));
                Check(read == 0 || (size_t)(read - 1) * layout.size < driven);
                for (uint32_t i = 0; i < read; i++) {
                    Packet packet;
                    Check(DecodePacket(&layout, bytes + (size_t)i * layout.size, layout.size, &packet));
                    RecordPacket(&record, &packet);
                }
                free(bytes);
            }
            break;
        }
    }

    uint64_t itemised = record.untrackedPackets;
    for (uint32_t i = 0; i < record.toolCount; i++) {
        itemised += record.tools[i].packets;
        Check(record.tools[i].pressureValues.distinct <= record.tools[i].packets);
    }
    Check(itemised == record.packets);
    Check(record.toolCount <= MOST_TOOLS);

    PenDevice device;
    ReadPenDevice(Ask, data[4] >> 1, &device);
    char *text = NULL;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    WriteSummary(out, &record, &device, Ask);
    fclose(out);
    Check(length > 0 && text[length - 1] == '\n');
    bool lineStart = true;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        Check(c == '\n' || (c >= 0x20 && c <= 0x7E));
        if (lineStart && c != '\n')
            Check(strncmp(text + i, "pen test", 8) == 0 || strncmp(text + i, "  ", 2) == 0);
        lineStart = c == '\n';
    }
    free(text);
    return 0;
}
