// The scenario file, read once at load, and the table of WTInfoA answers
// that it changes.
#include "simtab.h"

Step *steps;
UINT stepCount;
UINT queueLength = 128;
UINT queueSizeMax = MAX_QUEUE_SIZE;
BOOL openFails, closeFails, packetFails, loadFails, enableFails;
BOOL packetAlwaysTrue;
PacketsGetAnswer packetsGetAnswer = ANSWER_COPIED;
LONG packetsGetValue;

static InfoAnswer answers[MAX_ANSWERS];
static UINT answerCount;
static char scenarioFolder[MAX_PATH];  // with its final separator

InfoAnswer *FindAnswer(UINT category, UINT index)
{
    for (UINT i = 0; i < answerCount; i++)
        if (answers[i].category == category && answers[i].index == index)
            return &answers[i];
    return NULL;
}

// The answer for category and index, a new one that answers 0 if there is
// none yet; NULL when the table is full.
static InfoAnswer *AnswerFor(UINT category, UINT index)
{
    InfoAnswer *answer = FindAnswer(category, index);
    if (answer != NULL || answerCount == MAX_ANSWERS)
        return answer;
    answer = &answers[answerCount++];
    answer->category = category;
    answer->index = index;
    return answer;
}

// The size of the largest answer that holds a whole category (index 0).
UINT LargestCategory(void)
{
    UINT largest = 0;
    for (UINT i = 0; i < answerCount; i++)
        if (answers[i].index == 0 && answers[i].category != 0 && answers[i].size > largest)
            largest = answers[i].size;
    return largest;
}

void SetAnswer(UINT category, UINT index, const void *data, UINT size)
{
    InfoAnswer *answer = AnswerFor(category, index);
    answer->data = (const BYTE *)data;
    answer->size = size;
}

BYTE *NewData(UINT size)
{
    return (BYTE *)HeapAlloc(driverHeap, HEAP_ZERO_MEMORY, size > 0 ? size : 1);
}

static BOOL IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

static const char *SkipBlanks(const char *text)
{
    while (IsBlank(*text))
        text++;
    return text;
}

static BOOL AtEnd(const char *text)
{
    return *SkipBlanks(text) == '\0';
}

// The next blank-separated word; false when the line has none or it is longer
// than the buffer.
static BOOL ReadWord(const char **text, char *word, UINT size)
{
    const char *start = SkipBlanks(*text);
    UINT length = 0;
    while (start[length] != '\0' && !IsBlank(start[length]))
        length++;
    if (length == 0 || length >= size)
        return FALSE;
    memcpy(word, start, length);
    word[length] = '\0';
    *text = start + length;
    return TRUE;
}

static BOOL IsWord(const char **text, const char *expected)
{
    char word[64];
    const char *after = *text;
    if (!ReadWord(&after, word, sizeof word) || strcmp(word, expected) != 0)
        return FALSE;
    *text = after;
    return TRUE;
}

static int DigitValue(char c, UINT base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < (int)base ? value : -1;
}

// Digits in the base up to the end of the word, at most 32 bits.
static BOOL ReadDigits(const char **text, UINT base, DWORD *value)
{
    const char *cursor = *text;
    ULONGLONG number = 0;
    for (; *cursor != '\0' && !IsBlank(*cursor); cursor++) {
        int digit = DigitValue(*cursor, base);
        if (digit < 0)
            return FALSE;
        number = number * base + digit;
        if (number > 0xFFFFFFFFu)
            return FALSE;
    }
    if (cursor == *text)
        return FALSE;
    *value = (DWORD)number;
    *text = cursor;
    return TRUE;
}

// A decimal or 0x hex number, maybe negative, as 32 bits.
static BOOL ReadNumber(const char **text, LONG *value)
{
    const char *cursor = SkipBlanks(*text);
    BOOL negative = *cursor == '-';
    DWORD number;
    if (negative)
        cursor++;
    BOOL hex = cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X');
    if (hex)
        cursor += 2;
    if (!ReadDigits(&cursor, hex ? 16 : 10, &number))
        return FALSE;
    *value = (LONG)(negative ? 0u - number : number);
    *text = cursor;
    return TRUE;
}

