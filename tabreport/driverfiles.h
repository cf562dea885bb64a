// The driver's file and the other Wintab32.dll files a program of this
// bitness would find, and the report's sections on them. Pure code: the
// platform code (readfiles.cpp) fills the record; the search order's folders
// are worked out here.
#ifndef TABREPORT_DRIVERFILES_H
#define TABREPORT_DRIVERFILES_H

#include <stdint.h>
#include <stdio.h>

#include "versioninfo.h"

// A path as the report shows it (TEXT_PLAIN), cut with "..." to this size.
#define PATH_TEXT_SIZE 1024
// The PATH folders searched, as the report shows them.
#define PATH_LIST_SIZE 2048
// Files found on the search path that are described one by one.
#define MOST_COPIES 16

typedef struct FileFacts {
    char path[PATH_TEXT_SIZE];
    bool found;              // its size and time could be read
    uint64_t size;
    uint32_t year, month, day, hour, minute, second;   // last written, UTC
    bool library;            // it could be opened as a library, to read its version
    VersionInfo version;
} FileFacts;

// Where the loader looks for a library, in its order.
typedef enum Place {
    PROGRAM_FOLDER,
    SYSTEM_FOLDER,
    WINDOWS_FOLDER,
    PATH_FOLDER
} Place;

typedef struct Copy {
    Place place;
    bool loaded;             // the file that answered
    FileFacts facts;
} Copy;

typedef struct DriverFiles {
    int bits;                // the program's: 32 or 64
    bool wow64;              // a 32-bit program on 64-bit Windows
    bool pathKnown;          // the loaded library's path could be read
    FileFacts loaded;
    char programFolder[PATH_TEXT_SIZE];
    char systemFolder[PATH_TEXT_SIZE];   // this program's: the 32-bit one under WOW64
    char windowsFolder[PATH_TEXT_SIZE];
    char pathFolders[PATH_LIST_SIZE];    // those not searched before, "; " between
    uint32_t pathFolderCount;
    uint32_t copyCount;      // all found; the first MOST_COPIES described
    Copy copies[MOST_COPIES];
} DriverFiles;

// The next folder of a PATH value from `*at` (units, up to its NUL or
// `count`): the text between semicolons, without the quotes around it and
// without blanks at either end, into `folder` with a NUL. Empty entries, and
// folders longer than `size` - 1 units, are passed over. False when no
// folder is left.
bool NextPathFolder(const uint16_t *path, uint32_t count, uint32_t *at, uint16_t *folder, uint32_t size);

// Whether two folders are the same by name: letters of any case, and a
// final backslash or none.
bool SameFolder(const uint16_t *a, const uint16_t *b);

// Writes "driver file" (the file that answered: path, size, time, version)
// and "Wintab32.dll on the search path" (the folders searched, each file
// found). Sections begin with an empty line.
void WriteDriverFiles(FILE *out, const DriverFiles *files);

#endif
