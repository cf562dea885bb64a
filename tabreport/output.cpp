// The report's files and the wide texts.
#include "output.h"

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdlib.h>
#include <wchar.h>

// Text converted for a file or pipe at a time: at most 4 bytes a character.
#define PUT_CHARS 256

FILE *CreateOutput(const wchar_t *name, DWORD creation, DWORD *error)
{
    HANDLE handle = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, NULL, creation, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return NULL;
    }
    // Text mode, as standard output: each line ends in CR LF.
    int descriptor = _open_osfhandle((intptr_t)handle, _O_TEXT);
    FILE *file = descriptor == -1 ? NULL : _fdopen(descriptor, "w");
    if (file == NULL) {
        if (descriptor == -1)
            CloseHandle(handle);
        else
            _close(descriptor);
        *error = ERROR_TOO_MANY_OPEN_FILES;
    }
    return file;
}

// The system's code for the failed write of a stream: the C runtime keeps it,
// except for a write cut short without one, which a full disk does.
static DWORD WriteError(void)
{
    return _doserrno != 0 ? (DWORD)_doserrno : ERROR_DISK_FULL;
}

DWORD CloseOutput(FILE *file, const wchar_t *name)
{
    // A device (NUL, a printer port) is no file to delete.
    bool onDisk = GetFileType((HANDLE)_get_osfhandle(_fileno(file))) == FILE_TYPE_DISK;
    DWORD error = fflush(file) != 0 || ferror(file) ? WriteError() : 0;
    if (fclose(file) != 0 && error == 0)
        error = WriteError();
    if (error != 0 && onDisk)
        DeleteFileW(name);
    return error;
}

void ErrorText(DWORD error, wchar_t *text, size_t size)
{
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0,
                                  text, (DWORD)size, NULL);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '))
        length--;
    if (length == 0)
        swprintf(text, size, L"error %lu", error);
    else
        text[length] = L'\0';
}

void PutText(DWORD standardHandle, const wchar_t *text)
{
    HANDLE handle = GetStdHandle(standardHandle);
    DWORD length = (DWORD)wcslen(text), mode, written;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, text, length, &written, NULL);
        return;
    }
    while (length > 0) {
        DWORD part = length < PUT_CHARS ? length : PUT_CHARS;
        // A character of two halves is converted whole.
        if (part < length && IS_HIGH_SURROGATE(text[part - 1]))
            part--;
        char bytes[PUT_CHARS * 4];
        int size = WideCharToMultiByte(CP_ACP, 0, text, (int)part, bytes, sizeof bytes, NULL, NULL);
        WriteFile(handle, bytes, (DWORD)size, &written, NULL);
        text += part;
        length -= part;
    }
}