static BOOL ReadNumbers(const char **text, LONG *values, int count)
{
    for (int i = 0; i < count; i++)
        if (!ReadNumber(text, &values[i]))
            return FALSE;
    return TRUE;
}

// The rest of the line after the one blank that separates it from the word
// before, so that a text may begin with blanks of its own.
static const char *RestOfLine(const char *text)
{
    return IsBlank(*text) ? text + 1 : text;
}

// `info C I KIND ...`: text and fill answers end with a NUL, the others are
// exactly their bytes.
static BOOL ParseInfo(const char *text)
{
    LONG key[2];
    LONG v[4];
    char kind[16];
    if (!ReadNumbers(&text, key, 2) || !ReadWord(&text, kind, sizeof kind))
        return FALSE;
    InfoAnswer *answer = AnswerFor((UINT)key[0], (UINT)key[1]);
    if (answer == NULL)
        return FALSE;

    if (strcmp(kind, "text") == 0) {
        const char *rest = RestOfLine(text);
        answer->data = (const BYTE *)rest;
        answer->size = strlen(rest) + 1;
        return TRUE;
    }
    if (strcmp(kind, "fill") == 0) {
        if (!ReadNumbers(&text, v, 2) || !AtEnd(text) || v[0] < 0 || v[0] > 255 || v[1] < 0)
            return FALSE;
        BYTE *data = NewData(v[1] + 1);
        if (data == NULL)
            return FALSE;
        memset(data, v[0], v[1]);
        answer->data = data;
        answer->size = v[1] + 1;
        return TRUE;
    }
    if (strcmp(kind, "bytes") == 0) {
        // At most one byte per two characters of the line.
        BYTE *data = NewData(strlen(text) / 2 + 1);
        UINT size = 0;
        DWORD byte;
        if (data == NULL)
            return FALSE;
        for (text = SkipBlanks(text); *text != '\0'; text = SkipBlanks(text)) {
            const char *start = text;
            if (!ReadDigits(&text, 16, &byte) || text - start > 2)
                return FALSE;
            data[size++] = (BYTE)byte;
        }
        answer->data = data;
        answer->size = size;
        return TRUE;
    }
    if (strcmp(kind, "word") == 0 || strcmp(kind, "dword") == 0) {
        UINT size = kind[0] == 'w' ? 2 : 4;
        BYTE *data = NewData(size);
        if (data == NULL || !ReadNumber(&text, &v[0]) || !AtEnd(text))
            return FALSE;
        memcpy(data, &v[0], size); // little-endian: the low bytes first
        answer->data = data;
        answer->size = size;
        return TRUE;
    }
    if (strcmp(kind, "axis") == 0) {
        AXIS *axis = (AXIS *)NewData(sizeof(AXIS));
        if (axis == NULL || !ReadNumbers(&text, v, 4) || !AtEnd(text))
            return FALSE;
        axis->axMin = v[0];
        axis->axMax = v[1];
        axis->axUnits = (UINT)v[2];
        axis->axResolution = (FIX32)v[3] << 16;
        answer->data = (const BYTE *)axis;
        answer->size = sizeof(AXIS);
        return TRUE;
    }
    if (strcmp(kind, "none") == 0 && AtEnd(text)) {
        answer->data = NULL;
        answer->size = 0;
        return TRUE;
    }
    return FALSE;
}

// `result`, `nowrite` and `sizequery`: C I and for two of them N.
static BOOL ParseAnswerChange(const char *text, const char *directive)
{
    LONG v[3];
    int count = strcmp(directive, "nowrite") == 0 ? 2 : 3;
    if (!ReadNumbers(&text, v, count) || !AtEnd(text))
        return FALSE;
    InfoAnswer *answer = AnswerFor((UINT)v[0], (UINT)v[1]);
    if (answer == NULL)
        return FALSE;
    if (strcmp(directive, "result") == 0) {
        answer->fixedResult = TRUE;
        answer->result = (UINT)v[2];
    } else if (strcmp(directive, "sizequery") == 0) {
        answer->fixedSizeQuery = TRUE;
        answer->sizeQuery = (UINT)v[2];
    } else {
        answer->noWrite = TRUE;
    }
    return TRUE;
}

