// UTF-16 text as plain ASCII report text.
#include "widetext.h"

#include <stdio.h>
#include <string.h>

#include "valuetext.h"

// The UTF-8 bytes of a code point; answers how many.
static uint32_t Utf8(uint32_t point, unsigned char bytes[4])
{
    if (point < 0x80) {
        bytes[0] = (unsigned char)point;
        return 1;
    }
    if (point < 0x800) {
        bytes[0] = (unsigned char)(0xC0 | point >> 6);
        bytes[1] = (unsigned char)(0x80 | (point & 0x3F));
        return 2;
    }
    if (point < 0x10000) {
        bytes[0] = (unsigned char)(0xE0 | point >> 12);
        bytes[1] = (unsigned char)(0x80 | (point >> 6 & 0x3F));
        bytes[2] = (unsigned char)(0x80 | (point & 0x3F));
        return 3;
    }
    bytes[0] = (unsigned char)(0xF0 | point >> 18);
    bytes[1] = (unsigned char)(0x80 | (point >> 12 & 0x3F));
    bytes[2] = (unsigned char)(0x80 | (point >> 6 & 0x3F));
    bytes[3] = (unsigned char)(0x80 | (point & 0x3F));
    return 4;
}

static bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

static bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

// One byte as report text: answers its length, at most 4.
static uint32_t EscapeByte(unsigned char c, TextStyle style, char escaped[5])
{
    if (style == TEXT_QUOTED)
        return EscapeChar(c, escaped);
    if (c < 0x20 || c > 0x7E)
        return (uint32_t)snprintf(escaped, 5, "\\x%02X", c);
    escaped[0] = (char)c;
    escaped[1] = '\0';
    return 1;
}

void WideText(const uint16_t *units, uint32_t count, TextStyle style, char *text, uint32_t size)
{
    uint32_t length = 0;
    uint32_t cutAt = 0;   // where "..." still fits after the characters before it
    for (uint32_t i = 0; i < count && units[i] != 0; i++) {
        uint32_t point = units[i];
        if (IsHighSurrogate(point) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            point = 0x10000 + ((point - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        }
        unsigned char bytes[4];
        char piece[17];
        uint32_t pieceLength = 0;
        uint32_t byteCount = Utf8(point, bytes);
        for (uint32_t b = 0; b < byteCount; b++)
            pieceLength += EscapeByte(bytes[b], style, piece + pieceLength);
        if (length + pieceLength > size - 1) {
            memcpy(text + cutAt, "...", 4);
            return;
        }
        memcpy(text + length, piece, pieceLength);
        length += pieceLength;
        if (length + 3 <= size - 1)
            cutAt = length;
    }
    text[length] = '\0';
}
