// The findings on where the pen lands, in plain words: shapes that differ,
// screen areas that miss monitors or reach past them, default contexts that
// disagree, scaled screens, axes whose units cannot be right, and copies of
// the driver's file. Pure code.
#ifndef TABREPORT_FINDINGS_H
#define TABREPORT_FINDINGS_H

#include <stdio.h>

#include "driverfiles.h"
#include "mapping.h"
#include "screens.h"

// A circle's width over its height (or the other way round) from this many
// hundredths on is a finding.
#define STRETCH_HUNDREDTHS 102

// Writes the "findings" section; "none" when there is nothing to say.
void WriteFindings(FILE *out, const Placement *placement, const ScreenLayout *layout, const DriverFiles *files);

#endif