// `context none`, `context lcName TEXT` (up to 40 chars; exactly 40 leave no
// NUL) or `context FIELD VALUE`: the default digitizing context and device
// 0's.
static BOOL ParseContext(const char *text)
{
    LOGCONTEXTA *contexts[] = { &defaultContext, &deviceContext };
    char name[32];
    LONG value;
    if (IsWord(&text, "none") && AtEnd(text)) {
        SetAnswer(WTI_DEFCONTEXT, 0, NULL, 0);
        return TRUE;
    }
    if (!ReadWord(&text, name, sizeof name))
        return FALSE;
    if (strcmp(name, "lcName") == 0) {
        const char *rest = RestOfLine(text);
        size_t length = strlen(rest);
        for (UINT c = 0; c < ARRAYSIZE(contexts); c++) {
            ZeroMemory(contexts[c]->lcName, LCNAMELEN);
            memcpy(contexts[c]->lcName, rest, length < LCNAMELEN ? length : LCNAMELEN);
        }
        return TRUE;
    }
    if (!ReadNumber(&text, &value) || !AtEnd(text))
        return FALSE;
    for (UINT i = 0; i < contextFieldCount; i++) {
        if (strcmp(name, contextFields[i].name) == 0) {
            for (UINT c = 0; c < ARRAYSIZE(contexts); c++)
                memcpy((BYTE *)contexts[c] + contextFields[i].offset, &value, sizeof value);
            return TRUE;
        }
    }
    return FALSE;
}

// `mapping C tablet X Y W H` (lcInOrgX, Y, lcInExtX, Y) or `mapping C screen
// X Y W H` (lcSysOrgX, Y, lcSysExtX, Y) of the default context of category C.
static BOOL ParseMapping(const char *text)
{
    LONG category, v[4];
    if (!ReadNumber(&text, &category))
        return FALSE;
    BOOL tablet = IsWord(&text, "tablet");
    if (!tablet && !IsWord(&text, "screen"))
        return FALSE;
    if (!ReadNumbers(&text, v, 4) || !AtEnd(text))
        return FALSE;
    LOGCONTEXTA *context = MappedContext((UINT)category);
    if (context == NULL)
        return FALSE;
    if (tablet) {
        context->lcInOrgX = v[0];
        context->lcInOrgY = v[1];
        context->lcInExtX = v[2];
        context->lcInExtY = v[3];
    } else {
        context->lcSysOrgX = v[0];
        context->lcSysOrgY = v[1];
        context->lcSysExtX = v[2];
        context->lcSysExtY = v[3];
    }
    return TRUE;
}

static Step *NewStep(StepKind kind)
{
    Step *grown = steps == NULL
        ? (Step *)HeapAlloc(driverHeap, HEAP_ZERO_MEMORY, sizeof(Step))
        : (Step *)HeapReAlloc(driverHeap, HEAP_ZERO_MEMORY, steps, (stepCount + 1) * sizeof(Step));
    if (grown == NULL)
        return NULL;
    steps = grown;
    Step *step = &steps[stepCount++];
    step->kind = kind;
    return step;
}

// A step with these values (size bytes of them); the rest are 0.
static BOOL AddStep(StepKind kind, const LONG *values, size_t size)
{
    Step *step = NewStep(kind);
    if (step == NULL)
        return FALSE;
    memcpy(step->value, values, size);
    return TRUE;
}

// A pen script step with `count` numbers and up to `optional` more, which
// are 0 when left out. `flood` and `rate` may instead add the pen's move per
// packet (1 0 when left out) and a pressure step, and their count may be
// `forever`. For `rate` the second number (packets per second) must be
// positive, and counts and pauses may not be negative.
static BOOL ParseNumberStep(const char *text, StepKind kind, int count, int optional)
{
    LONG v[5] = {};
    BOOL repeated = kind == STEP_FLOOD || kind == STEP_RATE;
    int first = 0;
    if (repeated && IsWord(&text, "forever")) {
        v[0] = ENDLESS;
        first = 1;
    }
    if (!ReadNumbers(&text, v + first, count - first))
        return FALSE;
    if (repeated) {
        v[count] = 1;
        if (!AtEnd(text) && !ReadNumbers(&text, &v[count], 2))
            return FALSE;
        if (!AtEnd(text) && !ReadNumber(&text, &v[count + 2]))
            return FALSE;
    }
    for (int i = count; i < count + optional && !AtEnd(text); i++)
        if (!ReadNumber(&text, &v[i]))
            return FALSE;
    if (!AtEnd(text))
        return FALSE;
    if (first == 0 && (kind == STEP_WAIT || repeated) && v[0] < 0)
        return FALSE;
    if (kind == STEP_RATE && v[1] <= 0)
        return FALSE;
    return AddStep(kind, v, sizeof v);
}

