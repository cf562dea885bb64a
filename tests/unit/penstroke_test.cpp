// The pen test's canvas, its pure part: where a packet lands through the
// driver's mapping, and the line each packet adds.
#include "penstroke.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

namespace {

// The simulated tablet's contexts: the pen test's own (its packets are the
// tablet's counts) and the system context, which maps the tablet onto a
// 1024 x 768 screen.
const AxisMapping tabletX = { 0, 15201, 0, 15201 };
const AxisMapping tabletY = { 0, 9501, 0, 9501 };
const AxisMapping screenX = { 0, 15201, 0, 1024 };
const AxisMapping screenY = { 0, 9501, 0, 768 };

TEST(CanvasPlace, ThroughTheContextToTheTabletAndThroughTheSystemContextToTheScreen)
{
    struct Row {
        const char *what;
        CanvasMapping mapping;
        int32_t x, y;
        CanvasPoint origin;
        CanvasPoint expected;
    };
    const int32_t most = INT32_MAX, least = INT32_MIN;
    const Row rows[] = {
        { "the middle of the tablet, the middle of the screen", { tabletX, tabletY, screenX, screenY }, 7600, 4750,
          { 0, 0 }, { 511, 383 } },
        // Tablet Y grows upward, screen Y downward.
        { "the lower left corner", { tabletX, tabletY, screenX, screenY }, 0, 0, { 0, 0 }, { 0, 767 } },
        { "the upper right corner", { tabletX, tabletY, screenX, screenY }, 15200, 9500, { 0, 0 }, { 1023, 0 } },
        // Rounded down: a count just beside the tablet area is just beside the screen.
        { "just left of and above the tablet area", { tabletX, tabletY, screenX, screenY }, -1, 9501, { 0, 0 },
          { -1, -1 } },
        { "on a canvas whose corner is at 544, 188 on the screen", { tabletX, tabletY, screenX, screenY }, 7600,
          4750, { 544, 188 }, { 511 - 544, 383 - 188 } },
        { "a desktop that starts left of the primary monitor",
          { tabletX, tabletY, { 0, 15201, -1280, 2560 }, screenY }, 7600, 4750, { 0, 0 }, { -1, 383 } },
        { "a context whose output is 0..1000 over the tablet",
          { { 0, 15201, 0, 1000 }, tabletY, screenX, screenY }, 500, 4750, { 0, 0 }, { 511, 383 } },
        { "a context whose output starts at 100", { { 0, 15201, 100, 15201 }, tabletY, screenX, screenY }, 100,
          4750, { 0, 0 }, { 0, 383 } },
        // A negative output extent turns the axis round: packet Y counts
        // down from the top of the tablet, as the screen's does.
        { "a context whose Y is turned round, at its origin", { tabletX, { 0, 9501, 0, -9501 }, screenX, screenY },
          7600, 0, { 0, 0 }, { 511, 0 } },
        { "a context whose Y is turned round, at its end", { tabletX, { 0, 9501, 0, -9501 }, screenX, screenY },
          7600, 9500, { 0, 0 }, { 511, 767 } },
        { "no system context: the tablet spread over a canvas of 422 x 370",
          { tabletX, tabletY, { 0, 15201, 0, 422 }, { 0, 9501, 0, 370 } }, 7600, 4750, { 0, 0 }, { 210, 184 } },
        // Empty areas put everything at their origin: nothing divides by 0.
        { "a context whose output is empty", { { 0, 15201, 0, 0 }, { 0, 9501, 0, 0 }, screenX, screenY }, 7600,
          4750, { 0, 0 }, { 0, 767 } },
        { "a system context of no tablet area",
          { tabletX, tabletY, { 0, 0, 10, 1024 }, { 0, 0, 20, 768 } }, 7600, 4750, { 0, 0 }, { 10, 20 } },
        { "a system context of no screen area",
          { tabletX, tabletY, { 0, 15201, 10, 0 }, { 0, 9501, 20, 0 } }, 7600, 4750, { 0, 0 }, { 10, 20 } },
        // Extremes stay within 64 bits and land far off the canvas.
        { "packets and extents at the ends of 32 bits",
          { { least, most, most, 1 }, { most, least, least, 1 }, { least, 1, most, most },
            { most, 1, least, least } },
          least, most, { most, least }, { -CANVAS_FAR, -CANVAS_FAR } },
        { "a context of one count scaled onto the whole 32 bits",
          { { 0, most, 0, 1 }, { 0, most, 0, 1 }, { 0, 1, 0, most }, { 0, 1, 0, most } }, most, least,
          { 0, 0 }, { CANVAS_FAR, CANVAS_FAR } },
        { "turned round at the ends of 32 bits",
          { { most, most, least, least }, { least, least, most, least }, screenX, screenY }, most, least,
          { least, most }, { CANVAS_FAR, -CANVAS_FAR } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        CanvasPoint point = PlacePacket(&row.mapping, row.x, row.y, row.origin);
        EXPECT_EQ(row.expected.x, point.x);
        EXPECT_EQ(row.expected.y, point.y);
    }
}

// A packet of `cursor` with these buttons and pressure.
Packet PenPacket(uint32_t cursor, uint32_t buttons, uint32_t pressure, uint32_t status = 0)
{
    Packet packet;
    memset(&packet, 0, sizeof packet);
    packet.cursor = cursor;
    packet.buttons = buttons;
    packet.normalPressure = pressure;
    packet.status = status;
    return packet;
}

TEST(CanvasStroke, HoverThenTouchWiderUnderPressureAMarkForASideButtonThenTheEraser)
{
    struct Row {
        const char *what;
        Packet packet;
        CanvasPoint at;
        bool line;
        CanvasPoint from;
        uint32_t colour, width;
        bool mark;
    };
    const Row rows[] = {
        { "the pen comes, hovering", PenPacket(0, 0, 0), { 10, 20 }, true, { 10, 20 }, PEN_HOVER_COLOUR, 1, false },
        { "it hovers on", PenPacket(0, 0, 0), { 30, 20 }, true, { 10, 20 }, PEN_HOVER_COLOUR, 1, false },
        { "the tip touches, no pressure yet", PenPacket(0, 1, 0), { 30, 20 }, true, { 30, 20 }, PEN_COLOUR,
          THINNEST, false },
        { "the lightest pressure", PenPacket(0, 1, 1), { 40, 20 }, true, { 30, 20 }, PEN_COLOUR, THINNEST, false },
        { "half the pressure", PenPacket(0, 1, 512), { 50, 25 }, true, { 40, 20 }, PEN_COLOUR, THINNEST + 7, false },
        { "the highest pressure", PenPacket(0, 1, 1023), { 60, 30 }, true, { 50, 25 }, PEN_COLOUR, THICKEST, false },
        { "pressure without the tip button", PenPacket(0, 0, 600), { 61, 30 }, true, { 60, 30 }, PEN_COLOUR,
          THINNEST + 8, false },
        { "the lower switch goes down", PenPacket(0, 3, 600), { 62, 30 }, true, { 61, 30 }, PEN_COLOUR,
          THINNEST + 8, true },
        { "and stays down", PenPacket(0, 3, 600), { 63, 30 }, true, { 62, 30 }, PEN_COLOUR, THINNEST + 8, false },
        { "the pen leaves", PenPacket(0, 0, 0, TPS_PROXIMITY), { 63, 30 }, false, { 0, 0 }, 0, 0, false },
        { "the eraser comes, pressed", PenPacket(1, 1, 600, TPS_INVERT), { 200, 100 }, true, { 200, 100 },
          ERASER_COLOUR, THINNEST + 8, false },
        { "the eraser lifted", PenPacket(1, 0, 0, TPS_INVERT), { 210, 100 }, true, { 200, 100 },
          ERASER_HOVER_COLOUR, 1, false },
        { "another cursor without leaving: a new stroke", PenPacket(0, 0, 0), { 300, 100 }, true, { 300, 100 },
          PEN_HOVER_COLOUR, 1, false },
    };
    StrokeState state;
    memset(&state, 0, sizeof state);
    StrokePen pen = { { true, 0, 1023 }, true };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        StrokeStep step;
        StepStroke(&state, &pen, 0, &row.packet, row.at, &step);
        EXPECT_EQ(row.line, step.line);
        EXPECT_EQ(row.mark, step.mark);
        if (!row.line)
            continue;
        EXPECT_EQ(row.from.x, step.from.x);
        EXPECT_EQ(row.from.y, step.from.y);
        EXPECT_EQ(row.at.x, step.to.x);
        EXPECT_EQ(row.at.y, step.to.y);
        EXPECT_EQ(row.colour, step.colour);
        EXPECT_EQ(row.width, step.width);
    }
}

TEST(CanvasStroke, TheTipIsTheButtonThatFollowsPressureAndLeavingEndsTheStroke)
{
    StrokeState state;
    memset(&state, 0, sizeof state);
    StrokePen pen = { { true, 0, 1023 }, false };
    StrokeStep step;
    Packet packet = PenPacket(1, 0x2, 0);
    // The tip as button 1 (0x2): touching, and no mark.
    StepStroke(&state, &pen, 1, &packet, { 5, 5 }, &step);
    EXPECT_EQ(PEN_COLOUR, step.colour);
    EXPECT_EQ((uint32_t)THINNEST, step.width) << "no pressure in the packets: the thinnest line";
    EXPECT_FALSE(step.mark);
    // Button 0 is a side button here.
    packet = PenPacket(1, 0x3, 0);
    StepStroke(&state, &pen, 1, &packet, { 6, 5 }, &step);
    EXPECT_TRUE(step.mark);
    // Without pressure in the packets, pressure never makes the pen touch.
    packet = PenPacket(1, 0, 900);
    StepStroke(&state, &pen, 1, &packet, { 7, 5 }, &step);
    EXPECT_EQ(PEN_HOVER_COLOUR, step.colour);
    // The proximity message without a packet out of proximity ends it too.
    EndStroke(&state);
    StepStroke(&state, &pen, 1, &packet, { 50, 50 }, &step);
    EXPECT_EQ(50, step.from.x);
    // A tip number beyond the buttons: every button is a side button.
    packet = PenPacket(1, 0x1, 0);
    StepStroke(&state, &pen, 200, &packet, { 51, 50 }, &step);
    EXPECT_TRUE(step.mark);

    // A pressure range that starts below 0: touching above its bottom.
    StrokePen below = { { true, -100, 100 }, true };
    packet = PenPacket(0, 0, 0);
    StepStroke(&state, &below, 0, &packet, { 1, 1 }, &step);
    EXPECT_EQ(PEN_COLOUR, step.colour);
    EXPECT_EQ((uint32_t)THINNEST + 7, step.width);
    // A device that tells no pressure range: touching above 0, the thinnest line.
    StrokePen unknown = { { false, 0, 0 }, true };
    packet = PenPacket(0, 0, 1);
    StepStroke(&state, &unknown, 0, &packet, { 2, 1 }, &step);
    EXPECT_EQ(PEN_COLOUR, step.colour);
    EXPECT_EQ((uint32_t)THINNEST, step.width);
}

} // namespace
