// The findings on where the pen lands. Contexts that place the pen alike
// (a device's default contexts are often the interface's own) share their
// findings, which name them all.
#include "findings.h"

#include <math.h>
#include <string.h>

// Writes the titles of the contexts that place the pen as context `first`
// does: "the default digitizing context and device 0's default digitizing
// context"; answers how many.
static uint32_t WriteNames(FILE *out, const Placement *placement, uint32_t first)
{
    uint32_t total = 0, written = 0;
    for (uint32_t i = first; i < placement->count; i++)
        if (SamePlace(&placement->contexts[i], &placement->contexts[first]))
            total++;
    for (uint32_t i = first; i < placement->count; i++) {
        if (!SamePlace(&placement->contexts[i], &placement->contexts[first]))
            continue;
        if (written > 0)
            fputs(written + 1 == total ? " and " : ", ", out);
        fputs(placement->contexts[i].title, out);
        written++;
    }
    return total;
}

// Begins a finding on the contexts that place the pen as context `first`
// does: their names and the verb that agrees with them; answers how many.
static uint32_t Begin(FILE *out, const Placement *placement, uint32_t first, const char *one, const char *several)
{
    fputs("  ", out);
    uint32_t count = WriteNames(out, placement, first);
    fprintf(out, " %s", count == 1 ? one : several);
    return count;
}

// "150% (144 DPI)"
static void WriteScale(FILE *out, uint32_t dpi)
{
    fprintf(out, "%llu%% (%u DPI)", ScalePercent(dpi), dpi);
}

// Whether a context before `index` places the pen as it does.
static bool PlacedBefore(const Placement *placement, uint32_t index)
{
    for (uint32_t i = 0; i < index; i++)
        if (SamePlace(&placement->contexts[i], &placement->contexts[index]))
            return true;
    return false;
}

// "1", "1 and 2", "1, 2 and 3": the monitors whose bit is set in `which`.
static void WriteMonitorList(FILE *out, uint32_t which)
{
    uint32_t total = 0, written = 0;
    for (uint32_t i = 0; i < MOST_MONITORS; i++)
        if (which & 1u << i)
            total++;
    for (uint32_t i = 0; i < MOST_MONITORS; i++) {
        if ((which & 1u << i) == 0)
            continue;
        if (written > 0)
            fputs(written + 1 == total ? " and " : ", ", out);
        fprintf(out, "%u", i + 1);
        written++;
    }
}

static uint64_t MonitorPixels(const Monitor *monitor)
{
    return (uint64_t)RectWidth(&monitor->area) * (uint64_t)RectHeight(&monitor->area);
}

// A monitor's size as a program that is not DPI aware sees it.
static int64_t Scaled(int64_t pixels, uint32_t dpi)
{
    return (pixels * PLAIN_DPI + dpi / 2) / dpi;
}

static int64_t Distance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

// Whether the context's screen area lies within the desktop's rectangle:
// then what lies on no monitor is a gap between monitors of different sizes.
static bool WithinDesktop(const ContextPlace *context, const ScreenLayout *layout)
{
    if (!layout->desktopKnown)
        return false;
    const ScreenRect *desktop = &layout->desktop;
    return context->sysOrgX >= desktop->left && context->sysOrgY >= desktop->top
           && (int64_t)context->sysOrgX + context->sysExtX <= desktop->right
           && (int64_t)context->sysOrgY + context->sysExtY <= desktop->bottom;
}

