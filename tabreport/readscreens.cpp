// The monitors, the desktop and the DPI as the system gives them. Functions
// newer than Windows XP are bound at run time, so that tabreport starts on
// every Windows and says what that Windows can tell.
#include "placement.h"

#include <string.h>

#include "widetext.h"

typedef HRESULT (WINAPI *GetDpiForMonitorProc)(HMONITOR, int, UINT *, UINT *);
typedef HANDLE (WINAPI *GetThreadDpiAwarenessContextProc)(void);
typedef int (WINAPI *GetAwarenessFromDpiAwarenessContextProc)(HANDLE);
typedef BOOL (WINAPI *AreDpiAwarenessContextsEqualProc)(HANDLE, HANDLE);
typedef HRESULT (WINAPI *GetProcessDpiAwarenessProc)(HANDLE, int *);
typedef BOOL (WINAPI *IsProcessDPIAwareProc)(void);

// GetDpiForMonitor's kind of DPI: the one the user's scaling gives.
#define EFFECTIVE_DPI 0
// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
#define CONTEXT_PER_MONITOR_AWARE_V2 ((HANDLE)-4)
// The awareness values of both the thread's context and the process.
#define VALUE_UNAWARE 0
#define VALUE_SYSTEM_AWARE 1
#define VALUE_PER_MONITOR_AWARE 2

// The layout being read by the monitor enumeration, and its DPI function.
static ScreenLayout *reading;
static GetDpiForMonitorProc getDpiForMonitor;

static ScreenRect RectOf(const RECT *rect)
{
    ScreenRect screen = { rect->left, rect->top, rect->right, rect->bottom };
    return screen;
}

static BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM)
{
    uint32_t number = reading->monitorCount++;
    if (number >= MOST_MONITORS)
        return TRUE;
    Monitor *monitor = &reading->monitors[number];
    MONITORINFOEXW info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(handle, (MONITORINFO *)&info))
        return TRUE;
    WideText((const uint16_t *)info.szDevice, CCHDEVICENAME, TEXT_PLAIN, monitor->name, sizeof monitor->name);
    monitor->described = true;
    monitor->area = RectOf(&info.rcMonitor);
    monitor->work = RectOf(&info.rcWork);
    monitor->primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    UINT dpiX, dpiY;
    if (getDpiForMonitor != NULL && SUCCEEDED(getDpiForMonitor(handle, EFFECTIVE_DPI, &dpiX, &dpiY))) {
        monitor->dpi = dpiX;
        monitor->ownDpi = true;
    }
    return TRUE;
}

static DpiAwareness AwarenessOf(int value)
{
    switch (value) {
    case VALUE_UNAWARE:
        return AWARENESS_UNAWARE;
    case VALUE_SYSTEM_AWARE:
        return AWARENESS_SYSTEM;
    case VALUE_PER_MONITOR_AWARE:
        return AWARENESS_PER_MONITOR;
    default:
        return AWARENESS_UNKNOWN;
    }
}

// What the system granted: asked the newest way this Windows knows.
static DpiAwareness Awareness(HMODULE shcore)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    GetThreadDpiAwarenessContextProc threadContext =
        (GetThreadDpiAwarenessContextProc)GetProcAddress(user32, "GetThreadDpiAwarenessContext");
    GetAwarenessFromDpiAwarenessContextProc awarenessFrom =
        (GetAwarenessFromDpiAwarenessContextProc)GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext");
    AreDpiAwarenessContextsEqualProc contextsEqual =
        (AreDpiAwarenessContextsEqualProc)GetProcAddress(user32, "AreDpiAwarenessContextsEqual");
    if (threadContext != NULL && awarenessFrom != NULL) {
        HANDLE context = threadContext();
        if (contextsEqual != NULL && contextsEqual(context, CONTEXT_PER_MONITOR_AWARE_V2))
            return AWARENESS_PER_MONITOR_V2;
        return AwarenessOf(awarenessFrom(context));
    }
    GetProcessDpiAwarenessProc processAwareness =
        shcore != NULL ? (GetProcessDpiAwarenessProc)GetProcAddress(shcore, "GetProcessDpiAwareness") : NULL;
    int value;
    if (processAwareness != NULL && SUCCEEDED(processAwareness(NULL, &value)))
        return AwarenessOf(value);
    IsProcessDPIAwareProc isAware = (IsProcessDPIAwareProc)GetProcAddress(user32, "IsProcessDPIAware");
    if (isAware != NULL)
        return isAware() ? AWARENESS_SYSTEM : AWARENESS_UNAWARE;
    return AWARENESS_UNKNOWN;
}

// The system's own shcore.dll (Windows 8.1 and later), by its full path.
static HMODULE LoadShcore(void)
{
    WCHAR path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return NULL;
    lstrcatW(path, L"\\shcore.dll");
    return LoadLibraryW(path);
}

void ReadScreens(ScreenLayout *layout)
{
    memset(layout, 0, sizeof *layout);
    HMODULE shcore = LoadShcore();
    getDpiForMonitor = shcore != NULL ? (GetDpiForMonitorProc)GetProcAddress(shcore, "GetDpiForMonitor") : NULL;

    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    layout->desktopKnown = width > 0 && height > 0;
    layout->desktop.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    layout->desktop.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    layout->desktop.right = layout->desktop.left + width;
    layout->desktop.bottom = layout->desktop.top + height;

    reading = layout;
    EnumDisplayMonitors(NULL, NULL, AddMonitor, 0);
    reading = NULL;

    HDC screen = GetDC(NULL);
    if (screen != NULL) {
        int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        layout->systemDpi = dpi > 0 ? (uint32_t)dpi : 0;
        ReleaseDC(NULL, screen);
    }
    layout->awareness = Awareness(shcore);
    getDpiForMonitor = NULL;
    if (shcore != NULL)
        FreeLibrary(shcore);
}
