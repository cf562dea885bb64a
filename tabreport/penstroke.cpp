// Where a packet lands on the pen test's canvas, and the line it adds.
#include "penstroke.h"

#include <string.h>

#include "pentext.h"

// An offset is clamped to this before it is scaled, so that its product with
// any 32-bit extent fits in 64 bits; a scaled offset to SCALED_MOST, far
// beyond any screen, so that adding an origin cannot overflow either.
#define OFFSET_MOST 0xFFFFFFFFLL
#define SCALED_MOST (1LL << 33)

static int64_t Clamp(int64_t value, int64_t most)
{
    return value < -most ? -most : value > most ? most : value;
}

// offset * to / from, rounded down; 0 for an empty `from`.
static int64_t Scale(int64_t offset, int64_t from, int64_t to)
{
    if (from == 0)
        return 0;
    int64_t product = Clamp(offset, OFFSET_MOST) * to;
    int64_t quotient = product / from;
    if (product % from != 0 && (product < 0) != (from < 0))
        quotient--;
    return Clamp(quotient, SCALED_MOST);
}

// The tablet count of a packet coordinate. A negative output extent turns
// the axis round: its origin is then the far end of the tablet area.
static int64_t PacketToTablet(const AxisMapping *axis, int32_t value)
{
    int64_t offset = (int64_t)value - axis->outOrg;
    int64_t extent = axis->outExt;
    if (extent < 0) {
        extent = -extent;
        offset = extent - 1 - offset;
    }
    return axis->tabletOrg + Scale(offset, extent, axis->tabletExt);
}

static int64_t TabletToPlace(const AxisMapping *axis, int64_t count)
{
    return axis->outOrg + Scale(count - axis->tabletOrg, axis->tabletExt, axis->outExt);
}

// Tablet Y grows upward and a place's Y downward: the top count of the
// tablet area lands on the place's first row.
static int64_t TabletToPlaceTurned(const AxisMapping *axis, int64_t count)
{
    int64_t fromTop = (int64_t)axis->tabletOrg + axis->tabletExt - 1 - count;
    return axis->outOrg + Scale(fromTop, axis->tabletExt, axis->outExt);
}

CanvasPoint PlacePacket(const CanvasMapping *mapping, int32_t x, int32_t y, CanvasPoint origin)
{
    int64_t placeX = TabletToPlace(&mapping->placeX, PacketToTablet(&mapping->packetX, x));
    int64_t placeY = TabletToPlaceTurned(&mapping->placeY, PacketToTablet(&mapping->packetY, y));
    CanvasPoint point;
    point.x = (int32_t)Clamp(placeX - origin.x, CANVAS_FAR);
    point.y = (int32_t)Clamp(placeY - origin.y, CANVAS_FAR);
    return point;
}

void StepStroke(StrokeState *state, const StrokePen *pen, uint32_t tipButton, const Packet *packet,
                CanvasPoint at, StrokeStep *step)
{
    memset(step, 0, sizeof *step);
    uint32_t tip = tipButton < MOST_BUTTONS ? 1u << tipButton : 0;
    uint32_t heldBefore = packet->cursor == state->cursor ? state->buttons : 0;
    bool sameStroke = state->drawing && packet->cursor == state->cursor;
    state->cursor = packet->cursor;
    state->buttons = packet->buttons;
    if (packet->status & TPS_PROXIMITY) {
        state->drawing = false;
        return;
    }

    int64_t lightest = pen->pressure.known ? pen->pressure.min : 0;
    bool pressed = pen->pressureInPackets && (int64_t)packet->normalPressure > lightest;
    bool touching = (packet->buttons & tip) != 0 || pressed;
    bool eraser = (packet->status & TPS_INVERT) != 0;
    step->line = true;
    step->from = sameStroke ? state->last : at;
    step->to = at;
    if (touching) {
        step->colour = eraser ? ERASER_COLOUR : PEN_COLOUR;
        step->width = THINNEST;
        if (pen->pressureInPackets)
            step->width += PressureFill(packet->normalPressure, &pen->pressure, THICKEST - THINNEST);
    } else {
        step->colour = eraser ? ERASER_HOVER_COLOUR : PEN_HOVER_COLOUR;
        step->width = HOVER_WIDTH;
    }
    step->mark = (packet->buttons & ~heldBefore & ~tip) != 0;
    state->drawing = true;
    state->last = at;
}

void EndStroke(StrokeState *state)
{
    state->drawing = false;
}
