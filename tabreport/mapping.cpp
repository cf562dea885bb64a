// The default contexts' mappings: reading them, their arithmetic (64-bit
// where pixels and counts are multiplied), and the "mapping" sections.
#include "mapping.h"

#include <math.h>
#include <string.h>

#include "fields.h"

#define DVC_X 12
#define DVC_Y 13
#define TU_INCHES 1
#define TU_CENTIMETERS 2
// The fields of a context that place the pen, by their index.
#define CTX_DEVICE  6
#define CTX_INORGX  13
#define CTX_INORGY  14
#define CTX_INEXTX  16
#define CTX_INEXTY  17
#define CTX_SYSMODE 28
#define CTX_SYSORGX 29
#define CTX_SYSORGY 30
#define CTX_SYSEXTX 31
#define CTX_SYSEXTY 32
#define CONTEXT_NAME_SIZE 40
// The smallest and largest believable size of a tablet's side.
#define SMALLEST_MM 10.0
#define LARGEST_MM  2000.0

// A field's offset in the whole record: the name takes 40 bytes, every
// other field 4.
static uint32_t FieldOffset(uint32_t index)
{
    return 40 + (index - 2) * 4;
}

// A 4-byte field, from the record or asked for on its own.
static bool ContextField(AskDriver ask, uint32_t category, bool whole, uint32_t index, int32_t *value,
                         const unsigned char *record)
{
    if (whole) {
        *value = (int32_t)Read32(record + FieldOffset(index));
        return true;
    }
    if (FetchAnswer(NULL, ask, category, index) != 4)
        return false;
    *value = (int32_t)Read32(driverAnswer);
    return true;
}

static void ReadAxis(AskDriver ask, uint32_t device, uint32_t index, TabletAxis *axis)
{
    memset(axis, 0, sizeof *axis);
    if (device >= MOST_OF_A_KIND || FetchAnswer(NULL, ask, WTI_DEVICES + device, index) != 16)
        return;
    axis->known = true;
    memcpy(axis->bytes, driverAnswer, 16);
    axis->min = (int32_t)Read32(axis->bytes);
    axis->max = (int32_t)Read32(axis->bytes + 4);
    axis->units = Read32(axis->bytes + 8);
    axis->resolution = Read32(axis->bytes + 12);
}

// Reads one default context; false where it places no pen.
static bool ReadContext(AskDriver ask, uint32_t category, ContextPlace *context)
{
    static const uint32_t indices[] = { CTX_DEVICE, CTX_INORGX, CTX_INORGY, CTX_INEXTX, CTX_INEXTY,
                                        CTX_SYSMODE, CTX_SYSORGX, CTX_SYSORGY, CTX_SYSEXTX, CTX_SYSEXTY };
    int32_t values[sizeof indices / sizeof indices[0]];
    unsigned char record[CONTEXT_RECORD_SIZE];
    bool whole = FetchAnswer(NULL, ask, category, 0) == CONTEXT_RECORD_SIZE;
    if (whole)
        memcpy(record, driverAnswer, sizeof record);
    for (uint32_t i = 0; i < sizeof indices / sizeof indices[0]; i++)
        if (!ContextField(ask, category, whole, indices[i], &values[i], record))
            return false;
    context->device = (uint32_t)values[0];
    context->inOrgX = values[1];
    context->inOrgY = values[2];
    context->inExtX = values[3];
    context->inExtY = values[4];
    context->relative = values[5] != 0;
    context->sysOrgX = values[6];
    context->sysOrgY = values[7];
    context->sysExtX = values[8];
    context->sysExtY = values[9];

    uint32_t size = whole ? CONTEXT_NAME_SIZE : FetchAnswer(NULL, ask, category, CTX_NAME);
    const unsigned char *name = whole ? record : driverAnswer;
    context->named = size != 0;
    if (context->named)
        KeepName(name, TextLength(name, size), context->name);
    ReadAxis(ask, context->device, DVC_X, &context->x);
    ReadAxis(ask, context->device, DVC_Y, &context->y);
    return true;
}