// `cursor N [invert]`: the tool in use from now on; `invert` marks the
// inverted end of the pen (the eraser).
static BOOL ParseCursor(const char *text)
{
    LONG number;
    if (!ReadNumber(&text, &number))
        return FALSE;
    BOOL inverted = IsWord(&text, "invert");
    if (!AtEnd(text))
        return FALSE;
    LONG v[2] = { number, inverted };
    return AddStep(STEP_CURSOR, v, sizeof v);
}

// `proximity in|out [context]`: the pen enters or leaves the context, and
// the tablet's sensing range too unless `context` says it stays in range.
static BOOL ParseProximity(const char *text)
{
    BOOL entering = IsWord(&text, "in");
    if (!entering && !IsWord(&text, "out"))
        return FALSE;
    BOOL range = !IsWord(&text, "context");
    if (!AtEnd(text))
        return FALSE;
    LONG v[2] = { entering, range };
    return AddStep(STEP_PROXIMITY, v, sizeof v);
}

// `packetsget answer N` or `packetsget over N`.
static BOOL ParsePacketsGet(const char *text)
{
    PacketsGetAnswer answer;
    if (IsWord(&text, "answer"))
        answer = ANSWER_FIXED;
    else if (IsWord(&text, "over"))
        answer = ANSWER_OVER;
    else
        return FALSE;
    if (!ReadNumber(&text, &packetsGetValue) || !AtEnd(text))
        return FALSE;
    packetsGetAnswer = answer;
    return TRUE;
}

// `post SERIAL CTX`, CTX being `open`, `other` or a number.
static BOOL ParsePost(const char *text)
{
    LONG v[2];
    StepKind kind = STEP_POST;
    if (!ReadNumber(&text, &v[0]))
        return FALSE;
    if (IsWord(&text, "open"))
        kind = STEP_POST_OPEN;
    else if (IsWord(&text, "other"))
        kind = STEP_POST_OTHER;
    else if (!ReadNumber(&text, &v[1]))
        return FALSE;
    if (!AtEnd(text))
        return FALSE;
    return AddStep(kind, v, sizeof v);
}

// A relative path is taken from the scenario file's folder, whatever the
// program's current folder is.
static const char *ScenarioPath(const char *path)
{
    BOOL absolute = path[0] == '\\' || path[0] == '/' || path[1] == ':';
    if (absolute)
        return path;
    char *full = (char *)NewData(strlen(scenarioFolder) + strlen(path) + 1);
    if (full != NULL) {
        strcpy(full, scenarioFolder);
        strcat(full, path);
    }
    return full;
}

