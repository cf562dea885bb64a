// The pen test's argument and live texts.
#include "pentext.h"

#include <stdio.h>

bool ParsePenSeconds(const wchar_t *text, uint32_t *seconds)
{
    uint32_t value = 0;
    if (*text == L'\0')
        return false;
    for (; *text != L'\0'; text++) {
        if (*text < L'0' || *text > L'9')
            return false;
        value = value * 10 + (uint32_t)(*text - L'0');
        if (value > PEN_SECONDS_MOST)
            return false;
    }
    if (value == 0)
        return false;
    *seconds = value;
    return true;
}

void FormatSecondsLeft(uint32_t msLeft, char *text, size_t size)
{
    snprintf(text, size, "%u s left", msLeft / 1000 + (msLeft % 1000 != 0));
}

void FormatTool(uint32_t number, const PenCursor *cursor, char *text, size_t size)
{
    if (cursor->described)
        snprintf(text, size, "cursor %u \"%s\"", number, cursor->name);
    else
        snprintf(text, size, "cursor %u", number);
}

void FormatTilt(const Packet *packet, bool inPackets, char *text, size_t size)
{
    if (inPackets)
        snprintf(text, size, "azimuth %d, altitude %d", packet->azimuth, packet->altitude);
    else
        snprintf(text, size, "(not in the packets)");
}

uint32_t PressureFill(uint32_t pressure, const PenAxis *axis, uint32_t scale)
{
    if (!axis->known || axis->max <= axis->min)
        return 0;
    int64_t from = (int64_t)pressure - axis->min;
    int64_t range = (int64_t)axis->max - axis->min;
    if (from <= 0)
        return 0;
    if (from >= range)
        return scale;
    return (uint32_t)(from * scale / range);
}
