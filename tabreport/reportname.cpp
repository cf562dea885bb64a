// The name of a saved report.
#include "reportname.h"

#include <stdio.h>

void FormatReportName(const LocalTime *time, unsigned copy, char *name, size_t size)
{
    char number[16] = "";
    if (copy > 1)
        snprintf(number, sizeof number, "-%u", copy);
    snprintf(name, size, "tabreport-%04u%02u%02u-%02u%02u%02u%s.txt", time->year, time->month, time->day,
             time->hour, time->minute, time->second, number);
}
