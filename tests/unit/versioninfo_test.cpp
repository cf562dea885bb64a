// A file's version information read from its resource bytes, a whole one
// and ones cut short or lying about their sizes; and UTF-16 text as the
// report writes it.
#include "versioninfo.h"
#include "widetext.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;
typedef std::u16string Text;

// One block of a version resource; its lengths are worked out unless a
// test sets them to lie.
struct Block {
    Text key;
    bool text;
    Bytes value;
    std::vector<Block> children;
    int length;        // -1: the true length
    int valueLength;   // -1: the true one (UTF-16 units for text)
};

void Put16(Bytes &bytes, size_t at, uint32_t value)
{
    bytes[at] = (unsigned char)value;
    bytes[at + 1] = (unsigned char)(value >> 8);
}

void Pad(Bytes &bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Appends the block, aligned as in a resource that starts at byte 0.
void Encode(const Block &block, Bytes &bytes)
{
    size_t start = bytes.size();
    bytes.resize(start + 6);
    for (char16_t unit : block.key) {
        bytes.push_back((unsigned char)unit);
        bytes.push_back((unsigned char)(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    Pad(bytes);
    bytes.insert(bytes.end(), block.value.begin(), block.value.end());
    for (const Block &child : block.children) {
        Pad(bytes);
        Encode(child, bytes);
    }
    uint32_t valueLength = (uint32_t)(block.text ? block.value.size() / 2 : block.value.size());
    Put16(bytes, start, block.length >= 0 ? (uint32_t)block.length : (uint32_t)(bytes.size() - start));
    Put16(bytes, start + 2, block.valueLength >= 0 ? (uint32_t)block.valueLength : valueLength);
    Put16(bytes, start + 4, block.text ? 1 : 0);
}

Bytes Utf16(const Text &text)
{
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back((unsigned char)unit);
        bytes.push_back((unsigned char)(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

Block String(const Text &key, const Text &value)
{
    return { key, true, Utf16(value), {}, -1, -1 };
}

Bytes Fixed(uint32_t signature, uint32_t fileMS, uint32_t fileLS, uint32_t productMS, uint32_t productLS)
{
    uint32_t words[13] = { signature, 0x10000, fileMS, fileLS, productMS, productLS, 0x3F, 0, 0x40004, 2, 0, 0, 0 };
    Bytes bytes;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back((unsigned char)(word >> shift));
    return bytes;
}

// A driver's version information as a resource compiler writes it.
Block Resource()
{
    Block table = { u"040904B0", true, {}, { String(u"CompanyName", u"Tablet Works"),
                                            String(u"FileDescription", u"Tablet driver"),
                                            String(u"FileVersion", u"6.4.2-1"),
                                            String(u"ProductName", u"Tablet Works Driver"),
                                            String(u"ProductVersion", u"6.4") }, -1, -1 };
    Block strings = { u"StringFileInfo", true, {}, { table }, -1, -1 };
    Block translation = { u"Translation", false, { 0x09, 0x04, 0xB0, 0x04 }, {}, -1, -1 };
    Block vars = { u"VarFileInfo", true, {}, { translation }, -1, -1 };
    return { u"VS_VERSION_INFO", false, Fixed(0xFEEF04BD, 0x00060004, 0x00020001, 0x00060004, 0), { strings, vars },
             -1, -1 };
}

Bytes Bytes_(const Block &block)
{
    Bytes bytes;
    Encode(block, bytes);
    return bytes;
}

// Reads exactly these bytes from a heap block of their size, so that a read
// past them fails the sanitized build.
VersionInfo Read(const Bytes &bytes)
{
    Bytes copy(bytes);
    VersionInfo info;
    ReadVersionInfo(copy.data(), (uint32_t)copy.size(), &info);
    return info;
}

TEST(VersionInfo, AWholeResourceGivesItsFixedPartAndItsTexts)
{
    VersionInfo info = Read(Bytes_(Resource()));
    EXPECT_TRUE(info.found);
    EXPECT_TRUE(info.fixed);
    EXPECT_EQ(0x00060004u, info.fileMS);
    EXPECT_EQ(0x00020001u, info.fileLS);
    EXPECT_EQ(0x00060004u, info.productMS);
    EXPECT_EQ(0u, info.productLS);
    const char *expected[VERSION_TEXTS] = { "6.4.2-1", "6.4", "Tablet Works", "Tablet Works Driver", "Tablet driver" };
    for (int i = 0; i < VERSION_TEXTS; i++) {
        EXPECT_TRUE(info.hasText[i]) << versionTextKeys[i];
        EXPECT_STREQ(expected[i], info.text[i]);
    }
    EXPECT_STREQ("", info.problem);
}

TEST(VersionInfo, TextsAreReportTextAndTheFirstTableThatHasOneGivesIt)
{
    Block resource = Resource();
    Block &table = resource.children[0].children[0];
    table.children = { String(u"CompanyName", u"Gr\u00e4fe \"GmbH\" \\ \U0001F58A"), String(u"FileVersion", u"1.0") };
    Block second = { u"040704B0", true, {}, { String(u"FileVersion", u"2.0"), String(u"ProductName", u"Stift") }, -1,
                     -1 };
    resource.children[0].children.push_back(second);
    VersionInfo info = Read(Bytes_(resource));
    EXPECT_STREQ("Gr\\xC3\\xA4fe \\\"GmbH\\\" \\\\ \\xF0\\x9F\\x96\\x8A", info.text[VERSION_COMPANY]);
    EXPECT_STREQ("1.0", info.text[VERSION_FILE_TEXT]);
    EXPECT_STREQ("Stift", info.text[VERSION_PRODUCT_NAME]);
    EXPECT_FALSE(info.hasText[VERSION_DESCRIPTION]);
    EXPECT_STREQ("", info.problem);
}

TEST(VersionInfo, TextLengthsCountedInBytesAreRead)
{
    // Some writers give a text's length in bytes rather than in UTF-16
    // units: the text ends at its NUL all the same, and nothing is odd.
    Block resource = Resource();
    for (Block &string : resource.children[0].children[0].children)
        string.valueLength = (int)string.value.size();
    resource.children[0].children[0].children.back().valueLength = 500;
    VersionInfo info = Read(Bytes_(resource));
    EXPECT_STREQ("6.4", info.text[VERSION_PRODUCT_TEXT]);
    EXPECT_STREQ("Tablet driver", info.text[VERSION_DESCRIPTION]);
    EXPECT_STREQ("", info.problem);
}

TEST(VersionInfo, EveryResourceCutShortIsReadAsFarAsItGoes)
{
    Bytes whole = Bytes_(Resource());
    for (size_t size = 0; size < whole.size(); size++) {
        SCOPED_TRACE(size);
        VersionInfo info = Read(Bytes(whole.begin(), whole.begin() + size));
        // The root block says it is longer than what is left.
        EXPECT_NE("", std::string(info.problem));
        // The fixed part (bytes 40 to 92) only whole; a text as far as its
        // bytes go (the company's 12 characters are bytes 184 to 208), once
        // its name is whole (the product version's ends at byte 436).
        EXPECT_EQ(size >= 92, info.fixed);
        std::string company = info.text[VERSION_COMPANY];
        EXPECT_EQ(0u, std::string("Tablet Works").find(company));
        EXPECT_EQ(size >= 208, company == "Tablet Works");
        EXPECT_EQ(size >= 436, info.hasText[VERSION_PRODUCT_TEXT]);
    }
}

TEST(VersionInfo, LyingLengthsAreSaidAndGoNoFurtherThanTheResource)
{
    struct Row {
        const char *what;
        void (*lie)(Block &);
        const char *problem;
        bool texts;  // the texts are still read (the company's, the first)
    };
    const Row rows[] = {
        { "a root longer than the resource", [](Block &b) { b.length = 0xFFFF; },
          "a block at byte 0 says 65535 bytes where 512 are left", true },
        { "a root shorter than its header", [](Block &b) { b.length = 4; },
          "a block at byte 0 says it is 4 bytes long", false },
        { "a table longer than its parent", [](Block &b) { b.children[0].children[0].length = 4000; },
          "a block at byte 128 says 4000 bytes where 316 are left", true },
        { "a string of 0 bytes", [](Block &b) { b.children[0].children[0].children[1].length = 0; },
          "a block at byte 212 says it is 0 bytes long", true },
        // Its value then takes the whole block: no room is left for texts.
        { "a fixed part longer than its block", [](Block &b) { b.valueLength = 0x8000; },
          "the value of a block at byte 0 says 32768 bytes where 472 are left", false },
        { "a fixed part of 20 bytes", [](Block &b) { b.value.resize(20); },
          "its fixed part is 20 bytes, not 52", true },
        { "a fixed part with another signature",
          [](Block &b) { b.value = Fixed(0x12345678, 1, 2, 3, 4); },
          "its fixed part's signature is 0x12345678, not 0xFEEF04BD", true },
        { "a resource of another kind", [](Block &b) { b.key = u"VS_SOMETHING_ELSE"; },
          "its first block is not VS_VERSION_INFO", false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Block resource = Resource();
        row.lie(resource);
        VersionInfo info = Read(Bytes_(resource));
        EXPECT_STREQ(row.problem, info.problem);
        EXPECT_EQ(row.texts, info.hasText[VERSION_COMPANY]);
        if (row.texts)
            EXPECT_STREQ("Tablet Works", info.text[VERSION_COMPANY]);
    }
}

TEST(VersionInfo, ANameWithoutItsEndStopsTheReading)
{
    Bytes bytes = Bytes_(Resource());
    bytes.resize(6 + 2 * 15);  // the header and "VS_VERSION_INFO" without its NUL
    Put16(bytes, 0, (uint32_t)bytes.size());
    VersionInfo info = Read(bytes);
    EXPECT_FALSE(info.found);
    EXPECT_STREQ("the name of a block at byte 0 has no end", info.problem);
}

TEST(VersionInfo, TextsLongerThanTheReportKeepsAreCut)
{
    Block resource = Resource();
    resource.children[0].children[0].children[0] = String(u"CompanyName", Text(500, u'W'));
    VersionInfo info = Read(Bytes_(resource));
    EXPECT_EQ(std::string(VERSION_TEXT_SIZE - 4, 'W') + "...", info.text[VERSION_COMPANY]);
}

std::string Wide(const Text &text, TextStyle style, uint32_t size = 64)
{
    std::vector<uint16_t> units(text.begin(), text.end());
    std::vector<char> out(size, 'X');
    WideText(units.data(), (uint32_t)units.size(), style, out.data(), size);
    return std::string(out.data());
}

TEST(WideText, EveryCharacterOutsidePrintableAsciiIsItsUtf8Bytes)
{
    struct Row {
        Text text;
        TextStyle style;
        const char *expected;
    };
    const Row rows[] = {
        { u"C:\\Program Files\\Tablet\\Wintab32.dll", TEXT_PLAIN, "C:\\Program Files\\Tablet\\Wintab32.dll" },
        { u"\\\\.\\DISPLAY1", TEXT_PLAIN, "\\\\.\\DISPLAY1" },
        { u"say \"hi\" \\", TEXT_QUOTED, "say \\\"hi\\\" \\\\" },
        { u"C:\\Users\\J\u00fcrgen", TEXT_PLAIN, "C:\\Users\\J\\xC3\\xBCrgen" },
        { u"\u65e5\u672c", TEXT_PLAIN, "\\xE6\\x97\\xA5\\xE6\\x9C\\xAC" },
        { u"\U0001F58A", TEXT_PLAIN, "\\xF0\\x9F\\x96\\x8A" },
        { Text(1, (char16_t)0xD800) + u"x", TEXT_PLAIN, "\\xED\\xA0\\x80x" },
        { Text(1, (char16_t)0xDC00), TEXT_PLAIN, "\\xED\\xB0\\x80" },
        { u"tab\there", TEXT_PLAIN, "tab\\x09here" },
        { Text(u"before") + (char16_t)0 + u"after", TEXT_PLAIN, "before" },
        { u"", TEXT_PLAIN, "" },
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.expected, Wide(row.text, row.style)) << row.expected;
}

TEST(WideText, ATextTooLongIsCutAfterWholeCharacters)
{
    EXPECT_EQ("abcdefghi", Wide(u"abcdefghi", TEXT_PLAIN, 10));
    EXPECT_EQ("abcdef...", Wide(u"abcdefghij", TEXT_PLAIN, 10));
    // An escape is never cut in two.
    EXPECT_EQ("abcd...", Wide(u"abcd\u00e9fgh", TEXT_PLAIN, 10));
    EXPECT_EQ("...", Wide(u"\u00e9\u00e9", TEXT_PLAIN, 4));
}

}  // namespace
