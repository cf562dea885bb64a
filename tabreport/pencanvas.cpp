// The pen test's canvas: the bitmap the strokes are drawn into, and the
// control that shows it.
#include "pencanvas.h"

#include <string.h>

#include "fields.h"

static const char onScreenNote[] =
    "Drawn where the driver's system context puts the pen on the screen: "
    "a stroke away from the pointer shows a wrong mapping.";
static const char noSystemNote[] =
    "The driver gives no system context, no place on the screen: "
    "the tablet's area is spread over this canvas.";
static const char relativeNote[] =
    "The driver's system context moves the pointer like a mouse, no place on the screen: "
    "the tablet's area is spread over this canvas.";

static HWND canvasControl, noteControl;
static SIZE canvasSize;
static HDC drawing;                 // a memory DC holding the bitmap
static HBITMAP bitmap, firstBitmap;
static HPEN linePen, firstPen;
static uint32_t linePenColour, linePenWidth;
static RECT changed;                // what was drawn since ShowDrawing, in canvas pixels

static CanvasMapping mapping;
static bool onScreen;               // placed on the screen, else over the canvas
static CanvasPoint origin;          // the canvas's top left pixel, where placed
static StrokePen strokePen;
static StrokeState stroke;

bool StartCanvas(HWND canvas, HWND note)
{
    canvasControl = canvas;
    noteControl = note;
    RECT area;
    GetClientRect(canvas, &area);
    canvasSize.cx = area.right;
    canvasSize.cy = area.bottom;
    HDC screen = GetDC(canvas);
    drawing = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, canvasSize.cx, canvasSize.cy);
    ReleaseDC(canvas, screen);
    if (drawing == NULL || bitmap == NULL) {
        EndCanvas();
        return false;
    }
    firstBitmap = (HBITMAP)SelectObject(drawing, bitmap);
    HBRUSH background = CreateSolidBrush(CANVAS_COLOUR);
    FillRect(drawing, &area, background);
    DeleteObject(background);
    // A mark is a ring: its inside stays as it is.
    SelectObject(drawing, GetStockObject(NULL_BRUSH));
    return true;
}

void MapCanvas(const LOGCONTEXTA *opened, const StrokePen *pen, AskDriver ask)
{
    strokePen = *pen;
    AxisMapping packetX = { opened->lcInOrgX, opened->lcInExtX, opened->lcOutOrgX, opened->lcOutExtX };
    AxisMapping packetY = { opened->lcInOrgY, opened->lcInExtY, opened->lcOutOrgY, opened->lcOutExtY };
    mapping.packetX = packetX;
    mapping.packetY = packetY;

    LOGCONTEXTA system;
    memset(&system, 0, sizeof system);
    bool answered = ask(WTI_DEFSYSCTX, 0, NULL) == sizeof system && ask(WTI_DEFSYSCTX, 0, &system) == sizeof system;
    onScreen = answered && !system.lcSysMode;
    if (onScreen) {
        AxisMapping screenX = { system.lcInOrgX, system.lcInExtX, system.lcSysOrgX, system.lcSysExtX };
        AxisMapping screenY = { system.lcInOrgY, system.lcInExtY, system.lcSysOrgY, system.lcSysExtY };
        mapping.placeX = screenX;
        mapping.placeY = screenY;
    } else {
        AxisMapping canvasX = { opened->lcInOrgX, opened->lcInExtX, 0, canvasSize.cx };
        AxisMapping canvasY = { opened->lcInOrgY, opened->lcInExtY, 0, canvasSize.cy };
        mapping.placeX = canvasX;
        mapping.placeY = canvasY;
    }
    SetWindowTextA(noteControl, onScreen ? onScreenNote : answered ? relativeNote : noSystemNote);
    PlaceCanvas();
}

void PlaceCanvas(void)
{
    POINT corner = { 0, 0 };
    if (onScreen)
        ClientToScreen(canvasControl, &corner);
    origin.x = corner.x;
    origin.y = corner.y;
}

// Selects a pen of this colour and width, made anew only when it differs
// from the last one.
static void UsePen(uint32_t colour, uint32_t width)
{
    if (linePen != NULL && colour == linePenColour && width == linePenWidth)
        return;
    HPEN next = CreatePen(PS_SOLID, (int)width, colour);
    if (next == NULL)
        return;
    HPEN previous = (HPEN)SelectObject(drawing, next);
    if (linePen == NULL)
        firstPen = previous;
    else
        DeleteObject(previous);
    linePen = next;
    linePenColour = colour;
    linePenWidth = width;
}

static void AddChange(CanvasPoint from, CanvasPoint to, uint32_t reach)
{
    RECT line;
    line.left = (from.x < to.x ? from.x : to.x) - (LONG)reach;
    line.top = (from.y < to.y ? from.y : to.y) - (LONG)reach;
    line.right = (from.x > to.x ? from.x : to.x) + (LONG)reach + 1;
    line.bottom = (from.y > to.y ? from.y : to.y) + (LONG)reach + 1;
    UnionRect(&changed, &changed, &line);
}

void DrawPacket(const Packet *packet, uint32_t tipButton)
{
    if (drawing == NULL)
        return;
    StrokeStep step;
    StepStroke(&stroke, &strokePen, tipButton, packet, PlacePacket(&mapping, packet->x, packet->y, origin), &step);
    if (step.line) {
        UsePen(step.colour, step.width);
        MoveToEx(drawing, step.from.x, step.from.y, NULL);
        // GDI draws no line of no length: where the stroke starts, a dot.
        bool dot = step.from.x == step.to.x && step.from.y == step.to.y;
        LineTo(drawing, step.to.x + (dot ? 1 : 0), step.to.y);
        AddChange(step.from, step.to, step.width / 2 + 2);
    }
    if (step.mark) {
        UsePen(MARK_COLOUR, MARK_WIDTH);
        Ellipse(drawing, step.to.x - MARK_RADIUS, step.to.y - MARK_RADIUS, step.to.x + MARK_RADIUS + 1,
                step.to.y + MARK_RADIUS + 1);
        AddChange(step.to, step.to, MARK_RADIUS + MARK_WIDTH);
    }
}

void LiftPen(void)
{
    EndStroke(&stroke);
}

void ShowDrawing(void)
{
    RECT all = { 0, 0, canvasSize.cx, canvasSize.cy }, shown;
    if (IntersectRect(&shown, &changed, &all))
        InvalidateRect(canvasControl, &shown, FALSE);
    SetRectEmpty(&changed);
}

void PaintCanvas(const DRAWITEMSTRUCT *item)
{
    RECT area;
    GetClipBox(item->hDC, &area);
    if (drawing != NULL)
        BitBlt(item->hDC, area.left, area.top, area.right - area.left, area.bottom - area.top, drawing, area.left,
               area.top, SRCCOPY);
    else
        FillRect(item->hDC, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

void EndCanvas(void)
{
    if (drawing != NULL && linePen != NULL) {
        SelectObject(drawing, firstPen);
        DeleteObject(linePen);
    }
    if (drawing != NULL && firstBitmap != NULL)
        SelectObject(drawing, firstBitmap);
    if (bitmap != NULL)
        DeleteObject(bitmap);
    if (drawing != NULL)
        DeleteDC(drawing);
    drawing = NULL;
    bitmap = NULL;
    firstBitmap = NULL;
    linePen = NULL;
}
