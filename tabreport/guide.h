// The report of someone who started the program by a double-click: its
// console is its own and closes as soon as the program ends.
#ifndef TABREPORT_GUIDE_H
#define TABREPORT_GUIDE_H

#include <stdint.h>
#include <stdio.h>

// Writes the report, and the pen test when penSeconds is not 0, to `out`;
// answers the exit status.
typedef int (*ReportWriter)(FILE *out, uint32_t penSeconds);

// Whether the console is the program's own (it alone is attached to it)
// and standard output is that console, as when it was double-clicked.
bool HasOwnConsole(void);

// Says on the console what it does, writes the report with a pen test of
// penSeconds into a new file on the Desktop (else in Documents, else in the
// temporary folder; where none takes it whole, on the console), says where
// and waits for Enter. The pen test runs once, whatever is written again. Answers the exit status: EXIT_NOT_WRITTEN when no file
// holds the report.
int GuideUser(uint32_t penSeconds, ReportWriter writeReport);

#endif
