// The report of everything a tablet driver answers. Pure code: the driver is
// reached through a function with the arguments and result of its WTInfoA,
// so that any driver, a hostile one too, can be stood in for natively.
#ifndef TABREPORT_REPORT_H
#define TABREPORT_REPORT_H

#include <stdint.h>
#include <stdio.h>

// Answers the number of bytes of the answer to category and index, written
// to output; with a null output, the number it would write.
typedef uint32_t (*AskDriver)(uint32_t category, uint32_t index, void *output);

// The most bytes an answer may have to be read; every answer is asked for
// its size first, and a larger one is reported as not read.
#define ANSWER_LIMIT 4096

// The driver writes each answer here. It is given no size, so each answer is
// asked for its size first and fetched only when it fits.
extern unsigned char driverAnswer[ANSWER_LIMIT];

// Fetches the answer to category and index into driverAnswer and answers its
// size; 0 when there is no answer that can be read, after writing why to
// `out` (nothing when `out` is null).
uint32_t FetchAnswer(FILE *out, AskDriver ask, uint32_t category, uint32_t index);

// The label of a field line, "  label            ", as every section of the
// report writes it.
void WriteLabel(FILE *out, const char *label);

// Writes every category and index the driver answers: the interface, the
// status, the default contexts, each device, cursor and extension, and each
// device's default contexts, as many as the interface says, at most 100 of a
// kind (cursors numbered past the count, too, when some counted numbers are
// empty). A section begins with an empty line.
void WriteReport(FILE *out, AskDriver ask);

#endif