static void AddContext(AskDriver ask, uint32_t category, const char *title, Placement *placement)
{
    ContextPlace *context = &placement->contexts[placement->count];
    memset(context, 0, sizeof *context);
    if (!ReadContext(ask, category, context))
        return;
    snprintf(context->title, sizeof context->title, "%s", title);
    placement->count++;
}

void ReadPlacement(AskDriver ask, Placement *placement)
{
    char title[48];
    placement->count = 0;
    uint32_t devices = ReportedCount(driverAnswer, FetchAnswer(NULL, ask, WTI_INTERFACE, IFC_NDEVICES));
    AddContext(ask, WTI_DEFCONTEXT, "the default digitizing context", placement);
    AddContext(ask, WTI_DEFSYSCTX, "the default system context", placement);
    for (uint32_t n = 0; n < devices; n++) {
        snprintf(title, sizeof title, "device %u's default digitizing context", n);
        AddContext(ask, WTI_DDCTXS + n, title, placement);
        snprintf(title, sizeof title, "device %u's default system context", n);
        AddContext(ask, WTI_DSCTXS + n, title, placement);
    }
}

bool AxisMillimetres(const TabletAxis *axis, int64_t counts, double *millimetres)
{
    if (!axis->known || axis->resolution == 0 || (axis->units != TU_INCHES && axis->units != TU_CENTIMETERS))
        return false;
    double perUnit = axis->resolution / 65536.0;
    *millimetres = counts / perUnit * (axis->units == TU_INCHES ? 25.4 : 10.0);
    return true;
}

static bool Believable(const TabletAxis *axis)
{
    double millimetres;
    return AxisMillimetres(axis, (int64_t)axis->max - axis->min, &millimetres) && millimetres >= SMALLEST_MM
           && millimetres <= LARGEST_MM;
}

bool UnitsBelievable(const ContextPlace *context)
{
    return Believable(&context->x) && Believable(&context->y);
}

void ShapeOf(const ContextPlace *context, Shape *shape)
{
    memset(shape, 0, sizeof *shape);
    shape->tabletKnown = context->inExtX > 0 && context->inExtY > 0;
    shape->screenKnown = context->sysExtX > 0 && context->sysExtY > 0;
    if (shape->screenKnown)
        shape->screenAspect = (double)context->sysExtX / context->sysExtY;
    if (!shape->tabletKnown)
        return;
    shape->millimetres = AxisMillimetres(&context->x, context->inExtX, &shape->widthMm)
                         && AxisMillimetres(&context->y, context->inExtY, &shape->heightMm);
    shape->fromCounts = !shape->millimetres || !UnitsBelievable(context);
    shape->tabletAspect = shape->fromCounts ? (double)context->inExtX / context->inExtY
                                            : shape->widthMm / shape->heightMm;
}

typedef struct Span {
    int64_t left, top, right, bottom;
} Span;

static Span Intersection(Span a, const ScreenRect *b)
{
    Span both = { a.left > b->left ? a.left : b->left, a.top > b->top ? a.top : b->top,
                  a.right < b->right ? a.right : b->right, a.bottom < b->bottom ? a.bottom : b->bottom };
    if (both.right < both.left)
        both.right = both.left;
    if (both.bottom < both.top)
        both.bottom = both.top;
    return both;
}

static uint64_t Pixels(Span span)
{
    return (uint64_t)(span.right - span.left) * (uint64_t)(span.bottom - span.top);
}

// Adds the value to a sorted list of distinct values.
static void AddEdge(int64_t *edges, uint32_t *count, int64_t value)
{
    uint32_t at = 0;
    while (at < *count && edges[at] < value)
        at++;
    if (at < *count && edges[at] == value)
        return;
    memmove(edges + at + 1, edges + at, (*count - at) * sizeof *edges);
    edges[at] = value;
    (*count)++;
}

