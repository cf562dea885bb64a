// The version resource: nested blocks, each a header (its length, the
// length of its value, whether the value is text), a UTF-16 name, and its
// value and child blocks, each on a 4-byte boundary from the resource's start.
#include "versioninfo.h"

#include <stdio.h>
#include <string.h>

#include "valuetext.h"
#include "widetext.h"

const char *const versionTextKeys[VERSION_TEXTS] = {
    "FileVersion", "ProductVersion", "CompanyName", "ProductName", "FileDescription"
};

#define FIXED_SIZE      52
#define FIXED_SIGNATURE 0xFEEF04BDu
// Names longer than this are none the report looks for.
#define KEY_UNITS       32
// Text values beyond this many units are cut (the report's text is shorter).
#define VALUE_UNITS     (VERSION_TEXT_SIZE + 4)

typedef struct Block {
    uint32_t start, end;        // its bytes, end as far as the resource goes
    uint16_t key[KEY_UNITS + 1];
    uint32_t keyUnits;
    uint32_t value, valueSize;  // its value's bytes
    uint32_t children;          // where its child blocks begin
} Block;

static uint32_t Read16(const unsigned char *bytes)
{
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8;
}

// The next 4-byte boundary at or after `at`, but not beyond `end`.
static uint32_t Aligned(uint32_t at, uint32_t end)
{
    uint64_t aligned = ((uint64_t)at + 3) & ~(uint64_t)3;
    return aligned < end ? (uint32_t)aligned : end;
}

// Notes the first odd thing found.
static void Odd(VersionInfo *info, const char *format, uint32_t a, uint32_t b, uint32_t c)
{
    if (info->problem[0] == '\0')
        snprintf(info->problem, sizeof info->problem, format, a, b, c);
}

// Reads the header, name and value bounds of the block at `at`, which must
// lie within `limit`. A block that claims more bytes than are left is read
// up to the limit. False where no block can be read.
static bool ReadBlock(const unsigned char *bytes, uint32_t at, uint32_t limit, Block *block,
                      VersionInfo *info)
{
    if (limit - at < 6) {
        Odd(info, "it ends inside the header of a block at byte %u", at, 0, 0);
        return false;
    }
    uint32_t length = Read16(bytes + at);
    uint32_t valueLength = Read16(bytes + at + 2);
    bool text = Read16(bytes + at + 4) == 1;
    if (length < 6) {
        Odd(info, "a block at byte %u says it is %u bytes long", at, length, 0);
        return false;
    }
    block->start = at;
    block->end = at + length;
    if (length > limit - at) {
        Odd(info, "a block at byte %u says %u bytes where %u are left", at, length, limit - at);
        block->end = limit;
    }

    uint32_t name = at + 6;
    block->keyUnits = 0;
    for (; block->end - name >= 2 && Read16(bytes + name) != 0; name += 2) {
        if (block->keyUnits < KEY_UNITS)
            block->key[block->keyUnits] = (uint16_t)Read16(bytes + name);
        block->keyUnits++;
    }
    if (block->end - name < 2) {
        Odd(info, "the name of a block at byte %u has no end", at, 0, 0);
        return false;
    }
    block->value = Aligned(name + 2, block->end);
    uint32_t room = block->end - block->value;
    // A text's length counts UTF-16 units; writers that count bytes are
    // common, so a text may say more than its block holds: it ends at its NUL.
    uint64_t valueSize = text ? (uint64_t)valueLength * 2 : valueLength;
    if (valueSize > room) {
        if (!text)
            Odd(info, "the value of a block at byte %u says %u bytes where %u are left", at, valueLength, room);
        valueSize = room;
    }
    block->valueSize = (uint32_t)valueSize;
    block->children = Aligned(block->value + block->valueSize, block->end);
    return true;
}

static bool KeyIs(const Block *block, const char *key)
{
    uint32_t length = (uint32_t)strlen(key);
    if (block->keyUnits != length)
        return false;
    for (uint32_t i = 0; i < length; i++)
        if (block->key[i] != (unsigned char)key[i])
            return false;
    return true;
}

// The child block after `at` within the parent; false after the last one
// or where none can be read. `at` starts at the parent's first child.
static bool NextChild(const unsigned char *bytes, const Block *parent, uint32_t *at, Block *child,
                      VersionInfo *info)
{
    if (*at >= parent->end || !ReadBlock(bytes, *at, parent->end, child, info))
        return false;
    *at = Aligned(child->end, parent->end);
    return true;
}

static void ReadFixed(const unsigned char *bytes, const Block *root, VersionInfo *info)
{
    if (root->valueSize == 0)
        return;
    if (root->valueSize < FIXED_SIZE) {
        Odd(info, "its fixed part is %u bytes, not %u", root->valueSize, FIXED_SIZE, 0);
        return;
    }
    const unsigned char *fixed = bytes + root->value;
    if (Read32(fixed) != FIXED_SIGNATURE) {
        Odd(info, "its fixed part's signature is 0x%08X, not 0x%08X", Read32(fixed), FIXED_SIGNATURE, 0);
        return;
    }
    info->fixed = true;
    info->fileMS = Read32(fixed + 8);
    info->fileLS = Read32(fixed + 12);
    info->productMS = Read32(fixed + 16);
    info->productLS = Read32(fixed + 20);
}

// A text value, up to its NUL, as the report shows it.
static void KeepText(const unsigned char *bytes, const Block *string, char *text)
{
    uint16_t units[VALUE_UNITS];
    uint32_t count = 0;
    for (uint32_t at = string->value; count < VALUE_UNITS && string->value + string->valueSize - at >= 2;
         at += 2)
        units[count++] = (uint16_t)Read16(bytes + at);
    WideText(units, count, TEXT_QUOTED, text, VERSION_TEXT_SIZE);
}

// The texts of one string table that no table before it had.
static void ReadStringTable(const unsigned char *bytes, const Block *table, VersionInfo *info)
{
    Block string;
    for (uint32_t at = table->children; NextChild(bytes, table, &at, &string, info);)
        for (uint32_t i = 0; i < VERSION_TEXTS; i++)
            if (!info->hasText[i] && KeyIs(&string, versionTextKeys[i])) {
                info->hasText[i] = true;
                KeepText(bytes, &string, info->text[i]);
            }
}

void ReadVersionInfo(const unsigned char *bytes, uint32_t size, VersionInfo *info)
{
    Block root, child, table;
    memset(info, 0, sizeof *info);
    if (!ReadBlock(bytes, 0, size, &root, info))
        return;
    if (!KeyIs(&root, "VS_VERSION_INFO")) {
        Odd(info, "its first block is not VS_VERSION_INFO", 0, 0, 0);
        return;
    }
    info->found = true;
    ReadFixed(bytes, &root, info);
    for (uint32_t at = root.children; NextChild(bytes, &root, &at, &child, info);) {
        if (!KeyIs(&child, "StringFileInfo"))
            continue;
        for (uint32_t tableAt = child.children; NextChild(bytes, &child, &tableAt, &table, info);)
            ReadStringTable(bytes, &table, info);
    }
}
