// tabreport: writes everything the tablet driver answers as a text report
// on standard output, for whoever helps with a tablet problem.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "pentest.h"
#include "pentext.h"
#include "placement.h"
#include "report.h"
#include "wintab32.h"

#define EXIT_REPORTED    0
#define EXIT_NO_DRIVER   1
#define EXIT_USAGE       2
#define EXIT_NOT_WRITTEN 3
#define EXIT_NO_CONTEXT  4

static const char usage[] =
    "Usage: tabreport [--help | /?]\n"
    "       tabreport --pen [SECONDS]\n"
    "Writes everything the Wintab tablet driver (Wintab32) reports as text on\n"
    "standard output. To send a report:  tabreport > report.txt\n"
    "With --pen, then opens a window for a pen test of SECONDS (1 to 600,\n"
    "default 15) and adds what the pen sent to the report.\n"
    "Run the 32-bit tabreport for a 32-bit program that has the problem, the\n"
    "64-bit one for a 64-bit program: each bitness has its own driver.\n"
    "Exit status: 0 report written, 1 no driver, 2 unknown argument,\n"
    "3 standard output could not be written, 4 the pen test could not open\n"
    "a tablet context.\n";

static uint32_t AskWintab(uint32_t category, uint32_t index, void *output)
{
    return WTInfoA(category, index, output);
}

// The library's full path, or a note where the system cannot give it whole.
static const char *LibraryPath(HMODULE library, char *path, DWORD size)
{
    DWORD length = GetModuleFileNameA(library, path, size);
    if (length == 0 || length >= size)
        return "(its path cannot be read)";
    return path;
}

// The exit status, unless standard output did not take everything.
static int Written(int status)
{
    if (fflush(stdout) == 0 && !ferror(stdout))
        return status;
    fputs("tabreport: standard output could not be written\n", stderr);
    return EXIT_NOT_WRITTEN;
}

int main(int argc, char **argv)
{
    int bits = (int)sizeof(void *) * 8;
    char path[MAX_PATH];
    uint32_t penSeconds = 0;

    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "/?") == 0)) {
        fputs(usage, stdout);
        return Written(EXIT_REPORTED);
    }
    if (argc >= 2 && argc <= 3 && strcmp(argv[1], "--pen") == 0) {
        penSeconds = PEN_SECONDS_DEFAULT;
        if (argc == 3 && !ParsePenSeconds(argv[2], &penSeconds))
            penSeconds = 0;
        if (penSeconds == 0) {
            fputs(usage, stderr);
            return EXIT_USAGE;
        }
    } else if (argc != 1) {
        fputs(usage, stderr);
        return EXIT_USAGE;
    }

    if (!BindTabletInfo()) {
        HMODULE library = TabletDriverLibrary();
        if (library == NULL)
            printf("no driver: Wintab32 cannot be loaded (tabreport, %d-bit)\n", bits);
        else
            printf("no driver: %s has no WTInfoA at ordinal 20 (tabreport, %d-bit)\n",
                   LibraryPath(library, path, sizeof path), bits);
        ReleaseTabletDriver();
        return Written(EXIT_NO_DRIVER);
    }

    printf("Wintab driver report (tabreport, %d-bit)\n", bits);
    printf("library: %s\n", LibraryPath(TabletDriverLibrary(), path, sizeof path));
    WriteReport(stdout, AskWintab);
    WritePlacement(stdout, AskWintab, TabletDriverLibrary());
    int status = EXIT_REPORTED;
    if (penSeconds != 0 && !RunPenTest(penSeconds, AskWintab))
        status = EXIT_NO_CONTEXT;
    ReleaseTabletDriver();
    return Written(status);
}
