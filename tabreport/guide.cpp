// The double-clicked report: what the console says, where the file goes,
// and the wait for Enter.
#include "guide.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>
#include <wchar.h>

#include "exitstatus.h"
#include "output.h"
#include "reportname.h"

// The places tried for the file, in this order; the last is the temporary folder.
#define PLACES 3
// The names tried in a place: the local time's, then its copies 2 to SAVE_COPIES.
#define SAVE_COPIES 99
// A folder (GetTempPathW may answer MAX_PATH characters and the NUL), and
// one with a report's name in it.
#define FOLDER_SIZE (MAX_PATH + 1)
#define SAVED_PATH_SIZE (FOLDER_SIZE + REPORT_NAME_SIZE)
// The most rows a console keeps.
#define CONSOLE_ROWS 32766

static const wchar_t *const placeNames[PLACES] = {
    L"on the Desktop", L"in Documents", L"in the temporary folder",
};
// Each place that did not take the file: its folder (empty when the system
// names none) and the system's error code. 0 for a place not tried.
static wchar_t notSavedFolder[PLACES][FOLDER_SIZE];
static DWORD notSavedError[PLACES];

bool HasOwnConsole(void)
{
    DWORD processes[2], mode;
    return GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

// Says this on the console, after what the report wrote there.
static void Say(const wchar_t *text)
{
    fflush(stdout);
    PutText(STD_OUTPUT_HANDLE, text);
}

// The folder of a place in `folder`; 0, or the system's error code where
// it has none.
static DWORD PlaceFolder(int place, wchar_t *folder)
{
    folder[0] = L'\0';
    if (place == PLACES - 1) {
        DWORD length = GetTempPathW(FOLDER_SIZE, folder);
        if (length == 0 || length >= FOLDER_SIZE) {
            folder[0] = L'\0';
            return length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
        }
        return 0;
    }
    int which = place == 0 ? CSIDL_DESKTOPDIRECTORY : CSIDL_PERSONAL;
    HRESULT result = SHGetFolderPathW(NULL, which, NULL, SHGFP_TYPE_CURRENT, folder);
    if (SUCCEEDED(result))
        return 0;
    folder[0] = L'\0';
    return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : (DWORD)result;
}

// `folder`\`name` in `path` (SAVED_PATH_SIZE); the name is ASCII.
static void JoinPath(const wchar_t *folder, const char *name, wchar_t *path)
{
    size_t length = wcslen(folder);
    memcpy(path, folder, length * sizeof *path);
    if (length > 0 && folder[length - 1] != L'\\')
        path[length++] = L'\\';
    for (; *name != '\0'; name++)
        path[length++] = (wchar_t)*name;
    path[length] = L'\0';
}

// A new file in `folder` named by the local time, its full path in `path`;
// NULL, with the system's error code in *error, where it cannot be made.
static FILE *CreateByTime(const wchar_t *folder, wchar_t *path, DWORD *error)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    LocalTime time = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    for (unsigned copy = 1; copy <= SAVE_COPIES; copy++) {
        char name[REPORT_NAME_SIZE];
        FormatReportName(&time, copy, name, sizeof name);
        JoinPath(folder, name, path);
        FILE *file = CreateOutput(path, CREATE_NEW, error);
        if (file != NULL || *error != ERROR_FILE_EXISTS)
            return file;
    }
    return NULL;
}

// Makes the console keep the rows of a whole report written into it, so
// that all of it can be selected and copied.
static void KeepAllRows(void)
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output, &info) && info.dwSize.Y < CONSOLE_ROWS) {
        COORD size = {info.dwSize.X, CONSOLE_ROWS};
        SetConsoleScreenBufferSize(output, size);
    }
}

// The system's reason for an error, on a line of its own.
static void SayReason(DWORD error)
{
    wchar_t reason[REASON_SIZE];
    ErrorText(error, reason, REASON_SIZE);
    Say(L"  ");
    Say(reason);
    Say(L"\r\n");
}

// "Not saved on the Desktop (its folder):", and the reason.
static void SayNotSaved(int place)
{
    Say(L"Not saved ");
    Say(placeNames[place]);
    if (notSavedFolder[place][0] != L'\0') {
        Say(L" (");
        Say(notSavedFolder[place]);
        Say(L")");
    }
    Say(L":\r\n");
    SayReason(notSavedError[place]);
}

// Waits until Enter is pressed; keys pressed before the question do not
// count. Closing the console window ends the program as well.
static void WaitForEnter(void)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t typed[64];
    DWORD count;
    FlushConsoleInputBuffer(input);
    Say(L"\r\nPress Enter to close this window.\r\n");
    while (ReadConsoleW(input, typed, 64, &count, NULL) && count > 0 && typed[count - 1] != L'\n')
        continue;
}

int GuideUser(uint32_t penSeconds, ReportWriter writeReport)
{
    wchar_t text[320], path[SAVED_PATH_SIZE];
    swprintf(text, 320,
             L"tabreport (%d-bit) writes a report of what the tablet driver says, for\r\n"
             L"whoever helps you with a tablet problem. Then a window opens for a pen\r\n"
             L"test of %u seconds: follow what it says.\r\n\r\n"
             L"Writing the report...\r\n",
             (int)sizeof(void *) * 8, penSeconds);
    Say(text);
    // The first place whose new file takes the report whole. Where a file is
    // made but cannot be written whole (a full disk), it is deleted and the
    // report written again in the next place, its pen test as recorded.
    int status = EXIT_REPORTED;
    bool saved = false;
    for (int place = 0; place < PLACES && !saved; place++) {
        DWORD error = PlaceFolder(place, notSavedFolder[place]);
        FILE *file = error == 0 ? CreateByTime(notSavedFolder[place], path, &error) : NULL;
        if (file != NULL) {
            status = writeReport(file, penSeconds);
            error = CloseOutput(file, path);
        }
        saved = file != NULL && error == 0;
        if (!saved)
            notSavedError[place] = error;
    }
    if (!saved) {
        KeepAllRows();
        status = writeReport(stdout, penSeconds);
    }

    Say(L"\r\n");
    for (int place = 0; place < PLACES; place++) {
        if (notSavedError[place] != 0)
            SayNotSaved(place);
    }
    if (status == EXIT_NO_DRIVER)
        Say(L"No tablet driver answers, so there was no pen test: the report says so.\r\n");
    else if (status == EXIT_NO_CONTEXT)
        Say(L"The pen test could not start: the report says why.\r\n");
    if (!saved) {
        Say(L"No file could be written, so the report is above in this window instead:\r\n"
            L"select it, copy it and send it to whoever asked you for it.\r\n");
        status = EXIT_NOT_WRITTEN;
    } else {
        Say(L"The report is saved as\r\n");
        Say(path);
        Say(L"\r\nSend this file to whoever asked you for it.\r\n");
    }
    WaitForEnter();
    return status;
}