// The pixels of the parts, counted once where they overlap: the grid of
// their edges, each cell in some part counted whole.
static uint64_t UnionPixels(const Span *parts, uint32_t count)
{
    int64_t xs[2 * MOST_MONITORS], ys[2 * MOST_MONITORS];
    uint32_t xCount = 0, yCount = 0;
    uint64_t pixels = 0;
    for (uint32_t i = 0; i < count; i++) {
        AddEdge(xs, &xCount, parts[i].left);
        AddEdge(xs, &xCount, parts[i].right);
        AddEdge(ys, &yCount, parts[i].top);
        AddEdge(ys, &yCount, parts[i].bottom);
    }
    for (uint32_t x = 0; x + 1 < xCount; x++)
        for (uint32_t y = 0; y + 1 < yCount; y++)
            for (uint32_t i = 0; i < count; i++)
                if (parts[i].left <= xs[x] && xs[x + 1] <= parts[i].right && parts[i].top <= ys[y]
                    && ys[y + 1] <= parts[i].bottom) {
                    pixels += (uint64_t)(xs[x + 1] - xs[x]) * (uint64_t)(ys[y + 1] - ys[y]);
                    break;
                }
    return pixels;
}

void CoverScreen(const ContextPlace *context, const ScreenLayout *layout, Coverage *coverage)
{
    Span parts[MOST_MONITORS];
    uint32_t partCount = 0;
    memset(coverage, 0, sizeof *coverage);
    if (context->relative || context->sysExtX <= 0 || context->sysExtY <= 0)
        return;
    coverage->known = true;
    Span area = { context->sysOrgX, context->sysOrgY, (int64_t)context->sysOrgX + context->sysExtX,
                  (int64_t)context->sysOrgY + context->sysExtY };
    coverage->areaPixels = Pixels(area);
    for (uint32_t i = 0; i < ListedMonitors(layout); i++) {
        const Monitor *monitor = &layout->monitors[i];
        if (!monitor->described)
            continue;
        Span inside = Intersection(area, &monitor->area);
        coverage->insidePixels[i] = Pixels(inside);
        if (coverage->insidePixels[i] == 0)
            continue;
        // Within the monitor's rectangle, so within 32 bits.
        ScreenRect rect = { (int32_t)inside.left, (int32_t)inside.top, (int32_t)inside.right,
                            (int32_t)inside.bottom };
        coverage->inside[i] = rect;
        coverage->monitorsReached++;
        parts[partCount++] = inside;
    }
    coverage->offPixels = coverage->areaPixels - UnionPixels(parts, partCount);
}

bool SamePlace(const ContextPlace *a, const ContextPlace *b)
{
    return a->relative == b->relative && a->device == b->device && a->inOrgX == b->inOrgX
           && a->inOrgY == b->inOrgY && a->inExtX == b->inExtX && a->inExtY == b->inExtY
           && a->sysOrgX == b->sysOrgX && a->sysOrgY == b->sysOrgY && a->sysExtX == b->sysExtX
           && a->sysExtY == b->sysExtY;
}

// Values beyond this are written as this: no side of 32 bits has a shape
// further from square.
#define LARGEST_SHOWN 1e12

// The value's magnitude in units of 1/scale, rounded, at most LARGEST_SHOWN;
// whether it is below zero where that shows.
static long long Rounded(double value, long long scale, bool *negative)
{
    double magnitude = fabs(value);
    if (!(magnitude < LARGEST_SHOWN))
        magnitude = LARGEST_SHOWN;
    long long units = (long long)floor(magnitude * scale + 0.5);
    *negative = value < 0 && units != 0;
    return units;
}

void FormatHundredths(double value, char *text, uint32_t size)
{
    bool negative;
    long long hundredths = Rounded(value, 100, &negative);
    snprintf(text, size, "%s%lld.%02lld", negative ? "-" : "", hundredths / 100, hundredths % 100);
}

void FormatTenths(double value, char *text, uint32_t size)
{
    bool negative;
    long long tenths = Rounded(value, 10, &negative);
    snprintf(text, size, "%s%lld.%lld", negative ? "-" : "", tenths / 10, tenths % 10);
}