// Findings on how a context's screen area lies on the monitors; answers
// how many were written.
static uint32_t WriteCoverageFindings(FILE *out, const Placement *placement, uint32_t index,
                                      const ScreenLayout *layout, const Coverage *coverage)
{
    const ContextPlace *context = &placement->contexts[index];
    uint32_t written = 0, reached = 0, unreached = 0;
    char share[32];
    for (uint32_t i = 0; i < ListedMonitors(layout); i++) {
        if (!layout->monitors[i].described)
            continue;
        if (coverage->insidePixels[i] > 0)
            reached |= 1u << i;
        else
            unreached |= 1u << i;
    }
    if (coverage->monitorsReached >= 2) {
        Begin(out, placement, index, "spreads", "spread");
        fprintf(out, " the tablet over %u monitors (", coverage->monitorsReached);
        WriteMonitorList(out, reached);
        fputs("): to draw on one of them, map the tablet to it in the driver's settings\n", out);
        written++;
    }
    for (uint32_t i = 0; i < ListedMonitors(layout); i++) {
        const Monitor *monitor = &layout->monitors[i];
        if (!monitor->described || coverage->insidePixels[i] == 0 || coverage->insidePixels[i] == MonitorPixels(monitor))
            continue;
        Begin(out, placement, index, "covers", "cover");
        fprintf(out, " only part of monitor %u (", i + 1);
        WriteRect(out, &coverage->inside[i]);
        fputs(" of its ", out);
        WriteRect(out, &monitor->area);
        fputs("): the rest of it cannot be reached with the pen\n", out);
        written++;
    }
    if (coverage->offPixels == coverage->areaPixels) {
        Begin(out, placement, index, "maps", "map");
        fprintf(out, " the tablet to %d x %d pixels at %d,%d, on no monitor: the pen cannot place the "
                     "cursor\n",
                context->sysExtX, context->sysExtY, context->sysOrgX, context->sysOrgY);
        return written + 1;
    }
    if (coverage->offPixels > 0) {
        FormatShare(coverage->offPixels, coverage->areaPixels, share, sizeof share);
        uint32_t count = Begin(out, placement, index, "reaches", "reach");
        fprintf(out, " %s: %s of %s screen area lies on no monitor, where the cursor stops at the edge\n",
                WithinDesktop(context, layout) ? "between the monitors" : "beyond the desktop", share,
                count == 1 ? "its" : "their");
        written++;
    }
    if (unreached != 0) {
        Begin(out, placement, index, "leaves", "leave");
        fputs(" monitor", out);
        fputs((unreached & (unreached - 1)) != 0 ? "s " : " ", out);
        WriteMonitorList(out, unreached);
        fputs(" out of reach: the pen cannot get there\n", out);
        written++;
    }
    return written;
}

// A screen area of a monitor's size as a program that is not DPI aware
// sees it: the pen stops short on that monitor.
static uint32_t WriteScaledAreaFinding(FILE *out, const Placement *placement, uint32_t index,
                                       const ScreenLayout *layout)
{
    const ContextPlace *context = &placement->contexts[index];
    for (uint32_t i = 0; i < ListedMonitors(layout); i++) {
        const Monitor *monitor = &layout->monitors[i];
        uint32_t dpi = monitor->ownDpi ? monitor->dpi : layout->systemDpi;
        if (!monitor->described || dpi == 0 || dpi == PLAIN_DPI || context->sysOrgX != monitor->area.left
            || context->sysOrgY != monitor->area.top
            || Distance(context->sysExtX, Scaled(RectWidth(&monitor->area), dpi)) > 1
            || Distance(context->sysExtY, Scaled(RectHeight(&monitor->area), dpi)) > 1)
            continue;
        fputs("  ", out);
        WriteNames(out, placement, index);
        fprintf(out, ": the screen area, %d x %d, is monitor %u's size at ", context->sysExtX, context->sysExtY,
                i + 1);
        WriteScale(out, dpi);
        fputs(" as a program that is not DPI aware sees it: the pen stops short of the monitor's right and "
              "bottom edges\n", out);
        return 1;
    }
    return 0;
}

static uint32_t WriteShapeFinding(FILE *out, const Placement *placement, uint32_t index, const Shape *shape,
                                  const Coverage *coverage)
{
    char stretch[32], tablet[32], screen[32];
    double wide = shape->screenAspect / shape->tabletAspect;
    bool wider = wide >= 1;
    FormatHundredths(wider ? wide : 1 / wide, stretch, sizeof stretch);
    if (floor((wider ? wide : 1 / wide) * 100 + 0.5) < STRETCH_HUNDREDTHS)
        return 0;
    FormatHundredths(shape->tabletAspect, tablet, sizeof tablet);
    FormatHundredths(shape->screenAspect, screen, sizeof screen);
    fputs("  ", out);
    WriteNames(out, placement, index);
    fprintf(out, ": a circle drawn comes out %s times as %s (the tablet area's aspect ratio is %s, the "
                 "screen area's %s): ",
            stretch, wider ? "wide as tall" : "tall as wide", tablet, screen);
    if (coverage->monitorsReached >= 2)
        fputs("map the tablet to one monitor in the driver's settings\n", out);
    else
        fputs("use the driver's proportional setting (\"force proportions\"), which leaves part of the "
              "tablet unused\n", out);
    return 1;
}

