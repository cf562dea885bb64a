// Feeds the pen test's canvas arithmetic arbitrary mappings, packets and
// pressure ranges: no overflow and no division by zero (the sanitizers
// stop at either), every place within CANVAS_FAR of the canvas, and every
// line of a width between the hover's and THICKEST.
#include "penstroke.h"

#include <stdlib.h>
#include <string.h>

static void Check(bool condition)
{
    if (!condition)
        abort();
}

static int32_t Take32(const uint8_t *data, size_t size, size_t *at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; i++, (*at)++)
        value |= (uint32_t)(*at < size ? data[*at] : 0) << (8 * i);
    return (int32_t)value;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t at = 0;
    CanvasMapping mapping;
    AxisMapping *axes[] = { &mapping.packetX, &mapping.packetY, &mapping.placeX, &mapping.placeY };
    for (AxisMapping *axis : axes) {
        axis->tabletOrg = Take32(data, size, &at);
        axis->tabletExt = Take32(data, size, &at);
        axis->outOrg = Take32(data, size, &at);
        axis->outExt = Take32(data, size, &at);
    }
    CanvasPoint origin;
    origin.x = Take32(data, size, &at);
    origin.y = Take32(data, size, &at);
    StrokePen pen;
    pen.pressure.known = (Take32(data, size, &at) & 1) != 0;
    pen.pressure.min = Take32(data, size, &at);
    pen.pressure.max = Take32(data, size, &at);
    pen.pressureInPackets = (Take32(data, size, &at) & 1) != 0;
    uint32_t tipButton = (uint32_t)Take32(data, size, &at);

    StrokeState state;
    memset(&state, 0, sizeof state);
    while (at < size) {
        Packet packet;
        memset(&packet, 0, sizeof packet);
        packet.x = Take32(data, size, &at);
        packet.y = Take32(data, size, &at);
        packet.normalPressure = (uint32_t)Take32(data, size, &at);
        packet.buttons = (uint32_t)Take32(data, size, &at);
        packet.status = (uint32_t)Take32(data, size, &at);
        packet.cursor = (uint32_t)Take32(data, size, &at) % 3;
        CanvasPoint point = PlacePacket(&mapping, packet.x, packet.y, origin);
        Check(point.x >= -CANVAS_FAR && point.x <= CANVAS_FAR && point.y >= -CANVAS_FAR && point.y <= CANVAS_FAR);
        StrokeStep step;
        StepStroke(&state, &pen, tipButton, &packet, point, &step);
        Check(!step.line || (step.width >= HOVER_WIDTH && step.width <= THICKEST));
        Check(step.line || !step.mark);
    }
    return 0;
}
