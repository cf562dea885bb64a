// Feeds where-the-pen-lands arbitrary answers: a version resource of any
// bytes, or monitors and default contexts of any values. Nothing is read
// outside the bytes given, no arithmetic overflows (UndefinedBehavior-
// Sanitizer), and the text is lines of printable ASCII.
#include "driverfiles.h"
#include "findings.h"
#include "mapping.h"
#include "screens.h"
#include "versioninfo.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition)
{
    if (!condition)
        abort();
}

// The input, taken a few bytes at a time; zeros once it runs out.
static const uint8_t *input;
static size_t inputLeft;

static uint32_t Take(uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; i++) {
        value |= (uint32_t)(inputLeft > 0 ? *input : 0) << (8 * i);
        if (inputLeft > 0) {
            input++;
            inputLeft--;
        }
    }
    return value;
}

// The default contexts and axes the stand-in driver answers, each of a
// size the input chooses: 172 bytes, or another size now and then.
static unsigned char records[6][256];
static uint32_t recordSizes[6];
static const uint32_t recordCategories[6] = { 3, 4, 400, 500, 401, 501 };
static unsigned char axes[4][16];
static bool axisAnswered[4];

static uint32_t Ask(uint32_t category, uint32_t index, void *output)
{
    const unsigned char *answer = NULL;
    uint32_t size = 0;
    if (category == 1 && index == 4) {
        static const unsigned char two[4] = { 2 };
        answer = two;
        size = 4;
    }
    for (int i = 0; i < 6; i++)
        if (category == recordCategories[i] && index == 0) {
            answer = records[i];
            size = recordSizes[i];
        }
    if ((category == 100 || category == 101) && (index == 12 || index == 13)) {
        int axis = (int)(category - 100) * 2 + (int)(index - 12);
        answer = axes[axis];
        size = axisAnswered[axis] ? 16 : 0;
    }
    if (output != NULL && size > 0)
        memcpy(output, answer, size);
    return size;
}

static void CheckText(const char *text, size_t length)
{
    Check(length == 0 || text[length - 1] == '\n');
    for (size_t i = 0; i < length; i++)
        Check(text[i] == '\n' || (text[i] >= 0x20 && text[i] <= 0x7E));
}

static void FuzzVersion(const uint8_t *data, size_t size)
{
    static DriverFiles files;
    // In a buffer of its own exact size, so that the sanitizer sees a read past it.
    unsigned char *resource = (unsigned char *)malloc(size ? size : 1);
    memcpy(resource, data, size);
    memset(&files, 0, sizeof files);
    files.pathKnown = files.loaded.found = files.loaded.library = true;
    ReadVersionInfo(resource, (uint32_t)size, &files.loaded.version);
    free(resource);
    const VersionInfo *version = &files.loaded.version;
    Check(version->fixed ? version->found : true);
    for (int i = 0; i < VERSION_TEXTS; i++)
        Check(version->hasText[i] || version->text[i][0] == '\0');

    char *text = NULL;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    WriteDriverFiles(out, &files);
    fclose(out);
    CheckText(text, length);
    free(text);
}

static void FuzzPlacement(const uint8_t *data, size_t size)
{
    static ScreenLayout layout;
    static Placement placement;
    static DriverFiles files;
    input = data;
    inputLeft = size;
    memset(&layout, 0, sizeof layout);
    memset(&files, 0, sizeof files);
    layout.monitorCount = Take(1) % 5;
    layout.systemDpi = Take(2);
    for (uint32_t i = 0; i < layout.monitorCount; i++) {
        Monitor *monitor = &layout.monitors[i];
        monitor->described = Take(1) % 8 != 0;
        monitor->area.left = (int32_t)Take(4);
        monitor->area.top = (int32_t)Take(4);
        monitor->area.right = (int32_t)Take(4);
        monitor->area.bottom = (int32_t)Take(4);
        monitor->work = monitor->area;
        monitor->dpi = Take(2);
        monitor->ownDpi = Take(1) % 2 != 0;
    }
    for (int i = 0; i < 6; i++) {
        uint32_t kind = Take(1);
        recordSizes[i] = kind % 16 == 0 ? kind % 200 : 172;
        for (uint32_t at = 0; at < recordSizes[i]; at++)
            records[i][at] = (unsigned char)Take(1);
    }
    for (int i = 0; i < 4; i++) {
        axisAnswered[i] = Take(1) % 4 != 0;
        for (int at = 0; at < 16; at++)
            axes[i][at] = (unsigned char)Take(1);
    }
    files.copyCount = Take(1) % 4;
    for (uint32_t i = 0; i < files.copyCount; i++)
        files.copies[i].place = (Place)(Take(1) % 4);

    ReadPlacement(Ask, &placement);
    char *text = NULL;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    WriteScreens(out, &layout);
    WriteMapping(out, &placement, &layout);
    WriteFindings(out, &placement, &layout, &files);
    fclose(out);
    CheckText(text, length);
    free(text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
        FuzzVersion(data + 1, size - 1);
    else
        FuzzPlacement(data + 1, size - 1);
    return 0;
}
