// A file's version information (its VS_VERSIONINFO resource) as the report
// shows it. Pure code: the resource's bytes are handed in, and every length
// they hold is checked against what is there, so that a resource cut short
// or one that lies about its sizes is read as far as it goes and no further.
#ifndef TABREPORT_VERSIONINFO_H
#define TABREPORT_VERSIONINFO_H

#include <stdint.h>

// A text of the version information as the report shows it (TEXT_QUOTED,
// without the quotes), cut with "..." to this size.
#define VERSION_TEXT_SIZE 132
#define VERSION_PROBLEM_SIZE 128

// The texts the report shows, in this order.
enum VersionText {
    VERSION_FILE_TEXT,      // FileVersion
    VERSION_PRODUCT_TEXT,   // ProductVersion
    VERSION_COMPANY,        // CompanyName
    VERSION_PRODUCT_NAME,   // ProductName
    VERSION_DESCRIPTION,    // FileDescription
    VERSION_TEXTS
};

extern const char *const versionTextKeys[VERSION_TEXTS];

typedef struct VersionInfo {
    bool found;                 // the resource is version information
    bool fixed;                 // its fixed part was read
    uint32_t fileMS, fileLS;    // the file version, 16 bits a part
    uint32_t productMS, productLS;
    bool hasText[VERSION_TEXTS];
    char text[VERSION_TEXTS][VERSION_TEXT_SIZE];
    char problem[VERSION_PROBLEM_SIZE];  // what was odd, the first thing; "" none
} VersionInfo;

// Reads the resource's `size` bytes: the fixed part and, from the first
// string table that holds each, the texts. Reads no byte beyond `size`.
void ReadVersionInfo(const unsigned char *bytes, uint32_t size, VersionInfo *info);

#endif
