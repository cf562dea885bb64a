// Where the pen lands: the monitors and the driver's files as the system
// gives them, and the report's sections on them with each default
// context's mapping and the findings.
#ifndef TABREPORT_PLACEMENT_H
#define TABREPORT_PLACEMENT_H

#include <windows.h>
#include <stdio.h>

#include "driverfiles.h"
#include "report.h"
#include "screens.h"

// The monitors, the desktop, the DPI and what tabreport was granted
// (readscreens.cpp).
void ReadScreens(ScreenLayout *layout);

// The file of the loaded driver library and the Wintab32.dll files on this
// program's search path (readfiles.cpp).
void ReadDriverFiles(HMODULE library, DriverFiles *files);

// Writes the sections "screens", "driver file", "Wintab32.dll on the search
// path", the mapping of each default context, and "findings".
void WritePlacement(FILE *out, AskDriver ask, HMODULE library);

#endif
