// The report of everything a tablet driver answers, category by category.
#include "report.h"

#include <string.h>

#include "fields.h"
#include "valuetext.h"

unsigned char driverAnswer[ANSWER_LIMIT];

uint32_t FetchAnswer(FILE *out, AskDriver ask, uint32_t category, uint32_t index)
{
    uint32_t size = ask(category, index, NULL);
    if (size == 0) {
        if (out != NULL)
            fputs("(no answer)", out);
        return 0;
    }
    if (size > ANSWER_LIMIT) {
        if (out != NULL)
            fprintf(out, "(answer of %u bytes, not read)", size);
        return 0;
    }
    // Zeroed, so that bytes the driver counts but does not write read as 0
    // rather than as an earlier answer.
    memset(driverAnswer, 0, size);
    uint32_t fetched = ask(category, index, driverAnswer);
    if (fetched != size) {
        if (out != NULL)
            fprintf(out, "(answer of %u bytes, but %u when fetched)", size, fetched);
        return 0;
    }
    return size;
}

// Writes the answer as the field's value; answers its size, 0 when it could
// not be read.
static uint32_t WriteAnswer(FILE *out, AskDriver ask, uint32_t category, uint32_t index,
                            const Field *field)
{
    uint32_t size = FetchAnswer(out, ask, category, index);
    if (size != 0)
        WriteValue(out, field, driverAnswer, size);
    return size;
}

void WriteLabel(FILE *out, const char *label)
{
    fprintf(out, "  %-16s ", label);
}

// One line: the label and the answer. Answers the answer's size, 0 when it
// could not be read.
static uint32_t WriteFieldLine(FILE *out, AskDriver ask, const char *label, uint32_t category,
                               uint32_t index, const Field *field)
{
    WriteLabel(out, label);
    uint32_t size = WriteAnswer(out, ask, category, index, field);
    fputc('\n', out);
    return size;
}

// A category of one thing, every field on a line under the heading.
static void WriteSection(FILE *out, AskDriver ask, const char *heading, uint32_t category,
                         const Field *fields, uint32_t fieldCount)
{
    fprintf(out, "\n%s\n", heading);
    for (uint32_t index = 1; index <= fieldCount; index++)
        WriteFieldLine(out, ask, fields[index - 1].name, category, index, &fields[index - 1]);
}

// One of the numbered things: its name (index 1) in the heading, then its
// other fields. Answers whether the name could be read.
static bool WriteNumbered(FILE *out, AskDriver ask, const char *kind, uint32_t number,
                          uint32_t category, const Field *fields, uint32_t fieldCount)
{
    fprintf(out, "\n%s %u ", kind, number);
    uint32_t named = WriteAnswer(out, ask, category, 1, &fields[0]);
    fputc('\n', out);
    for (uint32_t index = 2; index <= fieldCount; index++)
        WriteFieldLine(out, ask, fields[index - 1].name, category, index, &fields[index - 1]);
    return named != 0;
}

// The cursors: as many numbers as the interface counts, and, when some of
// those do not answer, the following numbers that do, until as many cursors
// have answered as were counted. Drivers may leave numbers empty and count
// only the cursors they have: Wine's puts the pen at 1 and the eraser at 2,
// as cursor types are numbered on Wacom tablets, leaves 0 empty, and counts 2.
// Answers how many cursor numbers the report covers, from 0.
static uint32_t WriteCursors(FILE *out, AskDriver ask, uint32_t cursors)
{
    uint32_t answered = 0, covered = cursors;
    for (uint32_t n = 0; n < cursors; n++)
        if (WriteNumbered(out, ask, "cursor", n, WTI_CURSORS + n, cursorFields, CURSOR_FIELDS))
            answered++;
    for (uint32_t n = cursors; n < MOST_OF_A_KIND && answered < cursors; n++)
        if (ask(WTI_CURSORS + n, CSR_NAME, NULL) != 0 &&
            WriteNumbered(out, ask, "cursor", n, WTI_CURSORS + n, cursorFields, CURSOR_FIELDS)) {
            answered++;
            covered = n + 1;
        }
    return covered;
}

// A context, asked for as a whole record: its name in the heading, then its
// other fields, each read from its own bytes of the record. A driver that
// does not answer the whole record, but knows the context's name, is asked
// field by field.
static void WriteContext(FILE *out, AskDriver ask, const char *heading, uint32_t category)
{
    fprintf(out, "\n%s ", heading);
    uint32_t size = FetchAnswer(out, ask, category, 0);
    if (size != CONTEXT_RECORD_SIZE) {
        if (size != 0)
            WriteWrongSize(out, size, CONTEXT_RECORD_SIZE);
        fputc('\n', out);
        if (ask(category, CTX_NAME, NULL) == 0)
            return;
        WriteFieldLine(out, ask, contextNameField.name, category, CTX_NAME, &contextNameField);
        for (uint32_t index = 2; index <= CONTEXT_FIELDS; index++)
            WriteFieldLine(out, ask, contextFields[index - 1].name, category, index, &contextFields[index - 1]);
        return;
    }
    const unsigned char *field = driverAnswer;
    for (uint32_t i = 0; i < CONTEXT_FIELDS; i++) {
        if (i > 0)
            WriteLabel(out, contextFields[i].name);
        WriteValue(out, &contextFields[i], field, FieldSize(&contextFields[i]));
        fputc('\n', out);
        field += FieldSize(&contextFields[i]);
    }
}

void WriteReport(FILE *out, AskDriver ask)
{
    uint32_t devices = 0, cursors = 0, extensions = 0;
    char text[64];

    // The counts of the numbered things are taken as they are written.
    fputs("\ninterface\n", out);
    for (uint32_t index = 1; index <= INTERFACE_FIELDS; index++) {
        const Field *field = &interfaceFields[index - 1];
        uint32_t size = WriteFieldLine(out, ask, field->name, WTI_INTERFACE, index, field);
        if (index == IFC_NDEVICES)
            devices = ReportedCount(driverAnswer, size);
        else if (index == IFC_NCURSORS)
            cursors = ReportedCount(driverAnswer, size);
        else if (index == IFC_NEXTENSIONS)
            extensions = ReportedCount(driverAnswer, size);
    }
    WriteSection(out, ask, "status", WTI_STATUS, statusFields, STATUS_FIELDS);
    WriteContext(out, ask, "default digitizing context", WTI_DEFCONTEXT);
    WriteContext(out, ask, "default system context", WTI_DEFSYSCTX);

    for (uint32_t n = 0; n < devices; n++)
        WriteNumbered(out, ask, "device", n, WTI_DEVICES + n, deviceFields, DEVICE_FIELDS);
    // Extensions keep data for each cursor, by the cursor's number.
    uint32_t cursorNumbers = WriteCursors(out, ask, cursors);
    for (uint32_t n = 0; n < extensions; n++) {
        WriteNumbered(out, ask, "extension", n, WTI_EXTENSIONS + n, extensionFields, EXTENSION_FIELDS);
        for (uint32_t m = 0; m < cursorNumbers; m++) {
            snprintf(text, sizeof text, "%s+%u", extensionCursorField.name, m);
            WriteFieldLine(out, ask, text, WTI_EXTENSIONS + n, EXT_CURSORS + m, &extensionCursorField);
        }
    }
    for (uint32_t n = 0; n < devices; n++) {
        snprintf(text, sizeof text, "device %u default digitizing context", n);
        WriteContext(out, ask, text, WTI_DDCTXS + n);
        snprintf(text, sizeof text, "device %u default system context", n);
        WriteContext(out, ask, text, WTI_DSCTXS + n);
    }
}
