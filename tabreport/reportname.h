// The name of a report that the program saves by itself. Pure code, no
// platform calls.
#ifndef TABREPORT_REPORTNAME_H
#define TABREPORT_REPORTNAME_H

#include <stddef.h>

// Room for any name FormatReportName writes, whatever the numbers.
#define REPORT_NAME_SIZE 64

struct LocalTime {
    unsigned year, month, day, hour, minute, second;
};

// "tabreport-20250214-093005.txt" for that local time; a later copy of the
// same second (copy 2 on) gets its number: "tabreport-20250214-093005-2.txt".
void FormatReportName(const LocalTime *time, unsigned copy, char *name, size_t size);

#endif