static uint32_t WriteContextFindings(FILE *out, const Placement *placement, uint32_t index,
                                     const ScreenLayout *layout)
{
    const ContextPlace *context = &placement->contexts[index];
    Shape shape;
    Coverage coverage;
    uint32_t written = 0;
    ShapeOf(context, &shape);
    CoverScreen(context, layout, &coverage);
    if (!shape.tabletKnown || !shape.screenKnown) {
        fputs("  the driver: ", out);
        WriteNames(out, placement, index);
        fprintf(out, ": %s with an extent of 0 or less: where the pen lands is unknown\n",
                shape.tabletKnown ? "a screen area" : shape.screenKnown ? "a tablet area" : "a tablet area and a screen area");
        written++;
    }
    if (context->relative)
        return written;
    if (coverage.known && ListedMonitors(layout) > 0)
        written += WriteCoverageFindings(out, placement, index, layout, &coverage);
    bool offEveryMonitor = coverage.known && ListedMonitors(layout) > 0 && coverage.offPixels == coverage.areaPixels;
    if (shape.tabletKnown && shape.screenKnown && !offEveryMonitor)
        written += WriteShapeFinding(out, placement, index, &shape, &coverage);
    if (shape.screenKnown)
        written += WriteScaledAreaFinding(out, placement, index, layout);
    return written;
}

static bool SameScreenArea(const ContextPlace *a, const ContextPlace *b)
{
    return a->sysOrgX == b->sysOrgX && a->sysOrgY == b->sysOrgY && a->sysExtX == b->sysExtX
           && a->sysExtY == b->sysExtY;
}

// Contexts whose screen area places the pen.
static bool PlacesOnScreen(const ContextPlace *context)
{
    return !context->relative && context->sysExtX > 0 && context->sysExtY > 0;
}

// Whether a context before `index` places the pen on the screen area it does.
static bool ScreenAreaBefore(const Placement *placement, uint32_t index)
{
    for (uint32_t i = 0; i < index; i++)
        if (PlacesOnScreen(&placement->contexts[i])
            && SameScreenArea(&placement->contexts[i], &placement->contexts[index]))
            return true;
    return false;
}

static uint32_t WriteDisagreement(FILE *out, const Placement *placement)
{
    uint32_t areas = 0;
    for (uint32_t i = 0; i < placement->count; i++)
        if (PlacesOnScreen(&placement->contexts[i]) && !ScreenAreaBefore(placement, i))
            areas++;
    if (areas < 2)
        return 0;
    fputs("  the default contexts map the tablet to different screen areas: ", out);
    uint32_t written = 0;
    for (uint32_t i = 0; i < placement->count; i++) {
        const ContextPlace *area = &placement->contexts[i];
        if (!PlacesOnScreen(area) || ScreenAreaBefore(placement, i))
            continue;
        if (written > 0)
            fputs(written + 1 == areas ? " and " : ", ", out);
        fprintf(out, "%d x %d at %d,%d (", area->sysExtX, area->sysExtY, area->sysOrgX, area->sysOrgY);
        const char *separator = "";
        for (uint32_t j = i; j < placement->count; j++)
            if (PlacesOnScreen(&placement->contexts[j]) && SameScreenArea(&placement->contexts[j], area)) {
                fprintf(out, "%s%s", separator, placement->contexts[j].title);
                separator = ", ";
            }
        fputc(')', out);
        written++;
    }
    fputs(": programs that use different ones put the pen in different places\n", out);
    return 1;
}

// Whether a context before `index` is of the same device.
static bool DeviceBefore(const Placement *placement, uint32_t index)
{
    for (uint32_t i = 0; i < index; i++)
        if (placement->contexts[i].device == placement->contexts[index].device)
            return true;
    return false;
}

