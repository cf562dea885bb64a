// The driver's file, the search order and the copies found on it.
#include "driverfiles.h"

#include <string.h>

#include "report.h"

static bool IsBlank(uint16_t unit)
{
    return unit == ' ' || unit == '\t';
}

bool NextPathFolder(const uint16_t *path, uint32_t count, uint32_t *at, uint16_t *folder, uint32_t size)
{
    while (*at < count && path[*at] != 0) {
        uint32_t start = *at, end = *at;
        while (end < count && path[end] != 0 && path[end] != ';')
            end++;
        *at = end < count && path[end] == ';' ? end + 1 : end;
        while (start < end && IsBlank(path[start]))
            start++;
        while (end > start && IsBlank(path[end - 1]))
            end--;
        if (end - start >= 2 && path[start] == '"' && path[end - 1] == '"') {
            start++;
            end--;
        }
        if (end == start || end - start >= size)
            continue;
        memcpy(folder, path + start, (end - start) * sizeof *folder);
        folder[end - start] = 0;
        return true;
    }
    return false;
}

static uint16_t Folded(uint16_t unit)
{
    return unit >= 'a' && unit <= 'z' ? (uint16_t)(unit - 'a' + 'A') : unit;
}

// The length without final backslashes (but a root's, "C:\", stays).
static uint32_t FolderLength(const uint16_t *folder)
{
    uint32_t length = 0;
    while (folder[length] != 0)
        length++;
    while (length > 3 && folder[length - 1] == '\\')
        length--;
    return length;
}

bool SameFolder(const uint16_t *a, const uint16_t *b)
{
    uint32_t length = FolderLength(a);
    if (FolderLength(b) != length)
        return false;
    for (uint32_t i = 0; i < length; i++)
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

// Whether one of the copies described is the file that answered.
static bool LoadedIsListed(const DriverFiles *files)
{
    uint32_t listed = files->copyCount < MOST_COPIES ? files->copyCount : MOST_COPIES;
    for (uint32_t i = 0; i < listed; i++)
        if (files->copies[i].loaded)
            return true;
    return false;
}

// The file's version, "1.4.0.0", from its fixed part.
static void FormatFileVersion(uint32_t ms, uint32_t ls, char *text, uint32_t size)
{
    snprintf(text, size, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

static void WriteTime(FILE *out, const FileFacts *facts)
{
    fprintf(out, "%04u-%02u-%02u %02u:%02u:%02u UTC", facts->year, facts->month, facts->day, facts->hour,
            facts->minute, facts->second);
}

// A version line: the number from the fixed part, then the text, either
// where there is one.
static void WriteVersionLine(FILE *out, const char *label, bool fixed, uint32_t ms, uint32_t ls,
                             const VersionInfo *version, int text)
{
    char number[48];
    if (!fixed && !version->hasText[text])
        return;
    WriteLabel(out, label);
    if (fixed) {
        FormatFileVersion(ms, ls, number, sizeof number);
        fputs(number, out);
    }
    if (version->hasText[text])
        fprintf(out, "%s\"%s\"", fixed ? " " : "", version->text[text]);
    fputc('\n', out);
}

static void WriteVersion(FILE *out, const FileFacts *facts)
{
    const VersionInfo *version = &facts->version;
    static const char *const labels[] = { NULL, NULL, "company", "product", "description" };
    if (!facts->library) {
        WriteLabel(out, "version");
        fputs("(it cannot be opened as a library)\n", out);
        return;
    }
    if (!version->found) {
        WriteLabel(out, "version");
        fputs("(no version information)\n", out);
    } else {
        WriteVersionLine(out, "file version", version->fixed, version->fileMS, version->fileLS, version,
                         VERSION_FILE_TEXT);
        WriteVersionLine(out, "product version", version->fixed, version->productMS, version->productLS,
                         version, VERSION_PRODUCT_TEXT);
        for (int text = VERSION_COMPANY; text < VERSION_TEXTS; text++)
            if (version->hasText[text]) {
                WriteLabel(out, labels[text]);
                fprintf(out, "\"%s\"\n", version->text[text]);
            }
    }
    if (version->problem[0] != '\0') {
        WriteLabel(out, "version problem");
        fprintf(out, "%s: read as far as it goes\n", version->problem);
    }
}

static void WriteLoaded(FILE *out, const DriverFiles *files)
{
    const FileFacts *facts = &files->loaded;
    fputs("\ndriver file\n", out);
    WriteLabel(out, "path");
    if (!files->pathKnown) {
        fputs("(its path cannot be read)\n", out);
        return;
    }
    fprintf(out, "%s\n", facts->path);
    if (!facts->found) {
        WriteLabel(out, "size");
        fputs("(the file cannot be read)\n", out);
        return;
    }
    WriteLabel(out, "size");
    fprintf(out, "%llu bytes\n", (unsigned long long)facts->size);
    WriteLabel(out, "last written");
    WriteTime(out, facts);
    fputc('\n', out);
    WriteVersion(out, facts);
}

// "C:\tabtest\Wintab32.dll (the one that answered): 78848 bytes, written
// 2024-06-11 10:22:33 UTC, version 1.4.0.0"
static void WriteCopy(FILE *out, const Copy *copy)
{
    const FileFacts *facts = &copy->facts;
    char number[48];
    WriteLabel(out, "found");
    fprintf(out, "%s%s", facts->path, copy->loaded ? " (the one that answered)" : "");
    if (!facts->found) {
        fputs(": it cannot be read\n", out);
        return;
    }
    fprintf(out, ": %llu bytes, written ", (unsigned long long)facts->size);
    WriteTime(out, facts);
    if (!facts->library) {
        fputs(", not a library\n", out);
    } else if (facts->version.fixed) {
        FormatFileVersion(facts->version.fileMS, facts->version.fileLS, number, sizeof number);
        fprintf(out, ", version %s\n", number);
    } else if (facts->version.found && facts->version.hasText[VERSION_FILE_TEXT]) {
        fprintf(out, ", version \"%s\"\n", facts->version.text[VERSION_FILE_TEXT]);
    } else {
        fputs(", no version information\n", out);
    }
}

static void WriteSearch(FILE *out, const DriverFiles *files)
{
    fputs("\nWintab32.dll on the search path\n", out);
    WriteLabel(out, "program folder");
    fprintf(out, "%s\n", files->programFolder);
    WriteLabel(out, "system folder");
    fprintf(out, "%s%s\n", files->systemFolder,
            files->wow64 ? " (the 32-bit one: a 32-bit program on 64-bit Windows)" : "");
    WriteLabel(out, "Windows folder");
    fprintf(out, "%s\n", files->windowsFolder);
    WriteLabel(out, "PATH");
    fprintf(out, "%s\n", files->pathFolderCount > 0 ? files->pathFolders : "(no other folders)");

    uint32_t listed = files->copyCount < MOST_COPIES ? files->copyCount : MOST_COPIES;
    for (uint32_t i = 0; i < listed; i++)
        WriteCopy(out, &files->copies[i]);
    if (files->copyCount == 0) {
        WriteLabel(out, "found");
        fputs("none\n", out);
    } else if (files->copyCount > listed) {
        WriteLabel(out, "found");
        fprintf(out, "%u more, not described\n", files->copyCount - listed);
    }
    if (files->pathKnown && !LoadedIsListed(files) && files->copyCount <= listed) {
        WriteLabel(out, "answered");
        fprintf(out, "%s, from none of these folders\n", files->loaded.path);
    }
}

void WriteDriverFiles(FILE *out, const DriverFiles *files)
{
    WriteLoaded(out, files);
    WriteSearch(out, files);
}
