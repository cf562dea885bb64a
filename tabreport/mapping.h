// Where the pen lands: each default context's tablet area and the screen
// area it maps to, their shapes, and how that screen area lies on the
// monitors; and the report's "mapping" sections. Pure code: the driver is
// reached through its WTInfoA (see report.h), the monitors come as a
// ScreenLayout.
#ifndef TABREPORT_MAPPING_H
#define TABREPORT_MAPPING_H

#include <stdint.h>
#include <stdio.h>

#include "pendevice.h"
#include "report.h"
#include "screens.h"
#include "valuetext.h"

// The default contexts: the two of the interface, and two of each device.
#define MOST_PLACES (2 + 2 * MOST_OF_A_KIND)

typedef struct TabletAxis {
    bool known;
    unsigned char bytes[16];   // the AXIS record as the driver answered it
    int32_t min, max;
    uint32_t units, resolution;
} TabletAxis;

typedef struct ContextPlace {
    char title[48];            // "the default digitizing context", "device 0's default system context"
    bool named;
    char name[NAME_CHARS + 4]; // as the report shows it, without quotes
    bool relative;             // lcSysMode: the pen moves the cursor as a mouse does
    int32_t inOrgX, inOrgY, inExtX, inExtY;
    int32_t sysOrgX, sysOrgY, sysExtX, sysExtY;
    uint32_t device;
    TabletAxis x, y;           // the device's X and Y axes
} ContextPlace;

typedef struct Placement {
    uint32_t count;
    ContextPlace contexts[MOST_PLACES];
} Placement;

// The tablet area's and the screen area's shapes, width over height.
typedef struct Shape {
    bool tabletKnown;          // the tablet area's extents are positive
    double tabletAspect;
    bool millimetres;          // the tablet area's size in millimetres is known
    double widthMm, heightMm;
    bool fromCounts;           // the tablet's shape is taken from its counts
    bool screenKnown;          // the screen area's extents are positive
    double screenAspect;
} Shape;

// How the screen area of an absolute mapping lies on the monitors.
typedef struct Coverage {
    bool known;                // absolute, with positive screen extents
    uint64_t areaPixels;
    uint64_t offPixels;        // of the area, on no monitor
    uint32_t monitorsReached;
    ScreenRect inside[MOST_MONITORS];     // the part of each monitor in the area
    uint64_t insidePixels[MOST_MONITORS];
} Coverage;

// Reads the default contexts that the driver answers, in the report's
// order, with their devices' X and Y axes. A context not answered whole
// is read field by field; one without its areas is left out.
void ReadPlacement(AskDriver ask, Placement *placement);

// The millimetres of `counts` along the axis; false unless its unit is
// inches or centimetres and its resolution is not 0.
bool AxisMillimetres(const TabletAxis *axis, int64_t counts, double *millimetres);

// Whether the device's axes give a believable size: from 1 cm to 2 m each.
bool UnitsBelievable(const ContextPlace *context);

void ShapeOf(const ContextPlace *context, Shape *shape);

void CoverScreen(const ContextPlace *context, const ScreenLayout *layout, Coverage *coverage);

// Whether two contexts place the pen alike (areas, mode and device).
bool SamePlace(const ContextPlace *a, const ContextPlace *b);

// "1.33", "-0.25": a value to two decimals.
void FormatHundredths(double value, char *text, uint32_t size);

// "152.0", "-159.9": a value to one decimal (an axis may give a size
// below zero).
void FormatTenths(double value, char *text, uint32_t size);

// "37%" of `whole`, rounded down; "less than 1%" for a part above 0.
void FormatShare(uint64_t part, uint64_t whole, char *text, uint32_t size);

// Writes a "mapping of ..." section for each context. Sections begin with an
// empty line.
void WriteMapping(FILE *out, const Placement *placement, const ScreenLayout *layout);

#endif
