// A packet of the tablet driver: its layout, which follows the fields asked
// for, and its decoding. Pure code: no platform calls, so that every layout
// and every packet a driver may write can be checked on any machine.
#ifndef TABREPORT_PACKET_H
#define TABREPORT_PACKET_H

#include <stdint.h>

// Packet fields, each a bit of the packet-field mask; a packet holds the
// fields of its mask in the order of their bits.
#define PK_CONTEXT          0x0001
#define PK_STATUS           0x0002
#define PK_TIME             0x0004
#define PK_CHANGED          0x0008
#define PK_SERIAL_NUMBER    0x0010
#define PK_CURSOR           0x0020
#define PK_BUTTONS          0x0040
#define PK_X                0x0080
#define PK_Y                0x0100
#define PK_Z                0x0200
#define PK_NORMAL_PRESSURE  0x0400
#define PK_TANGENT_PRESSURE 0x0800
#define PK_ORIENTATION      0x1000
#define PK_ROTATION         0x2000
#define PACKET_FIELD_COUNT  14
// The fields whose size is known; a packet cannot be laid out with others.
#define PK_KNOWN            0x3FFF

// Packet status bits.
#define TPS_PROXIMITY 0x0001   // the cursor is out of the context
#define TPS_QUEUE_ERR 0x0002   // packets were lost before this one
#define TPS_INVERT    0x0010   // the inverted end of the pen, the eraser

// The largest packet: every field, with a context handle of 8 bytes.
#define PACKET_MOST_BYTES 76

// Where each field lies in a packet of a mask. The context field is as
// large as a handle of the program that reads the packet.
typedef struct PacketLayout {
    uint32_t mask;                          // the known fields of the mask
    uint32_t offset[PACKET_FIELD_COUNT];    // by bit number; 0 for a field not in the mask
    uint32_t fieldSize[PACKET_FIELD_COUNT]; // by bit number; 0 for a field not in the mask
    uint32_t size;                          // the whole packet
} PacketLayout;

// A decoded packet; a field not in the packet's mask reads as 0.
typedef struct Packet {
    uint64_t context;
    uint32_t status;
    uint32_t time;
    uint32_t changed;
    uint32_t serial;
    uint32_t cursor;
    uint32_t buttons;
    int32_t x, y, z;
    uint32_t normalPressure;
    uint32_t tangentPressure;
    int32_t azimuth, altitude, twist;
    int32_t pitch, roll, yaw;
} Packet;

// Lays out the packet of `mask` (bits beyond PK_KNOWN left out) with a
// context handle of handleSize bytes (4 or 8).
void LayoutPacket(uint32_t mask, uint32_t handleSize, PacketLayout *layout);

// Decodes one packet of the layout from `bytes`, of which `size` may be
// read; false, and a packet of zeros, when size is less than the layout's.
// Reads no byte at or beyond layout->size.
bool DecodePacket(const PacketLayout *layout, const unsigned char *bytes, uint32_t size, Packet *packet);

// Before each call the slots the driver may write are filled with this
// byte, and a slot counts as written only when one of its bytes changed: a
// slot the driver left alone is never read, whatever it answers, nor is
// anything an earlier call left there. A packet the driver did write passes
// for an unwritten one only when all its bytes are this one: its status
// field, which the pen test always asks for, would then have every bit set,
// where a status has only the five low bits. That would leave a packet out,
// never invent one.
#define UNWRITTEN_BYTE 0xFF

// Marks `count` packet slots of the layout at `bytes` as unwritten.
void MarkUnwritten(const PacketLayout *layout, unsigned char *bytes, uint32_t count);

// How many of the `count` marked packet slots at `bytes` the driver wrote,
// counted from the first up to the first slot it left unwritten. A packet of
// no fields cannot be told written: none count.
uint32_t CountWritten(const PacketLayout *layout, const unsigned char *bytes, uint32_t count);

#endif
