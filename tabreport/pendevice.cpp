// The device's axes and claims and the cursors' names, for the pen test.
#include "pendevice.h"

#include <stdio.h>
#include <string.h>

#include "fields.h"

#define DVC_PKTRATE      5
#define DVC_PKTDATA      6
#define DVC_X            12
#define DVC_Y            13
#define DVC_NPRESSURE    15
#define DVC_TPRESSURE    16
#define DVC_ORIENTATION  17
#define CSR_BUTTONS      4
#define CSR_BTNNAMES     6
#define CSR_BUTTONMAP    7
#define CSR_NPBUTTON     9

// A 32-bit answer; false when there is none of that size.
static bool Fetch32(AskDriver ask, uint32_t category, uint32_t index, uint32_t *value)
{
    if (FetchAnswer(NULL, ask, category, index) != 4)
        return false;
    *value = Read32(driverAnswer);
    return true;
}

// Axis `which` of an answer of one or more AXIS records.
static PenAxis FetchAxis(AskDriver ask, uint32_t category, uint32_t index, uint32_t which)
{
    PenAxis axis = { false, 0, 0 };
    uint32_t size = FetchAnswer(NULL, ask, category, index);
    if (size % 16 == 0 && size >= 16 * (which + 1)) {
        axis.known = true;
        axis.min = (int32_t)Read32(driverAnswer + 16 * which);
        axis.max = (int32_t)Read32(driverAnswer + 16 * which + 4);
    }
    return axis;
}

void ReadPenDevice(AskDriver ask, uint32_t device, PenDevice *pen)
{
    memset(pen, 0, sizeof *pen);
    if (device >= MOST_OF_A_KIND)
        return;
    uint32_t category = WTI_DEVICES + device;
    pen->packetDataKnown = Fetch32(ask, category, DVC_PKTDATA, &pen->packetData);
    if (!Fetch32(ask, category, DVC_PKTRATE, &pen->packetRate))
        pen->packetRate = 0;
    pen->x = FetchAxis(ask, category, DVC_X, 0);
    pen->y = FetchAxis(ask, category, DVC_Y, 0);
    pen->pressure = FetchAxis(ask, category, DVC_NPRESSURE, 0);
    pen->tangent = FetchAxis(ask, category, DVC_TPRESSURE, 0);
    pen->azimuth = FetchAxis(ask, category, DVC_ORIENTATION, 0);
    pen->altitude = FetchAxis(ask, category, DVC_ORIENTATION, 1);
}

void KeepName(const unsigned char *text, uint32_t length, char *name)
{
    size_t at = 0;
    for (uint32_t i = 0; i < length; i++) {
        char escaped[5];
        size_t size = EscapeChar(text[i], escaped);
        if (at + size > NAME_CHARS) {
            memcpy(name + NAME_CHARS - 3, "...", 3);
            at = NAME_CHARS;
            break;
        }
        memcpy(name + at, escaped, size);
        at += size;
    }
    name[at] = '\0';
}

uint32_t TextLength(const unsigned char *text, uint32_t size)
{
    const unsigned char *end = (const unsigned char *)memchr(text, '\0', size);
    return end != NULL ? (uint32_t)(end - text) : size;
}

void ReadPenCursor(AskDriver ask, uint32_t cursor, PenCursor *out)
{
    memset(out, 0, sizeof *out);
    if (cursor >= MOST_OF_A_KIND)
        return;
    uint32_t category = WTI_CURSORS + cursor;
    out->tipButton = ReadTipButton(ask, cursor);
    uint32_t size = FetchAnswer(NULL, ask, category, CSR_NAME);
    if (size == 0)
        return;
    out->described = true;
    KeepName(driverAnswer, TextLength(driverAnswer, size), out->name);

    // The button map gives each of the cursor's buttons its number in
    // packets; without one, the cursor's buttons are numbered in order.
    unsigned char map[MOST_BUTTONS];
    uint32_t buttons = MOST_BUTTONS;
    for (uint32_t i = 0; i < MOST_BUTTONS; i++)
        map[i] = (unsigned char)i;
    if (FetchAnswer(NULL, ask, category, CSR_BUTTONMAP) == MOST_BUTTONS)
        memcpy(map, driverAnswer, MOST_BUTTONS);
    if (FetchAnswer(NULL, ask, category, CSR_BUTTONS) == 1 && driverAnswer[0] < MOST_BUTTONS)
        buttons = driverAnswer[0];

    size = FetchAnswer(NULL, ask, category, CSR_BTNNAMES);
    uint32_t at = 0;
    for (uint32_t button = 0; button < buttons && at < size && driverAnswer[at] != '\0'; button++) {
        uint32_t length = TextLength(driverAnswer + at, size - at);
        // The first of the cursor's buttons with a number names it.
        if (map[button] < MOST_BUTTONS && out->buttonNames[map[button]][0] == '\0')
            KeepName(driverAnswer + at, length, out->buttonNames[map[button]]);
        at += length + 1;
    }
}

uint32_t ReadTipButton(AskDriver ask, uint32_t cursor)
{
    if (cursor >= MOST_OF_A_KIND || FetchAnswer(NULL, ask, WTI_CURSORS + cursor, CSR_NPBUTTON) != 1)
        return 0;
    return driverAnswer[0];
}

void FormatButtons(const PenCursor *cursor, uint32_t buttons, char *text, size_t size)
{
    size_t at = 0;
    if (size == 0)
        return;
    text[0] = '\0';
    if (buttons == 0) {
        snprintf(text, size, "none");
        return;
    }
    for (uint32_t button = 0; button < MOST_BUTTONS && at + 1 < size; button++) {
        if ((buttons & (1u << button)) == 0)
            continue;
        const char *name = cursor->buttonNames[button];
        int written = name[0] != '\0'
                          ? snprintf(text + at, size - at, "%s\"%s\"", at > 0 ? " " : "", name)
                          : snprintf(text + at, size - at, "%sbutton %u", at > 0 ? " " : "", button);
        if (written < 0)
            break;
        at += (size_t)written;
    }
}
