// The monitors and the desktop as the system describes them, and the
// report's "screens" sections. Pure code: the platform code fills the
// layout (readscreens.cpp), so that any layout can be written natively.
#ifndef TABREPORT_SCREENS_H
#define TABREPORT_SCREENS_H

#include <stdint.h>
#include <stdio.h>

// Monitors described one by one; more are counted.
#define MOST_MONITORS 16
// A monitor's device name as the report shows it (TEXT_PLAIN), cut with "...".
#define MONITOR_NAME_SIZE 100
// The DPI of a screen at 100%.
#define PLAIN_DPI 96

// A rectangle of desktop pixels; right and bottom are outside it.
typedef struct ScreenRect {
    int32_t left, top, right, bottom;
} ScreenRect;

// What the system granted tabreport: which pixels it sees.
typedef enum DpiAwareness {
    AWARENESS_UNKNOWN,       // the system does not tell (before Windows Vista)
    AWARENESS_UNAWARE,
    AWARENESS_SYSTEM,
    AWARENESS_PER_MONITOR,
    AWARENESS_PER_MONITOR_V2
} DpiAwareness;

typedef struct Monitor {
    char name[MONITOR_NAME_SIZE];
    bool described;          // the system answered its rectangles
    ScreenRect area, work;
    bool primary;
    uint32_t dpi;            // 0: not told
    bool ownDpi;             // the monitor's own DPI, not the system's
} Monitor;

typedef struct ScreenLayout {
    bool desktopKnown;
    ScreenRect desktop;      // the whole desktop, all monitors
    uint32_t monitorCount;   // as many as the system listed
    Monitor monitors[MOST_MONITORS];
    uint32_t systemDpi;      // 0: not told
    DpiAwareness awareness;
} ScreenLayout;

// The rectangle's width and height, never negative.
int64_t RectWidth(const ScreenRect *rect);
int64_t RectHeight(const ScreenRect *rect);

// The scale of a DPI, in percent of PLAIN_DPI, rounded.
unsigned long long ScalePercent(uint32_t dpi);

// "1920 x 1080 at 0,0"
void WriteRect(FILE *out, const ScreenRect *rect);

// How many monitors are described in the layout: at most MOST_MONITORS.
uint32_t ListedMonitors(const ScreenLayout *layout);

// Writes "screens" (the desktop, the count, the system DPI, what tabreport
// sees) and a section for each monitor. Sections begin with an empty line.
void WriteScreens(FILE *out, const ScreenLayout *layout);

#endif
