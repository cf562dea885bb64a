// The call log: one line per event, appended to the file SIMTAB_LOG names.
#include "simtab.h"

HANDLE logFile = INVALID_HANDLE_VALUE;
CRITICAL_SECTION logLock;
BOOL processExiting;
BOOL logCalls = TRUE;
LARGE_INTEGER attachTime, counterFrequency;

ULONGLONG Microseconds(void)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (ULONGLONG)(now.QuadPart - attachTime.QuadPart) * 1000000
           / (ULONGLONG)counterFrequency.QuadPart;
}

// One line per write, so that a reader sees each line whole at once. The
// script thread and the caller write under a lock: Wine appends by seeking
// to the end and writing, and two threads at once overwrite each other's
// lines. At process exit the other threads are gone, possibly inside the
// lock, and only the exiting thread writes.
static void WriteLogLine(const char *format, va_list args)
{
    char line[LOG_LINE_SIZE];
    DWORD written;
    if (logFile == INVALID_HANDLE_VALUE)
        return;
    int length = vsnprintf(line, sizeof line - 1, format, args);
    if (length < 0 || length > (int)sizeof line - 2)
        length = sizeof line - 2;
    line[length++] = '\n';
    if (!processExiting)
        EnterCriticalSection(&logLock);
    WriteFile(logFile, line, length, &written, NULL);
    if (!processExiting)
        LeaveCriticalSection(&logLock);
}

// Lines that stay with `log off`.
void Log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLogLine(format, args);
    va_end(args);
}

// Lines of calls and packets, left out with `log off`.
void LogEvent(const char *format, ...)
{
    va_list args;
    if (!logCalls)
        return;
    va_start(args, format);
    WriteLogLine(format, args);
    va_end(args);
}

// With `log off` the post and WTPacket lines are left out, so the line also
// tells the times of the first post and the last packet read.
void LogStats(void)
{
    if (logCalls)
        Log("stats posted=%ld read=%ld dropped=%ld", postedCount, readCount, droppedCount);
    else
        Log("stats posted=%ld read=%ld dropped=%ld first-post=%llu last-read=%llu",
            postedCount, readCount, droppedCount, firstPostTime, lastReadTime);
}

// Appends text (up to its NUL or count chars) in quotes: the quote and the
// backslash behind a backslash, other than printable ASCII as \xHH. Answers
// the new length; the line has room for four times count plus the quotes.
static int AppendQuoted(char *line, int length, const char *text, size_t count)
{
    line[length++] = '"';
    for (size_t i = 0; i < count && text[i] != '\0'; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '"' || c == '\\')
            length += sprintf(line + length, "\\%c", c);
        else if (c < 0x20 || c >= 0x7F)
            length += sprintf(line + length, "\\x%02X", c);
        else
            line[length++] = (char)c;
    }
    line[length++] = '"';
    line[length] = '\0';
    return length;
}

// The record as one line: the name quoted, then every field by name.
void LogContext(const LOGCONTEXTA *context)
{
    char line[LOG_LINE_SIZE];
    int length = AppendQuoted(line, sprintf(line, "context lcName="), context->lcName, LCNAMELEN);
    for (UINT i = 0; i < contextFieldCount; i++) {
        DWORD value;
        memcpy(&value, (const BYTE *)context + contextFields[i].offset, sizeof value);
        if (contextFields[i].isSigned)
            length += snprintf(line + length, sizeof line - length, " %s=%ld",
                               contextFields[i].name, (LONG)value);
        else
            length += snprintf(line + length, sizeof line - length, " %s=0x%lX",
                               contextFields[i].name, value);
    }
    LogEvent("%s", line);
}

// A scenario line that was left out, or the scenario file itself (line 0).
void LogScenarioError(UINT lineNumber, const char *text)
{
    char line[LOG_LINE_SIZE];
    int length = sprintf(line, "scenario error line=%u ", lineNumber);
    AppendQuoted(line, length, text, (sizeof line - length - 3) / 4);
    Log("%s", line);
}

void OpenLog(void)
{
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("SIMTAB_LOG", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return;
    // Shared for reading and writing, so that tests can read it while the
    // program runs and several processes can append to it.
    logFile = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}
