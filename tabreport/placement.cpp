// Where the pen lands: gathers what the system says and writes it.
#include "placement.h"

#include "findings.h"
#include "mapping.h"

void WritePlacement(FILE *out, AskDriver ask, HMODULE library)
{
    static ScreenLayout layout;
    static DriverFiles files;
    static Placement placement;
    ReadScreens(&layout);
    ReadDriverFiles(library, &files);
    ReadPlacement(ask, &placement);
    WriteScreens(out, &layout);
    WriteDriverFiles(out, &files);
    WriteMapping(out, &placement, &layout);
    WriteFindings(out, &placement, &layout, &files);
}
