// The pen test's canvas: a control that shows the pen's strokes where the
// driver puts the pen on the screen. Packets are drawn into a bitmap of the
// canvas's size as they are read, and the control shows the bitmap, so that
// drawing costs no reading and the strokes stay when the window is covered.
#ifndef TABREPORT_PENCANVAS_H
#define TABREPORT_PENCANVAS_H

#include <windows.h>

#include "packet.h"
#include "penstroke.h"
#include "report.h"
#include "wintab32.h"

// Makes the bitmap of `canvas`, an owner-drawn control, whose `note` says
// how the pen is placed; false when the bitmap cannot be made (the canvas
// then stays empty).
bool StartCanvas(HWND canvas, HWND note);

// Places the packets of the context `opened` through the driver's default
// system context onto the screen; without one, or where it moves the
// cursor like a mouse, the context's tablet area is spread over the canvas.
// The note says which.
void MapCanvas(const LOGCONTEXTA *opened, const StrokePen *pen, AskDriver ask);

// The canvas's window moved on the screen.
void PlaceCanvas(void);

// Draws a packet into the bitmap; the pen touches where `tipButton` (its
// cursor's, as ReadTipButton answers it) is held.
void DrawPacket(const Packet *packet, uint32_t tipButton);

// The pen left the context: the next packet starts a new stroke.
void LiftPen(void);

// Has what was drawn since the last call shown on the screen.
void ShowDrawing(void);

// The canvas's WM_DRAWITEM: copies the bitmap.
void PaintCanvas(const DRAWITEMSTRUCT *item);

// Frees the bitmap.
void EndCanvas(void);

#endif
