// The driver's answers as report text: numbers in decimal, masks in hex with
// the names of their bits, texts quoted with every byte outside printable
// ASCII escaped, so that the report is plain ASCII whatever the driver says.
#include "valuetext.h"

#include <string.h>

static const Name units[] = {
    { 0, "TU_NONE" },
    { 1, "TU_INCHES" },
    { 2, "TU_CENTIMETERS" },
    { 3, "TU_CIRCLE" },
    { 0, NULL }
};

uint32_t Read32(const unsigned char *bytes)
{
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16
           | (uint32_t)bytes[3] << 24;
}

static uint32_t ElementSize(ValueKind kind)
{
    switch (kind) {
    case VALUE_TEXT:
    case VALUE_NAMES:
    case VALUE_BYTE:
    case VALUE_HEX_BYTE:
        return 1;
    case VALUE_VERSION:
        return 2;
    case VALUE_AXIS:
        return 16;
    default:
        return 4;
    }
}

uint32_t FieldSize(const Field *field)
{
    return field->count * ElementSize(field->kind);
}

static const char *NameOf(const Name *names, uint32_t value)
{
    for (; names != NULL && names->name != NULL; names++)
        if (names->value == value)
            return names->name;
    return NULL;
}

uint32_t EscapeChar(unsigned char c, char escaped[5])
{
    if (c == '"' || c == '\\')
        return (uint32_t)snprintf(escaped, 5, "\\%c", c);
    if (c < 0x20 || c > 0x7E)
        return (uint32_t)snprintf(escaped, 5, "\\x%02X", c);
    return (uint32_t)snprintf(escaped, 5, "%c", c);
}

static void WriteQuoted(FILE *out, const unsigned char *text, uint32_t length)
{
    char escaped[5];
    fputc('"', out);
    for (uint32_t i = 0; i < length; i++) {
        EscapeChar(text[i], escaped);
        fputs(escaped, out);
    }
    fputc('"', out);
}

// The text up to its NUL; an answer that has none is written whole and said
// to be unterminated.
static void WriteText(FILE *out, const unsigned char *bytes, uint32_t size)
{
    const unsigned char *end = (const unsigned char *)memchr(bytes, '\0', size);
    WriteQuoted(out, bytes, end != NULL ? (uint32_t)(end - bytes) : size);
    if (end == NULL)
        fputs(" (unterminated)", out);
}

// The names up to the empty one, or up to the end of the answer.
static void WriteNames(FILE *out, const unsigned char *bytes, uint32_t size)
{
    uint32_t at = 0;
    if (size == 0 || bytes[0] == '\0') {
        fputs("(none)", out);
        return;
    }
    while (at < size && bytes[at] != '\0') {
        if (at > 0)
            fputc(' ', out);
        WriteText(out, bytes + at, size - at);
        const unsigned char *end = (const unsigned char *)memchr(bytes + at, '\0', size - at);
        if (end == NULL)
            return;
        at = (uint32_t)(end - bytes) + 1;
    }
}

// 16.16 fixed point as an exact decimal: every fraction of 1/65536 has at
// most 16 decimal places.
static void WriteFix32(FILE *out, uint32_t value)
{
    uint32_t fraction = value & 0xFFFF;
    fprintf(out, "%u", value >> 16);
    if (fraction != 0)
        fputc('.', out);
    while (fraction != 0) {
        fraction *= 10;
        fputc('0' + (int)(fraction >> 16), out);
        fraction &= 0xFFFF;
    }
}

// "0x00000201 = CXO_SYSTEM | 0x00000200": the named bits, then the others.
static void WriteMask(FILE *out, uint32_t mask, const Name *bits)
{
    uint32_t unnamed = mask;
    const char *separator = " = ";
    fprintf(out, "0x%08X", mask);
    for (; bits != NULL && bits->name != NULL; bits++) {
        if ((mask & bits->value) == 0)
            continue;
        fprintf(out, "%s%s", separator, bits->name);
        separator = " | ";
        unnamed &= ~bits->value;
    }
    if (unnamed != 0 && unnamed != mask)
        fprintf(out, " | 0x%08X", unnamed);
}

