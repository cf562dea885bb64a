// The driver's answers as report text. Pure functions: no platform calls,
// so that every answer a driver may give can be checked on any machine.
#ifndef TABREPORT_VALUETEXT_H
#define TABREPORT_VALUETEXT_H

#include <stdint.h>
#include <stdio.h>

// Numbered things of one kind (devices, cursors, extensions): their
// categories lie 100 apart, so there can be no more than 100 of each.
#define MOST_OF_A_KIND 100

// A named bit of a mask, or a named value of a code; lists end with a null
// name.
typedef struct Name {
    uint32_t value;
    const char *name;
} Name;

// How the bytes of an answer read.
typedef enum ValueKind {
    VALUE_TEXT,     // characters up to a NUL
    VALUE_NAMES,    // NUL-terminated names, the list ending with an empty one
    VALUE_VERSION,  // 16 bits: major version in the high byte, minor in the low
    VALUE_UINT,     // 32 bits, unsigned
    VALUE_INT,      // 32 bits, signed
    VALUE_COUNT,    // 32 bits: how many there are of a kind
    VALUE_BOOL,     // 32 bits
    VALUE_MASK,     // 32 bits, shown in hex with the names of its bits
    VALUE_CODE,     // 32 bits, with the name of its value
    VALUE_FIX32,    // 32 bits, 16.16 fixed point
    VALUE_BYTE,     // 8 bits, unsigned
    VALUE_HEX_BYTE, // 8 bits of data whose meaning the driver keeps to itself
    VALUE_AXIS      // minimum, maximum, unit code, resolution (16.16)
} ValueKind;

// One field of a category or of a record.
typedef struct Field {
    const char *name;
    ValueKind kind;
    uint32_t count;     // exactly this many elements, or 0 for any number
    const Name *names;  // the bit names of a mask, the value names of a code
} Field;

// A 32-bit value as the driver writes it, in its byte order, which on
// Windows is little-endian.
uint32_t Read32(const unsigned char *bytes);

// A character as the report shows it within quotes: itself, `\"`, `\\`, or
// `\xHH` outside printable ASCII. Answers the length of `escaped`, at most 4.
uint32_t EscapeChar(unsigned char c, char escaped[5]);

// The size in bytes of a field of a fixed number of elements.
uint32_t FieldSize(const Field *field);

// Writes an answer of `size` bytes as the field's value, element after
// element; an answer whose size does not fit the field is not decoded, the
// text says what is wrong with it instead. Reads no byte beyond `size`.
void WriteValue(FILE *out, const Field *field, const unsigned char *bytes, uint32_t size);

// "(answer of SIZE bytes, expected EXPECTED)"
void WriteWrongSize(FILE *out, uint32_t size, uint32_t expected);

// How many of a kind a count answer tells to report: its value, at most
// MOST_OF_A_KIND; 0 for an answer that is not 32 bits.
uint32_t ReportedCount(const unsigned char *bytes, uint32_t size);

#endif