static BOOL ParseLine(const char *line)
{
    const char *text = line;
    char word[16];
    if (AtEnd(text) || *SkipBlanks(text) == '#')
        return TRUE;
    if (!ReadWord(&text, word, sizeof word))
        return FALSE;

    if (strcmp(word, "info") == 0)
        return ParseInfo(text);
    if (strcmp(word, "result") == 0 || strcmp(word, "nowrite") == 0
            || strcmp(word, "sizequery") == 0)
        return ParseAnswerChange(text, word);
    if (strcmp(word, "context") == 0)
        return ParseContext(text);
    if (strcmp(word, "mapping") == 0)
        return ParseMapping(text);
    if (strcmp(word, "packet") == 0 && IsWord(&text, "true") && AtEnd(text)) {
        packetAlwaysTrue = TRUE;
        return TRUE;
    }
    BOOL *failure = NULL;
    if (strcmp(word, "open") == 0)
        failure = &openFails;
    else if (strcmp(word, "close") == 0)
        failure = &closeFails;
    else if (strcmp(word, "packet") == 0)
        failure = &packetFails;
    else if (strcmp(word, "load") == 0)
        failure = &loadFails;
    else if (strcmp(word, "enable") == 0)
        failure = &enableFails;
    if (failure != NULL) {
        if (!IsWord(&text, "fail") || !AtEnd(text))
            return FALSE;
        *failure = TRUE;
        return TRUE;
    }
    if (strcmp(word, "queue") == 0) {
        LONG length;
        if (!ReadNumber(&text, &length) || !AtEnd(text) || length < 0)
            return FALSE;
        queueLength = (UINT)length;
        return TRUE;
    }
    if (strcmp(word, "queuesize") == 0) {
        LONG most;
        if (!IsWord(&text, "max") || !ReadNumber(&text, &most) || !AtEnd(text)
                || most < 0 || most > MAX_QUEUE_SIZE)
            return FALSE;
        queueSizeMax = (UINT)most;
        return TRUE;
    }
    if (strcmp(word, "packetsget") == 0)
        return ParsePacketsGet(text);
    if (strcmp(word, "log") == 0) {
        if (!IsWord(&text, "off") || !AtEnd(text))
            return FALSE;
        logCalls = FALSE;
        return TRUE;
    }

    if (strcmp(word, "pen") == 0)
        return ParseNumberStep(text, STEP_PEN, 2, 0);
    if (strcmp(word, "buttons") == 0)
        return ParseNumberStep(text, STEP_BUTTONS, 1, 0);
    if (strcmp(word, "report") == 0)
        return ParseNumberStep(text, STEP_REPORT, 3, 0);
    if (strcmp(word, "pressure") == 0)
        return ParseNumberStep(text, STEP_PRESSURE, 1, 1);
    if (strcmp(word, "tilt") == 0)
        return ParseNumberStep(text, STEP_TILT, 2, 1);
    if (strcmp(word, "cursor") == 0)
        return ParseCursor(text);
    if (strcmp(word, "proximity") == 0)
        return ParseProximity(text);
    if (strcmp(word, "serial") == 0)
        return ParseNumberStep(text, STEP_SERIAL, 1, 0);
    if (strcmp(word, "wait") == 0)
        return ParseNumberStep(text, STEP_WAIT, 1, 0);
    if (strcmp(word, "flood") == 0)
        return ParseNumberStep(text, STEP_FLOOD, 1, 0);
    if (strcmp(word, "rate") == 0)
        return ParseNumberStep(text, STEP_RATE, 2, 0);
    if (strcmp(word, "other") == 0)
        return ParseNumberStep(text, STEP_OTHER, 3, 0);
    if (strcmp(word, "post") == 0)
        return ParsePost(text);
    if (strcmp(word, "waitfile") == 0) {
        text = SkipBlanks(text);
        Step *step = *text != '\0' ? NewStep(STEP_WAITFILE) : NULL;
        if (step == NULL)
            return FALSE;
        step->path = ScenarioPath(text);
        return step->path != NULL;
    }
    if (strcmp(word, "done") == 0 && AtEnd(text))
        return NewStep(STEP_DONE) != NULL;
    return FALSE;
}

// Reads the scenario file into the driver heap and parses it line by line.
// The buffer stays: text answers and waitfile paths point into it. A line
// that cannot be parsed is logged and left out.
void LoadScenario(const char *path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD size = file != INVALID_HANDLE_VALUE ? GetFileSize(file, NULL) : INVALID_FILE_SIZE;
    char *text = size != INVALID_FILE_SIZE ? (char *)NewData(size + 1) : NULL;
    DWORD read = 0;
    BOOL readOk = text != NULL && ReadFile(file, text, size, &read, NULL) && read == size;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!readOk) {
        LogScenarioError(0, path);
        return;
    }

    strcpy(scenarioFolder, path);
    char *separator = strrchr(scenarioFolder, '\\');
    if (separator == NULL)
        separator = strrchr(scenarioFolder, '/');
    *(separator != NULL ? separator + 1 : scenarioFolder) = '\0';

    UINT lineNumber = 1;
    for (char *line = text; line < text + size; lineNumber++) {
        char *end = line + strcspn(line, "\n");
        char *next = end + 1;
        *end = '\0';
        if (end > line && end[-1] == '\r')
            end[-1] = '\0';
        if (!ParseLine(line))
            LogScenarioError(lineNumber, line);
        line = next;
    }
}