static void WriteCode(FILE *out, uint32_t code, const Name *names)
{
    const char *name = NameOf(names, code);
    fprintf(out, "%u", code);
    if (name != NULL)
        fprintf(out, " = %s", name);
}

// "0..15200 TU_CENTIMETERS resolution 1000"
static void WriteAxis(FILE *out, const unsigned char *bytes)
{
    const char *unit = NameOf(units, Read32(bytes + 8));
    fprintf(out, "%d..%d ", (int32_t)Read32(bytes), (int32_t)Read32(bytes + 4));
    if (unit != NULL)
        fputs(unit, out);
    else
        fprintf(out, "unit %u", Read32(bytes + 8));
    fputs(" resolution ", out);
    WriteFix32(out, Read32(bytes + 12));
}

// The element as a number: of its 1, 2 or 4 bytes, or of the first 4 of an axis.
static uint32_t ElementValue(ValueKind kind, const unsigned char *bytes)
{
    switch (ElementSize(kind)) {
    case 1:
        return bytes[0];
    case 2:
        return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8;
    default:
        return Read32(bytes);
    }
}

static void WriteElement(FILE *out, const Field *field, const unsigned char *bytes)
{
    uint32_t value = ElementValue(field->kind, bytes);
    switch (field->kind) {
    case VALUE_VERSION:
        fprintf(out, "%u.%u", value >> 8, value & 0xFF);
        break;
    case VALUE_INT:
        fprintf(out, "%d", (int32_t)value);
        break;
    case VALUE_COUNT:
        fprintf(out, "%u", value);
        if (value > MOST_OF_A_KIND)
            fprintf(out, " (more than %u: the first %u reported)", MOST_OF_A_KIND, MOST_OF_A_KIND);
        break;
    case VALUE_BOOL:
        fputs(value == 0 ? "no" : "yes", out);
        if (value > 1)
            fprintf(out, " (%u)", value);
        break;
    case VALUE_MASK:
        WriteMask(out, value, field->names);
        break;
    case VALUE_CODE:
        WriteCode(out, value, field->names);
        break;
    case VALUE_FIX32:
        WriteFix32(out, value);
        break;
    case VALUE_HEX_BYTE:
        fprintf(out, "%02X", value);
        break;
    case VALUE_AXIS:
        WriteAxis(out, bytes);
        break;
    default: // VALUE_UINT, VALUE_BYTE
        fprintf(out, "%u", value);
        break;
    }
}

void WriteWrongSize(FILE *out, uint32_t size, uint32_t expected)
{
    fprintf(out, "(answer of %u bytes, expected %u)", size, expected);
}

void WriteValue(FILE *out, const Field *field, const unsigned char *bytes, uint32_t size)
{
    uint32_t element = ElementSize(field->kind);
    if (field->count != 0 && size != FieldSize(field)) {
        WriteWrongSize(out, size, FieldSize(field));
        return;
    }
    if (size % element != 0) {
        fprintf(out, "(answer of %u bytes, expected a multiple of %u)", size, element);
        return;
    }
    if (field->kind == VALUE_TEXT) {
        WriteText(out, bytes, size);
        return;
    }
    if (field->kind == VALUE_NAMES) {
        WriteNames(out, bytes, size);
        return;
    }
    for (uint32_t at = 0; at < size; at += element) {
        if (at > 0)
            fputs(field->kind == VALUE_AXIS ? "; " : " ", out);
        WriteElement(out, field, bytes + at);
    }
}

uint32_t ReportedCount(const unsigned char *bytes, uint32_t size)
{
    if (size != 4)
        return 0;
    uint32_t count = Read32(bytes);
    return count < MOST_OF_A_KIND ? count : MOST_OF_A_KIND;
}
