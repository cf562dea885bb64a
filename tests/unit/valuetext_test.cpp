// The driver's answers as report text, one value at a time.
#include "valuetext.h"

#include <gtest/gtest.h>

#include "filetext.h"

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// The value of an answer of exactly these bytes, copied to a heap block of
// their size, so that a read past the answer fails the sanitized build.
std::string Value(const Field &field, const Bytes &bytes)
{
    Bytes answer(bytes);
    FILE *file = NewTextFile();
    WriteValue(file, &field, answer.data(), (uint32_t)answer.size());
    return TextOf(file);
}

Bytes U32(std::initializer_list<uint32_t> values)
{
    Bytes bytes;
    for (uint32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back((unsigned char)(value >> shift));
    return bytes;
}

Bytes Chars(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

const Name colours[] = { { 0x1, "RED" }, { 0x4, "BLUE" }, { 0, NULL } };
const Name tags[] = { { 0, "zero" }, { 2, "two" }, { 0, NULL } };

const Field text = { "T", VALUE_TEXT, 0, NULL };
const Field names = { "N", VALUE_NAMES, 0, NULL };
const Field version = { "V", VALUE_VERSION, 1, NULL };
const Field number = { "U", VALUE_UINT, 1, NULL };
const Field numbers = { "U", VALUE_UINT, 0, NULL };
const Field pair = { "U", VALUE_UINT, 2, NULL };
const Field signedNumber = { "I", VALUE_INT, 1, NULL };
const Field count = { "C", VALUE_COUNT, 1, NULL };
const Field flag = { "B", VALUE_BOOL, 1, NULL };
const Field mask = { "M", VALUE_MASK, 1, colours };
const Field bareMask = { "M", VALUE_MASK, 1, NULL };
const Field code = { "K", VALUE_CODE, 1, tags };
const Field fixed = { "F", VALUE_FIX32, 1, NULL };
const Field byteMap = { "Y", VALUE_BYTE, 4, NULL };
const Field data = { "H", VALUE_HEX_BYTE, 0, NULL };
const Field axis = { "A", VALUE_AXIS, 1, NULL };
const Field axes = { "A", VALUE_AXIS, 0, NULL };
const Field name40 = { "N", VALUE_TEXT, 40, NULL };

struct Case {
    const Field *field;
    Bytes bytes;
    std::string text;
};

void Check(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(c.text, Value(*c.field, c.bytes)) << "field kind " << c.field->kind;
}

TEST(ValueText, TextsAreQuotedUpToTheirNulWithEveryOtherByteEscaped)
{
    Check({
        { &text, Chars(std::string("Pen 2.0\0", 8)), "\"Pen 2.0\"" },
        { &text, Chars(std::string("A\"B\\C\0", 6)), "\"A\\\"B\\\\C\"" },
        { &text, Chars(std::string("\x01\t\x1F\x7F\x80\xE4\xFF~ \0", 10)), "\"\\x01\\x09\\x1F\\x7F\\x80\\xE4\\xFF~ \"" },
        { &text, Chars(std::string("Tip\0junk", 8)), "\"Tip\"" },
        { &text, Chars("ABC"), "\"ABC\" (unterminated)" },
        { &text, Chars(std::string("\0", 1)), "\"\"" },
        { &name40, Chars(std::string(40, 'N')), "\"" + std::string(40, 'N') + "\" (unterminated)" },
        { &name40, Chars(std::string("Ctx\0", 4)), "(answer of 4 bytes, expected 40)" },
    });
}

TEST(ValueText, ButtonNamesAreListedUpToTheEmptyName)
{
    Check({
        { &names, Chars(std::string("Tip\0Lower side\0\0", 16)), "\"Tip\" \"Lower side\"" },
        { &names, Chars(std::string("Tip\0Side\0", 9)), "\"Tip\" \"Side\"" },  // no empty name: the end ends the list
        { &names, Chars(std::string("Tip\0\0Ignored\0\0", 14)), "\"Tip\"" },
        { &names, Chars(std::string("Tip\0Si", 6)), "\"Tip\" \"Si\" (unterminated)" },
        { &names, Chars(std::string("\0\0", 2)), "(none)" },
        { &names, Chars(std::string("\"\x01\0\0", 4)), "\"\\\"\\x01\"" },
    });
}

TEST(ValueText, NumbersAreDecimal)
{
    Check({
        { &version, { 0x04, 0x01 }, "1.4" },
        { &version, { 0x0B, 0x0A }, "10.11" },
        { &number, U32({ 4294967295u }), "4294967295" },
        { &signedNumber, U32({ 0xFFFFFFFFu }), "-1" },
        { &signedNumber, U32({ 0x80000000u }), "-2147483648" },
        { &pair, U32({ 20, 40 }), "20 40" },
        { &numbers, U32({ 0, 512, 1023 }), "0 512 1023" },
        { &byteMap, { 0, 1, 2, 255 }, "0 1 2 255" },
        { &flag, U32({ 0 }), "no" },
        { &flag, U32({ 1 }), "yes" },
        { &flag, U32({ 7 }), "yes (7)" },
        { &count, U32({ 100 }), "100" },
        { &count, U32({ 101 }), "101 (more than 100: the first 100 reported)" },
        { &count, U32({ 4000000000u }), "4000000000 (more than 100: the first 100 reported)" },
        { &data, { 0x01, 0x00, 0xAB }, "01 00 AB" },
    });
}

TEST(ValueText, MasksAreHexWithTheNamesOfTheirBits)
{
    Check({
        { &mask, U32({ 0x5 }), "0x00000005 = RED | BLUE" },
        { &mask, U32({ 0x80000205 }), "0x80000205 = RED | BLUE | 0x80000200" },
        { &mask, U32({ 0x2 }), "0x00000002" },
        { &mask, U32({ 0 }), "0x00000000" },
        { &bareMask, U32({ 0xFFFF }), "0x0000FFFF" },
        { &code, U32({ 2 }), "2 = two" },
        { &code, U32({ 0 }), "0 = zero" },
        { &code, U32({ 7 }), "7" },
    });
}

TEST(ValueText, FixedPointIsAnExactDecimal)
{
    Check({
        { &fixed, U32({ 0x10000 }), "1" },
        { &fixed, U32({ 0x18000 }), "1.5" },
        { &fixed, U32({ 0 }), "0" },
        { &fixed, U32({ 1 }), "0.0000152587890625" },
        { &fixed, U32({ 0xFFFFFFFFu }), "65535.9999847412109375" },
        { &fixed, U32({ 3600u << 16 }), "3600" },
    });
}

TEST(ValueText, AxesShowRangeUnitAndResolution)
{
    Check({
        { &axis, U32({ 0, 15200, 2, 1000u << 16 }), "0..15200 TU_CENTIMETERS resolution 1000" },
        { &axis, U32({ 0xFFFFFC7Cu, 900, 3, 0x0E108000 }), "-900..900 TU_CIRCLE resolution 3600.5" },
        { &axis, U32({ 0, 1023, 0, 0 }), "0..1023 TU_NONE resolution 0" },
        { &axis, U32({ 1, 2, 1, 0 }), "1..2 TU_INCHES resolution 0" },
        { &axis, U32({ 0, 1, 9, 0 }), "0..1 unit 9 resolution 0" },
        { &axes, U32({ 0, 1, 0, 0, 2, 3, 3, 0x10000 }), "0..1 TU_NONE resolution 0; 2..3 TU_CIRCLE resolution 1" },
    });
}

TEST(ValueText, AnswersOfTheWrongSizeAreNotDecoded)
{
    Check({
        { &version, { 1, 2, 3 }, "(answer of 3 bytes, expected 2)" },
        { &number, { 1, 2 }, "(answer of 2 bytes, expected 4)" },
        { &number, U32({ 1, 2 }), "(answer of 8 bytes, expected 4)" },
        { &pair, U32({ 1 }), "(answer of 4 bytes, expected 8)" },
        { &byteMap, { 1, 2, 3, 4, 5 }, "(answer of 5 bytes, expected 4)" },
        { &numbers, { 1, 2, 3, 4, 5, 6 }, "(answer of 6 bytes, expected a multiple of 4)" },
        { &axes, Bytes(18), "(answer of 18 bytes, expected a multiple of 16)" },
        { &axis, Bytes(48), "(answer of 48 bytes, expected 16)" },
    });
}

TEST(ValueText, ReportedCountsAreBoundedByTheCategoryRange)
{
    const struct { Bytes bytes; uint32_t count; } cases[] = {
        { U32({ 2 }), 2 },
        { U32({ 100 }), 100 },
        { U32({ 101 }), 100 },
        { U32({ 4294967295u }), 100 },
        { { 2, 0 }, 0 },
        { U32({ 2, 0 }), 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.count, ReportedCount(c.bytes.data(), (uint32_t)c.bytes.size()));
}

} // namespace
