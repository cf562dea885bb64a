// What the pen test's canvas draws for each packet: where the packet lands
// (through the driver's own mapping of the tablet onto the screen), and the
// line it adds, its width and colour. Pure code, no platform calls.
#ifndef TABREPORT_PENSTROKE_H
#define TABREPORT_PENSTROKE_H

#include <stdint.h>

#include "packet.h"
#include "pendevice.h"

// Colours as 0x00BBGGRR, the layout of a Windows COLORREF.
#define STROKE_RGB(r, g, b) ((uint32_t)(r) | (uint32_t)(g) << 8 | (uint32_t)(b) << 16)
#define CANVAS_COLOUR       STROKE_RGB(255, 255, 255)
#define PEN_COLOUR          STROKE_RGB(0, 70, 200)
#define ERASER_COLOUR       STROKE_RGB(230, 100, 0)
#define PEN_HOVER_COLOUR    STROKE_RGB(160, 180, 230)
#define ERASER_HOVER_COLOUR STROKE_RGB(245, 195, 150)
#define MARK_COLOUR         STROKE_RGB(0, 160, 60)

// Line widths in pixels: hovering, and touching from the lightest to the
// highest pressure of the device's range. A side button's mark is a ring.
#define HOVER_WIDTH  1
#define THINNEST     2
#define THICKEST     16
#define MARK_RADIUS  12
#define MARK_WIDTH   2

// A place further off the canvas than this many pixels is drawn at this
// distance, where no line can reach the canvas's pixels.
#define CANVAS_FAR   16384

// One axis of a context's mapping: its tablet area, in counts, scaled onto
// its output area (a context's coordinates, or screen or canvas pixels).
typedef struct AxisMapping {
    int32_t tabletOrg, tabletExt;
    int32_t outOrg, outExt;
} AxisMapping;

// From packet coordinates back to the tablet through the pen test's own
// context, then from the tablet to a place: the screen through the system
// context, or the canvas itself. Tablet Y grows upward, a place's Y down.
typedef struct CanvasMapping {
    AxisMapping packetX, packetY;
    AxisMapping placeX, placeY;
} CanvasMapping;

typedef struct CanvasPoint {
    int32_t x, y;
} CanvasPoint;

// The canvas pixel where a packet's X and Y land, on a canvas whose top left
// pixel is at `origin` in the place's coordinates. A negative output extent
// of the pen test's context turns that axis round; a zero extent puts every
// value at its origin. Each coordinate is within CANVAS_FAR of the canvas.
CanvasPoint PlacePacket(const CanvasMapping *mapping, int32_t x, int32_t y, CanvasPoint origin);

// What the canvas needs to know of the device.
typedef struct StrokePen {
    PenAxis pressure;
    bool pressureInPackets;
} StrokePen;

// The stroke under way, from one packet to the next.
typedef struct StrokeState {
    bool drawing;          // the pen is in proximity: `last` is where it was
    CanvasPoint last;
    uint32_t cursor;
    uint32_t buttons;
} StrokeState;

// What one packet adds: a line from `from` to `to` (from == to where a
// stroke starts), and a mark at `to` where a side button went down.
typedef struct StrokeStep {
    bool line;
    CanvasPoint from, to;
    uint32_t colour;
    uint32_t width;
    bool mark;
} StrokeStep;

// The line of a packet at `at` on the canvas. The pen touches when its tip
// (button `tipButton` in packets) is held or its pressure is above the
// bottom of the range: a line of the tool's colour (the eraser's where the
// packet has TPS_INVERT), THINNEST to THICKEST pixels wide over the pressure
// range; otherwise it hovers, a thin light line. A packet out of proximity
// (TPS_PROXIMITY) or of another cursor ends the stroke.
void StepStroke(StrokeState *state, const StrokePen *pen, uint32_t tipButton, const Packet *packet,
                CanvasPoint at, StrokeStep *step);

// The pen left: the next packet starts a new stroke.
void EndStroke(StrokeState *state);

#endif
