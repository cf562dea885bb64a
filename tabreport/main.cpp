// tabreport: writes everything the tablet driver answers as a text report
// on standard output or into a file, for whoever helps with a tablet
// problem; started by a double-click, it guides the user through it.
#include <windows.h>
#include <stdio.h>

#include "arguments.h"
#include "exitstatus.h"
#include "guide.h"
#include "output.h"
#include "pentest.h"
#include "pentext.h"
#include "placement.h"
#include "report.h"
#include "widetext.h"
#include "wintab32.h"

static const char usage[] =
    "Usage: tabreport [--help | /?]\n"
    "       tabreport --pen [SECONDS]\n"
    "       tabreport [--pen [SECONDS]] -o FILE | --output FILE\n"
    "Writes everything the Wintab tablet driver (Wintab32) reports as text on\n"
    "standard output. To send a report:  tabreport > report.txt\n"
    "With -o (--output), writes it into FILE instead and prints nothing else;\n"
    "in PowerShell, whose > writes no plain text:  tabreport -o report.txt\n"
    "With --pen, then opens a window for a pen test of SECONDS (1 to 600,\n"
    "default 15) and adds what the pen sent to the report.\n"
    "Started by a double-click, it saves the report with a pen test as a new\n"
    "file tabreport-DATE-TIME.txt on the Desktop and says where.\n"
    "Run the 32-bit tabreport for a 32-bit program that has the problem, the\n"
    "64-bit one for a 64-bit program: each bitness has its own driver.\n"
    "Exit status: 0 report written, 1 no driver, 2 unknown argument or no\n"
    "FILE, 3 the report could not be written, 4 the pen test could not open\n"
    "a tablet context.\n";

static uint32_t AskWintab(uint32_t category, uint32_t index, void *output)
{
    return WTInfoA(category, index, output);
}

// Room for a path of MAX_PATH units as report text: at most 12 characters a
// unit (the three UTF-8 bytes of a character, each written \xHH).
#define PATH_TEXT_CHARS (MAX_PATH * 12)

// The library's full path, every character outside printable ASCII as the
// \xHH bytes of its UTF-8 form, as the driver file section writes it; or a
// note where the system cannot give it whole.
static const char *LibraryPath(HMODULE library, char *path, DWORD size)
{
    WCHAR wide[MAX_PATH];
    DWORD length = GetModuleFileNameW(library, wide, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "(its path cannot be read)";
    WideText((const uint16_t *)wide, length, TEXT_PLAIN, path, size);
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

// The report, or the line that says there is no driver, then the pen test
// when penSeconds is not 0; answers the exit status.
static int WriteAll(FILE *out, uint32_t penSeconds)
{
    int bits = (int)sizeof(void *) * 8;
    char path[PATH_TEXT_CHARS];

    if (!BindTabletInfo()) {
        HMODULE library = TabletDriverLibrary();
        if (library == NULL)
            fprintf(out, "no driver: Wintab32 cannot be loaded (tabreport, %d-bit)\n", bits);
        else
            fprintf(out, "no driver: %s has no WTInfoA at ordinal 20 (tabreport, %d-bit)\n",
                    LibraryPath(library, path, sizeof path), bits);
        ReleaseTabletDriver();
        return EXIT_NO_DRIVER;
    }

    fprintf(out, "Wintab driver report (tabreport, %d-bit)\n", bits);
    fprintf(out, "library: %s\n", LibraryPath(TabletDriverLibrary(), path, sizeof path));
    WriteReport(out, AskWintab);
    WritePlacement(out, AskWintab, TabletDriverLibrary());
    int status = EXIT_REPORTED;
    if (penSeconds != 0 && !RunPenTest(out, penSeconds, AskWintab))
        status = EXIT_NO_CONTEXT;
    ReleaseTabletDriver();
    return status;
}

// With -o: the report in the file `name`, the file whole or none, and one
// line on standard error where it cannot be written.
static int WriteToFile(const wchar_t *name, uint32_t penSeconds)
{
    DWORD error;
    FILE *file = CreateOutput(name, CREATE_ALWAYS, &error);
    int status = EXIT_NOT_WRITTEN;
    if (file != NULL) {
        status = WriteAll(file, penSeconds);
        error = CloseOutput(file, name);
    }
    if (error == 0)
        return status;
    wchar_t reason[REASON_SIZE];
    ErrorText(error, reason, REASON_SIZE);
    PutText(STD_ERROR_HANDLE, L"tabreport: cannot write ");
    PutText(STD_ERROR_HANDLE, name);
    PutText(STD_ERROR_HANDLE, L": ");
    PutText(STD_ERROR_HANDLE, reason);
    PutText(STD_ERROR_HANDLE, L"\r\n");
    return EXIT_NOT_WRITTEN;
}

int wmain(int argc, wchar_t **argv)
{
    Arguments arguments;
    if (!ParseArguments(argc - 1, argv + 1, &arguments)) {
        fputs(usage, stderr);
        return EXIT_USAGE;
    }
    if (arguments.help) {
        fputs(usage, stdout);
        return Written(EXIT_REPORTED);
    }
    if (arguments.output != NULL)
        return WriteToFile(arguments.output, arguments.penSeconds);
    if (HasOwnConsole())
        return GuideUser(arguments.penSeconds != 0 ? arguments.penSeconds : PEN_SECONDS_DEFAULT, WriteAll);
    return Written(WriteAll(stdout, arguments.penSeconds));
}
