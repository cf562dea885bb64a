// The "screens" sections: the desktop, then each monitor.
#include "screens.h"

#include "report.h"

int64_t RectWidth(const ScreenRect *rect)
{
    int64_t width = (int64_t)rect->right - rect->left;
    return width > 0 ? width : 0;
}

int64_t RectHeight(const ScreenRect *rect)
{
    int64_t height = (int64_t)rect->bottom - rect->top;
    return height > 0 ? height : 0;
}

void WriteRect(FILE *out, const ScreenRect *rect)
{
    fprintf(out, "%lld x %lld at %d,%d", (long long)RectWidth(rect), (long long)RectHeight(rect),
            rect->left, rect->top);
}

unsigned long long ScalePercent(uint32_t dpi)
{
    return ((unsigned long long)dpi * 100 + PLAIN_DPI / 2) / PLAIN_DPI;
}

// "144 (150%)": a DPI and its scale.
static void WriteDpi(FILE *out, uint32_t dpi)
{
    fprintf(out, "%u (%llu%%)", dpi, ScalePercent(dpi));
}

uint32_t ListedMonitors(const ScreenLayout *layout)
{
    return layout->monitorCount < MOST_MONITORS ? layout->monitorCount : MOST_MONITORS;
}

static const char *AwarenessText(DpiAwareness awareness)
{
    switch (awareness) {
    case AWARENESS_PER_MONITOR_V2:
        return "true pixels (per-monitor DPI aware, version 2)";
    case AWARENESS_PER_MONITOR:
        return "true pixels (per-monitor DPI aware)";
    case AWARENESS_SYSTEM:
        return "pixels scaled on monitors whose DPI differs from the system's (system DPI aware)";
    case AWARENESS_UNAWARE:
        return "pixels scaled to 96 DPI on scaled screens (not DPI aware)";
    default:
        return "true pixels (this Windows scales no program)";
    }
}

static void WriteMonitor(FILE *out, uint32_t number, const Monitor *monitor, uint32_t systemDpi)
{
    fprintf(out, "\nmonitor %u%s%s\n", number, monitor->name[0] != '\0' ? " " : "", monitor->name);
    if (!monitor->described) {
        WriteLabel(out, "area");
        fputs("(the system does not describe it)\n", out);
        return;
    }
    WriteLabel(out, "area");
    WriteRect(out, &monitor->area);
    fputc('\n', out);
    WriteLabel(out, "work area");
    WriteRect(out, &monitor->work);
    fputc('\n', out);
    WriteLabel(out, "primary");
    fputs(monitor->primary ? "yes\n" : "no\n", out);
    WriteLabel(out, "DPI");
    if (monitor->dpi != 0 && monitor->ownDpi) {
        WriteDpi(out, monitor->dpi);
    } else if (systemDpi != 0) {
        WriteDpi(out, systemDpi);
        fputs(", the system's (this Windows tells no DPI per monitor)", out);
    } else {
        fputs("(not told)", out);
    }
    fputc('\n', out);
}

void WriteScreens(FILE *out, const ScreenLayout *layout)
{
    fputs("\nscreens\n", out);
    WriteLabel(out, "desktop");
    if (layout->desktopKnown)
        WriteRect(out, &layout->desktop);
    else
        fputs("(not told)", out);
    fputc('\n', out);
    WriteLabel(out, "monitors");
    if (layout->monitorCount == 0)
        fputs("none listed by the system", out);
    else
        fprintf(out, "%u", layout->monitorCount);
    if (layout->monitorCount > MOST_MONITORS)
        fprintf(out, " (the first %u described)", MOST_MONITORS);
    fputc('\n', out);
    WriteLabel(out, "system DPI");
    if (layout->systemDpi != 0)
        WriteDpi(out, layout->systemDpi);
    else
        fputs("(not told)", out);
    fputc('\n', out);
    WriteLabel(out, "tabreport sees");
    fprintf(out, "%s\n", AwarenessText(layout->awareness));

    for (uint32_t i = 0; i < ListedMonitors(layout); i++)
        WriteMonitor(out, i + 1, &layout->monitors[i], layout->systemDpi);
}
