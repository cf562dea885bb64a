// The command line's options.
#include "arguments.h"

#include <stddef.h>
#include <wchar.h>

#include "pentext.h"

static bool IsHelp(const wchar_t *arg)
{
    return wcscmp(arg, L"--help") == 0 || wcscmp(arg, L"/?") == 0;
}

static bool IsOutput(const wchar_t *arg)
{
    return wcscmp(arg, L"-o") == 0 || wcscmp(arg, L"--output") == 0;
}

bool ParseArguments(int count, const wchar_t *const *args, Arguments *parsed)
{
    parsed->help = false;
    parsed->penSeconds = 0;
    parsed->output = NULL;
    if (count == 1 && IsHelp(args[0])) {
        parsed->help = true;
        return true;
    }
    for (int i = 0; i < count; i++) {
        const wchar_t *next = i + 1 < count ? args[i + 1] : NULL;
        if (wcscmp(args[i], L"--pen") == 0 && parsed->penSeconds == 0) {
            parsed->penSeconds = PEN_SECONDS_DEFAULT;
            if (next != NULL && next[0] != L'-') {
                if (!ParsePenSeconds(next, &parsed->penSeconds))
                    return false;
                i++;
            }
        } else if (IsOutput(args[i]) && parsed->output == NULL) {
            if (next == NULL || next[0] == L'\0' || next[0] == L'-')
                return false;
            parsed->output = next;
            i++;
        } else {
            return false;
        }
    }
    return true;
}
