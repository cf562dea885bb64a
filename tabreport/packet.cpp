// The layout of a packet from its field mask, and its decoding.
#include "packet.h"

#include <string.h>

#include "valuetext.h"

// The size of each field by bit number; the context's is the handle's.
static const uint32_t fieldBytes[PACKET_FIELD_COUNT] = { 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 12, 12 };

void LayoutPacket(uint32_t mask, uint32_t handleSize, PacketLayout *layout)
{
    memset(layout, 0, sizeof *layout);
    layout->mask = mask & PK_KNOWN;
    for (uint32_t bit = 0; bit < PACKET_FIELD_COUNT; bit++) {
        if ((layout->mask & (1u << bit)) == 0)
            continue;
        uint32_t size = bit == 0 ? handleSize : fieldBytes[bit];
        layout->offset[bit] = layout->size;
        layout->fieldSize[bit] = size;
        layout->size += size;
    }
}

// The field's 32-bit element `element`, or 0 when the field is not in the packet.
static uint32_t Field32(const PacketLayout *layout, const unsigned char *bytes, uint32_t field,
                        uint32_t element)
{
    uint32_t bit = 0;
    while ((1u << bit) != field)
        bit++;
    if (layout->fieldSize[bit] < 4 * (element + 1))
        return 0;
    return Read32(bytes + layout->offset[bit] + 4 * element);
}

bool DecodePacket(const PacketLayout *layout, const unsigned char *bytes, uint32_t size, Packet *packet)
{
    memset(packet, 0, sizeof *packet);
    if (size < layout->size)
        return false;
    packet->context = Field32(layout, bytes, PK_CONTEXT, 0);
    if (layout->fieldSize[0] == 8)
        packet->context |= (uint64_t)Field32(layout, bytes, PK_CONTEXT, 1) << 32;
    packet->status = Field32(layout, bytes, PK_STATUS, 0);
    packet->time = Field32(layout, bytes, PK_TIME, 0);
    packet->changed = Field32(layout, bytes, PK_CHANGED, 0);
    packet->serial = Field32(layout, bytes, PK_SERIAL_NUMBER, 0);
    packet->cursor = Field32(layout, bytes, PK_CURSOR, 0);
    packet->buttons = Field32(layout, bytes, PK_BUTTONS, 0);
    packet->x = (int32_t)Field32(layout, bytes, PK_X, 0);
    packet->y = (int32_t)Field32(layout, bytes, PK_Y, 0);
    packet->z = (int32_t)Field32(layout, bytes, PK_Z, 0);
    packet->normalPressure = Field32(layout, bytes, PK_NORMAL_PRESSURE, 0);
    packet->tangentPressure = Field32(layout, bytes, PK_TANGENT_PRESSURE, 0);
    packet->azimuth = (int32_t)Field32(layout, bytes, PK_ORIENTATION, 0);
    packet->altitude = (int32_t)Field32(layout, bytes, PK_ORIENTATION, 1);
    packet->twist = (int32_t)Field32(layout, bytes, PK_ORIENTATION, 2);
    packet->pitch = (int32_t)Field32(layout, bytes, PK_ROTATION, 0);
    packet->roll = (int32_t)Field32(layout, bytes, PK_ROTATION, 1);
    packet->yaw = (int32_t)Field32(layout, bytes, PK_ROTATION, 2);
    return true;
}

void MarkUnwritten(const PacketLayout *layout, unsigned char *bytes, uint32_t count)
{
    memset(bytes, UNWRITTEN_BYTE, (size_t)count * layout->size);
}

static bool IsWritten(const unsigned char *slot, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        if (slot[i] != UNWRITTEN_BYTE)
            return true;
    return false;
}

uint32_t CountWritten(const PacketLayout *layout, const unsigned char *bytes, uint32_t count)
{
    uint32_t written = 0;
    while (written < count && IsWritten(bytes + (size_t)written * layout->size, layout->size))
        written++;
    return written;
}
