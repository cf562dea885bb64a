// The pen test's small texts: its argument and the live values its window
// shows. Pure functions, no platform calls.
#ifndef TABREPORT_PENTEXT_H
#define TABREPORT_PENTEXT_H

#include <stddef.h>
#include <stdint.h>

#include "packet.h"
#include "pendevice.h"

#define PEN_SECONDS_DEFAULT 15
#define PEN_SECONDS_MOST    600

// The test's length from its argument: a decimal number from 1 to
// PEN_SECONDS_MOST, digits only; false for anything else.
bool ParsePenSeconds(const wchar_t *text, uint32_t *seconds);

// "12 s left": whole seconds, rounded up.
void FormatSecondsLeft(uint32_t msLeft, char *text, size_t size);

// `cursor 0 "SimTab Pen"`, or `cursor 57` for one the driver does not describe.
void FormatTool(uint32_t number, const PenCursor *cursor, char *text, size_t size);

// "azimuth 450, altitude 600", or "(not in the packets)".
void FormatTilt(const Packet *packet, bool inPackets, char *text, size_t size);

// How far along the pressure axis a value is, 0 to `scale`; 0 where the
// axis is not known or empty, `scale` beyond its maximum.
uint32_t PressureFill(uint32_t pressure, const PenAxis *axis, uint32_t scale);

#endif
