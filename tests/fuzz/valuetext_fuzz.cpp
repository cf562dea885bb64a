// Feeds the report's value texts every field of every category with
// arbitrary answers of any size: nothing read outside the answer, and the
// text is one line of printable ASCII.
#include "fields.h"
#include "valuetext.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition)
{
    if (!condition)
        abort();
}

struct Table {
    const Field *fields;
    uint32_t count;
};

static const Table tables[] = {
    { interfaceFields, INTERFACE_FIELDS }, { statusFields, STATUS_FIELDS },
    { contextFields, CONTEXT_FIELDS },     { deviceFields, DEVICE_FIELDS },
    { cursorFields, CURSOR_FIELDS },       { extensionFields, EXTENSION_FIELDS },
    { &extensionCursorField, 1 },          { &contextNameField, 1 },
    { &packetMaskField, 1 },
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const Table &table = tables[data[0] % (sizeof tables / sizeof tables[0])];
    const Field *field = &table.fields[data[1] % table.count];
    // The answer in a buffer of its own exact size, so that the sanitizer
    // sees a read past it.
    uint32_t answerSize = (uint32_t)(size - 2);
    unsigned char *answer = (unsigned char *)malloc(answerSize ? answerSize : 1);
    memcpy(answer, data + 2, answerSize);

    char *text = NULL;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    WriteValue(out, field, answer, answerSize);
    fclose(out);
    // Only an empty array writes nothing; the report never shows an empty answer.
    Check(length > 0 || (answerSize == 0 && field->count == 0 && field->kind != VALUE_TEXT
                         && field->kind != VALUE_NAMES));
    for (size_t i = 0; i < length; i++)
        Check(text[i] >= 0x20 && text[i] <= 0x7E);
    if (field->count != 0 && answerSize != FieldSize(field))
        Check(strncmp(text, "(answer of ", 11) == 0);

    uint32_t count = ReportedCount(answer, answerSize);
    Check(count <= MOST_OF_A_KIND && (answerSize == 4 || count == 0));
    free(text);
    free(answer);
    return 0;
}