void FormatShare(uint64_t part, uint64_t whole, char *text, uint32_t size)
{
    uint64_t percent = 0;
    if (whole != 0)
        percent = part <= UINT64_MAX / 100 ? part * 100 / whole : (uint64_t)((double)part / whole * 100);
    if (part > 0 && percent == 0)
        snprintf(text, size, "less than 1%%");
    else
        snprintf(text, size, "%llu%%", (unsigned long long)percent);
}

static void WriteTabletArea(FILE *out, const ContextPlace *context, const Shape *shape)
{
    char aspect[32], width[32], height[32];
    WriteLabel(out, "tablet area");
    fprintf(out, "%d x %d counts at %d,%d", context->inExtX, context->inExtY, context->inOrgX, context->inOrgY);
    if (!shape->tabletKnown) {
        fputs(": an extent of 0 or less, so its shape is unknown\n", out);
        return;
    }
    if (shape->millimetres) {
        FormatTenths(shape->widthMm, width, sizeof width);
        FormatTenths(shape->heightMm, height, sizeof height);
        fprintf(out, ", %s x %s mm", width, height);
    }
    FormatHundredths(shape->tabletAspect, aspect, sizeof aspect);
    fprintf(out, ", aspect ratio %s%s\n", aspect, shape->millimetres && shape->fromCounts ? " (of the counts)" : "");
}

static void WriteScreenArea(FILE *out, const ContextPlace *context, const Shape *shape)
{
    char aspect[32];
    WriteLabel(out, "screen area");
    fprintf(out, "%d x %d pixels at %d,%d", context->sysExtX, context->sysExtY, context->sysOrgX,
            context->sysOrgY);
    if (!shape->screenKnown) {
        fputs(": an extent of 0 or less, so where the pen lands is unknown\n", out);
        return;
    }
    FormatHundredths(shape->screenAspect, aspect, sizeof aspect);
    fprintf(out, ", aspect ratio %s", aspect);
    if (context->relative)
        fputs("; relative (CTX_SYSMODE): it sets the cursor's speed, not where the pen lands", out);
    fputc('\n', out);
}

static void WriteCoverage(FILE *out, const Coverage *coverage, const ScreenLayout *layout)
{
    char label[32], share[32];
    if (!coverage->known)
        return;
    if (ListedMonitors(layout) == 0) {
        WriteLabel(out, "monitors");
        fputs("(none listed: where the area lies is unknown)\n", out);
        return;
    }
    for (uint32_t i = 0; i < ListedMonitors(layout); i++) {
        const Monitor *monitor = &layout->monitors[i];
        if (!monitor->described)
            continue;
        uint64_t whole = (uint64_t)RectWidth(&monitor->area) * (uint64_t)RectHeight(&monitor->area);
        snprintf(label, sizeof label, "monitor %u", i + 1);
        WriteLabel(out, label);
        if (coverage->insidePixels[i] == 0) {
            fputs("none of it\n", out);
        } else if (coverage->insidePixels[i] == whole) {
            fputs("all of it\n", out);
        } else {
            FormatShare(coverage->insidePixels[i], whole, share, sizeof share);
            fputs("part of it: ", out);
            WriteRect(out, &coverage->inside[i]);
            fprintf(out, " (%s)\n", share);
        }
    }
    if (coverage->offPixels > 0) {
        FormatShare(coverage->offPixels, coverage->areaPixels, share, sizeof share);
        WriteLabel(out, "off the monitors");
        fprintf(out, "%s of the screen area\n", share);
    }
}

void WriteMapping(FILE *out, const Placement *placement, const ScreenLayout *layout)
{
    Shape shape;
    Coverage coverage;
    for (uint32_t i = 0; i < placement->count; i++) {
        const ContextPlace *context = &placement->contexts[i];
        fprintf(out, "\nmapping of %s", context->title);
        if (context->named)
            fprintf(out, " \"%s\"", context->name);
        fputc('\n', out);
        ShapeOf(context, &shape);
        WriteTabletArea(out, context, &shape);
        WriteScreenArea(out, context, &shape);
        CoverScreen(context, layout, &coverage);
        WriteCoverage(out, &coverage, layout);
    }
}