static uint32_t WriteUnitFindings(FILE *out, const Placement *placement)
{
    uint32_t written = 0;
    char width[32], height[32];
    for (uint32_t i = 0; i < placement->count; i++) {
        const ContextPlace *context = &placement->contexts[i];
        double x, y;
        if (DeviceBefore(placement, i) || UnitsBelievable(context)
            || !AxisMillimetres(&context->x, (int64_t)context->x.max - context->x.min, &x)
            || !AxisMillimetres(&context->y, (int64_t)context->y.max - context->y.min, &y))
            continue;
        FormatTenths(x, width, sizeof width);
        FormatTenths(y, height, sizeof height);
        static const Field axisField = { "DVC_X", VALUE_AXIS, 1, NULL };
        fprintf(out, "  device %u's axes make the tablet %s x %s mm (X ", context->device, width, height);
        WriteValue(out, &axisField, context->x.bytes, sizeof context->x.bytes);
        fputs("): its sizes in millimetres cannot be right, and the shapes come from the counts\n", out);
        written++;
    }
    return written;
}

static void WriteScaling(FILE *out, const char *what, uint32_t dpi, const ScreenRect *rect)
{
    fprintf(out, "  %s is scaled to ", what);
    WriteScale(out, dpi);
    fprintf(out, ": programs that are not DPI aware see it as %lld x %lld pixels and are enlarged by "
                 "Windows; one that places the pen itself may draw off the pen tip or stop short of the "
                 "edges (its Compatibility settings for high DPI can help)\n",
            (long long)Scaled(RectWidth(rect), dpi), (long long)Scaled(RectHeight(rect), dpi));
}

static uint32_t WriteScalingFindings(FILE *out, const ScreenLayout *layout)
{
    uint32_t written = 0;
    char what[32];
    bool ownDpi = false;
    for (uint32_t i = 0; i < ListedMonitors(layout); i++) {
        const Monitor *monitor = &layout->monitors[i];
        if (!monitor->described || !monitor->ownDpi || monitor->dpi == 0)
            continue;
        ownDpi = true;
        if (monitor->dpi == PLAIN_DPI)
            continue;
        snprintf(what, sizeof what, "monitor %u", i + 1);
        WriteScaling(out, what, monitor->dpi, &monitor->area);
        written++;
    }
    if (!ownDpi && layout->systemDpi != 0 && layout->systemDpi != PLAIN_DPI && layout->desktopKnown) {
        WriteScaling(out, "the screen", layout->systemDpi, &layout->desktop);
        written++;
    }
    return written;
}

// The copy first in the search order, and the next one.
static uint32_t WriteCopyFindings(FILE *out, const DriverFiles *files)
{
    uint32_t listed = files->copyCount < MOST_COPIES ? files->copyCount : MOST_COPIES;
    if (files->copyCount < 2)
        return 0;
    const Copy *first = &files->copies[0];
    if (first->place == PROGRAM_FOLDER) {
        fprintf(out, "  a Wintab32.dll lies in tabreport's own folder, %s: it comes before %s in the search "
                     "order, so a program with such a copy beside it loads the copy instead of the driver "
                     "installed for all; remove copies that no tablet maker put there\n",
                first->facts.path, files->copies[1].facts.path);
        return 1;
    }
    fprintf(out, "  %u files named Wintab32.dll lie on the search path of a %d-bit program (", files->copyCount,
            files->bits);
    for (uint32_t i = 0; i < listed; i++)
        fprintf(out, "%s%s", i > 0 ? ", " : "", files->copies[i].facts.path);
    fprintf(out, "%s): a program loads the first it finds, %s\n", listed < files->copyCount ? ", ..." : "",
            first->facts.path);
    return 1;
}

void WriteFindings(FILE *out, const Placement *placement, const ScreenLayout *layout, const DriverFiles *files)
{
    uint32_t written = 0;
    fputs("\nfindings\n", out);
    for (uint32_t i = 0; i < placement->count; i++)
        if (!PlacedBefore(placement, i))
            written += WriteContextFindings(out, placement, i, layout);
    written += WriteDisagreement(out, placement);
    written += WriteUnitFindings(out, placement);
    written += WriteScalingFindings(out, layout);
    written += WriteCopyFindings(out, files);
    if (written == 0)
        fputs("  none\n", out);
}
