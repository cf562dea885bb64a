// What the pen test needs to know of the tablet: the device's axes and claims,
// and each cursor's name and button names. Pure code: the driver is reached
// through its WTInfoA (see report.h).
#ifndef TABREPORT_PENDEVICE_H
#define TABREPORT_PENDEVICE_H

#include <stddef.h>
#include <stdint.h>

#include "report.h"

// A name is kept as the report shows it (printable ASCII, `"` and `\`
// escaped, other bytes as \xHH), without its quotes, cut to this many
// characters with "..." at the end.
#define NAME_CHARS 48
// Buttons are numbered 0 to 31 in a packet.
#define MOST_BUTTONS 32

typedef struct PenAxis {
    bool known;          // the driver answered the axis
    int32_t min, max;
} PenAxis;

typedef struct PenDevice {
    bool packetDataKnown;
    uint32_t packetData;     // DVC_PKTDATA: the fields the device reports
    uint32_t packetRate;     // DVC_PKTRATE: packets per second it claims; 0 unknown
    PenAxis x, y, pressure, tangent, azimuth, altitude;
} PenDevice;

typedef struct PenCursor {
    bool described;                              // the driver answers its name
    char name[NAME_CHARS + 4];
    char buttonNames[MOST_BUTTONS][NAME_CHARS + 4];  // by button number in packets; "" none
    uint32_t tipButton;                          // as ReadTipButton answers it
} PenCursor;

// Reads device `device`'s fields and axes.
void ReadPenDevice(AskDriver ask, uint32_t device, PenDevice *pen);

// Reads cursor `cursor`'s name and the names of its buttons, by the button
// numbers that packets carry (the cursor's button map gives, for each of its
// buttons, that number). A cursor whose name the driver does not answer is
// not described. Its number is not held against the interface's count of
// cursors: drivers number cursors in slots by type, with empty slots between.
void ReadPenCursor(AskDriver ask, uint32_t cursor, PenCursor *out);

// The button of cursor `cursor` that follows pressure, its tip: the number
// packets give it. Drivers answer CSR_NPBUTTON with that number (with the
// pen's usual button map it is the same as the physical one); 0 where the
// driver does not answer it.
uint32_t ReadTipButton(AskDriver ask, uint32_t cursor);

// Copies the text of `length` bytes as the report shows it, without quotes,
// into a name of NAME_CHARS characters at most.
void KeepName(const unsigned char *text, uint32_t length, char *name);

// The length of the text at `text` up to its NUL or `size`.
uint32_t TextLength(const unsigned char *text, uint32_t size);

// `"Tip" "Lower switch"`: the buttons of the mask by name, "button N" for a
// button without one; "none" for no button. Cut to size, always terminated.
void FormatButtons(const PenCursor *cursor, uint32_t buttons, char *text, size_t size);

#endif
