// The pen test's record and its summary: totals, runs of packets in
// proximity, each tool's reach, and findings in plain words.
#include "pensummary.h"

#include <string.h>

#include "fields.h"
#include "pentext.h"

// More packet messages than this still waiting at the end is a flood.
#define FLOOD_MESSAGES 1000
// A rate is compared with the device's claim over at least this many intervals.
#define RATE_INTERVALS 10

void StartRecord(PenRecord *record, const PacketLayout *layout)
{
    memset(record, 0, sizeof *record);
    record->layout = *layout;
}

static void Reached(Reach *reach, int64_t value)
{
    if (!reach->seen || value < reach->min)
        reach->min = value;
    if (!reach->seen || value > reach->max)
        reach->max = value;
    reach->seen = true;
}

// Adds one to a count, which stops at its largest value rather than wrap
// (a driver may send more than four billion packets in ten minutes).
static void Count(uint32_t *count)
{
    if (*count != UINT32_MAX)
        (*count)++;
}

static void AddValue(ValueSet *set, uint32_t value)
{
    if (value >= VALUES_COUNTED) {
        set->beyond = true;
        return;
    }
    uint32_t bit = 1u << (value % 32);
    if ((set->bits[value / 32] & bit) == 0) {
        set->bits[value / 32] |= bit;
        set->distinct++;
    }
}

// The tool of the cursor, a new one while there is room; NULL beyond.
static ToolRecord *ToolOf(PenRecord *record, uint32_t cursor)
{
    for (uint32_t i = 0; i < record->toolCount; i++)
        if (record->tools[i].cursor == cursor)
            return &record->tools[i];
    if (record->toolCount == MOST_TOOLS)
        return NULL;
    ToolRecord *tool = &record->tools[record->toolCount++];
    tool->cursor = cursor;
    return tool;
}

static void CountSerial(PenRecord *record, uint32_t serial)
{
    if (!record->serialSeen) {
        record->firstSerial = serial;
    } else {
        // Serial numbers count up and wrap at 32 bits: a step of half the
        // range or more is one back.
        uint32_t step = serial - record->lastSerial;
        if (step == 0)
            Count(&record->serialsRepeated);
        else if (step < 0x80000000u)
            record->lostBySerial += step - 1;
        else
            Count(&record->serialsBack);
    }
    record->serialSeen = true;
    record->lastSerial = serial;
}

// Packets in proximity come in runs, each of one cursor, from its first
// packet to leaving the context; the intervals within runs give the rate.
// A run ends at a packet with TPS_PROXIMITY, or, from a driver that marks
// no packet so, at the leave message: messages are read after packets
// the driver may have queued after them, so its packets tell better.
static void CountTime(PenRecord *record, ToolRecord *tool, const Packet *packet)
{
    bool out = (packet->status & TPS_PROXIMITY) != 0;
    if (record->inProximity && packet->cursor == record->spellCursor) {
        uint32_t interval = packet->time - record->lastTime;
        if (interval >= 0x80000000u) {
            Count(&record->timesBack);
        } else {
            Count(&record->intervals);
            record->proximityMs += interval;
            Count(&record->intervalCounts[interval < INTERVALS_KEPT ? interval : INTERVALS_KEPT]);
            if (interval > record->longestPause)
                record->longestPause = interval;
        }
    } else if (!out) {
        record->inProximity = true;
        record->spellCursor = packet->cursor;
        if (tool != NULL)
            Count(&tool->entries);
    }
    record->lastTime = packet->time;
    if (out) {
        record->inProximity = false;
        record->statusMarksLeaving = true;
    }
}

void RecordPacket(PenRecord *record, const Packet *packet)
{
    uint32_t fields = record->layout.mask;
    Count(&record->packets);
    if (fields & PK_SERIAL_NUMBER)
        CountSerial(record, packet->serial);
    if (packet->status & TPS_QUEUE_ERR)
        Count(&record->queueErrors);

    ToolRecord *tool = ToolOf(record, packet->cursor);
    if (fields & PK_TIME)
        CountTime(record, tool, packet);
    if (tool == NULL) {
        Count(&record->untrackedPackets);
        return;
    }
    Count(&tool->packets);
    if (fields & PK_X)
        Reached(&tool->x, packet->x);
    if (fields & PK_Y)
        Reached(&tool->y, packet->y);
    if (fields & PK_NORMAL_PRESSURE) {
        Reached(&tool->pressure, packet->normalPressure);
        AddValue(&tool->pressureValues, packet->normalPressure);
    }
    if (fields & PK_TANGENT_PRESSURE) {
        Reached(&tool->tangent, packet->tangentPressure);
        AddValue(&tool->tangentValues, packet->tangentPressure);
    }
    if (fields & PK_ORIENTATION) {
        Reached(&tool->azimuth, packet->azimuth);
        Reached(&tool->altitude, packet->altitude);
    }
    tool->buttonsPressed |= packet->buttons;
    if (packet->status & TPS_INVERT)
        tool->inverted = true;
}

void RecordMessageSerial(PenRecord *record, uint32_t serial)
{
    if (!record->messageSerialSeen) {
        record->messageSerialSeen = true;
        record->firstMessageSerial = serial;
    }
    record->lastMessageSerial = serial;
}

// The packets lost: the gaps between the serial numbers read, and the
// packets announced by messages before the first one read and after the
// last one read; with none read, every packet announced. A proximity
// message may have the program read packets before any message announced
// one, so the first announced is only compared at the end.
static uint64_t LostBySerial(const PenRecord *record)
{
    uint64_t lost = record->lostBySerial;
    if (record->serialSeen && record->messageSerialSeen) {
        uint32_t before = record->firstSerial - record->firstMessageSerial;
        if (before < 0x80000000u)
            lost += before;
        uint32_t after = record->lastMessageSerial - record->lastSerial;
        if (after < 0x80000000u)
            lost += after;
    } else if (record->messageSerialSeen) {
        uint32_t step = record->lastMessageSerial - record->firstMessageSerial;
        if (step < 0x80000000u)
            lost += (uint64_t)step + 1;
    }
    return lost;
}

void RecordPacketMessage(PenRecord *record, bool found)
{
    Count(&record->packetMessages);
    if (!record->batched && !found)
        Count(&record->unreadMessages);
}

void RecordProximity(PenRecord *record, bool entering)
{
    if (entering) {
        Count(&record->entered);
    } else {
        Count(&record->left);
        if (!record->statusMarksLeaving)
            record->inProximity = false;
    }
}

void RecordCursorChange(PenRecord *record)
{
    Count(&record->cursorChanges);
}

uint32_t RecordPacketsGet(PenRecord *record, const unsigned char *bytes, uint32_t asked, int64_t answered)
{
    if (answered < 0) {
        if (record->negativeAnswers == 0 || answered < record->mostNegative)
            record->mostNegative = answered;
        Count(&record->negativeAnswers);
        return 0;
    }
    uint32_t claimed = answered > (int64_t)asked ? asked : (uint32_t)answered;
    uint32_t written = CountWritten(&record->layout, bytes, claimed);
    record->untrusted += (uint64_t)answered - written;
    if (answered > (int64_t)asked) {
        if (answered > record->mostAnswered)
            record->mostAnswered = answered;
        Count(&record->overAnswers);
        record->overAnswersRead += written;
    } else if (written < claimed) {
        Count(&record->shortAnswers);
    }
    return written;
}

static const char *Plural(uint64_t count)
{
    return count == 1 ? "" : "s";
}

// The lower median of the intervals; INTERVALS_KEPT for one that long or longer.
static uint32_t MedianInterval(const PenRecord *record)
{
    uint64_t wanted = ((uint64_t)record->intervals + 1) / 2, counted = 0;
    for (uint32_t ms = 0; ms < INTERVALS_KEPT; ms++) {
        counted += record->intervalCounts[ms];
        if (counted >= wanted)
            return ms;
    }
    return INTERVALS_KEPT;
}

// Packets per second in proximity, in tenths.
static uint64_t RateTenths(const PenRecord *record)
{
    return (uint64_t)record->intervals * 10000 / record->proximityMs;
}

static void WriteRecording(FILE *out, const PenRecord *record)
{
    fputs("\npen test\n", out);
    WriteLabel(out, "recorded");
    fprintf(out, "%u.%u s, %s\n", record->recordedMs / 1000, record->recordedMs % 1000 / 100,
            record->endedEarly ? "ended early" : "its full time");

    unsigned char mask[4] = { (unsigned char)record->layout.mask, (unsigned char)(record->layout.mask >> 8),
                              (unsigned char)(record->layout.mask >> 16), (unsigned char)(record->layout.mask >> 24) };
    WriteLabel(out, "packet fields");
    WriteValue(out, &packetMaskField, mask, 4);
    fputc('\n', out);

    WriteLabel(out, "read with");
    if (record->batched)
        fprintf(out, "WTPacketsGet, up to %u packets a call\n", record->batch);
    else
        fputs("WTPacket, one packet per message (the driver has no WTPacketsGet)\n", out);

    WriteLabel(out, "queue");
    if (record->queue == QUEUE_SET && record->queueSize == record->queueAsked)
        fprintf(out, "%u packets\n", record->queueSize);
    else if (record->queue == QUEUE_SET)
        fprintf(out, "%u packets (larger sizes refused)\n", record->queueSize);
    else if (record->queue == QUEUE_REFUSED)
        fprintf(out, "none: every size from %u down to 1 refused\n", record->queueAsked);
    else if (record->queueSize != 0)
        fprintf(out, "the driver's own, %u packets (it has no WTQueueSizeSet)\n", record->queueSize);
    else
        fputs("the driver's own, of a size it does not tell (it has no WTQueueSizeSet)\n", out);

    WriteLabel(out, "packet messages");
    if (record->unreadMessages == 0)
        fprintf(out, "%u\n", record->packetMessages);
    else
        fprintf(out, "%u, %u of them with their packet no longer queued\n", record->packetMessages,
                record->unreadMessages);
    WriteLabel(out, "packets read");
    if (record->untrusted == 0)
        fprintf(out, "%u\n", record->packets);
    else
        fprintf(out, "%u (%llu more answered, not trusted)\n", record->packets,
                (unsigned long long)record->untrusted);
    uint64_t lost = LostBySerial(record);
    WriteLabel(out, "packets lost");
    if (lost == 0 && record->queueErrors == 0)
        fputs("0\n", out);
    else if (record->queueErrors == 0)
        fprintf(out, "%llu (gaps in serial numbers)\n", (unsigned long long)lost);
    else
        fprintf(out, "%llu (gaps in serial numbers), and %u packet%s with TPS_QUEUE_ERR\n",
                (unsigned long long)lost, record->queueErrors, Plural(record->queueErrors));
    WriteLabel(out, "proximity");
    fprintf(out, "%u in, %u out (messages)\n", record->entered, record->left);
    WriteLabel(out, "cursor changes");
    fprintf(out, "%u (messages)\n", record->cursorChanges);

    WriteLabel(out, "rate");
    if (record->intervals == 0) {
        fputs("none: fewer than 2 packets in proximity\n", out);
    } else if (record->proximityMs == 0) {
        fprintf(out, "none: %u packets within one millisecond\n", record->intervals + 1);
    } else {
        uint64_t tenths = RateTenths(record);
        fprintf(out, "%llu.%llu packets per second over %llu ms in proximity\n", (unsigned long long)(tenths / 10),
                (unsigned long long)(tenths % 10), (unsigned long long)record->proximityMs);
    }
    WriteLabel(out, "median interval");
    if (record->intervals == 0)
        fputs("none\n", out);
    else if (MedianInterval(record) == INTERVALS_KEPT)
        fprintf(out, "%u ms or more\n", INTERVALS_KEPT);
    else
        fprintf(out, "%u ms\n", MedianInterval(record));
    WriteLabel(out, "longest pause");
    if (record->intervals == 0)
        fputs("none\n", out);
    else
        fprintf(out, "%u ms\n", record->longestPause);
}

static void WriteValues(FILE *out, const ValueSet *values)
{
    fprintf(out, ", %u value%s", values->distinct, Plural(values->distinct));
    if (values->beyond)
        fprintf(out, " (values above %u not counted)", VALUES_COUNTED - 1);
}

// "120..14000 of 0..15200", and how many values it took when they are counted.
static void WriteReach(FILE *out, const char *label, const Reach *reach, bool inPackets, const PenAxis *axis,
                       const ValueSet *values)
{
    WriteLabel(out, label);
    if (!inPackets) {
        fputs("(not in the packets)\n", out);
        return;
    }
    fprintf(out, "%lld..%lld", (long long)reach->min, (long long)reach->max);
    if (axis->known)
        fprintf(out, " of %d..%d", axis->min, axis->max);
    else
        fputs(" (the device tells no range)", out);
    if (values != NULL)
        WriteValues(out, values);
    fputc('\n', out);
}

// `cursor 0 "SimTab Pen"`, or `cursor 57` for one the driver does not describe.
static void WriteToolName(FILE *out, const ToolRecord *tool, const PenCursor *cursor)
{
    char name[NAME_CHARS + 32];
    FormatTool(tool->cursor, cursor, name, sizeof name);
    fputs(name, out);
}

static void WriteTool(FILE *out, const PenRecord *record, const ToolRecord *tool, const PenDevice *device,
                      const PenCursor *cursor)
{
    static char buttons[MOST_BUTTONS * (NAME_CHARS + 8)];
    uint32_t fields = record->layout.mask;

    fputs("\npen test ", out);
    WriteToolName(out, tool, cursor);
    fputs(cursor->described ? "\n" : " (not described by the driver)\n", out);
    WriteLabel(out, "packets");
    fprintf(out, "%u\n", tool->packets);
    WriteLabel(out, "in proximity");
    fprintf(out, "%u time%s\n", tool->entries, Plural(tool->entries));
    WriteReach(out, "X", &tool->x, (fields & PK_X) != 0, &device->x, NULL);
    WriteReach(out, "Y", &tool->y, (fields & PK_Y) != 0, &device->y, NULL);
    WriteReach(out, "pressure", &tool->pressure, (fields & PK_NORMAL_PRESSURE) != 0, &device->pressure,
               &tool->pressureValues);
    WriteReach(out, "tangential", &tool->tangent, (fields & PK_TANGENT_PRESSURE) != 0, &device->tangent,
               &tool->tangentValues);
    WriteReach(out, "azimuth", &tool->azimuth, (fields & PK_ORIENTATION) != 0, &device->azimuth, NULL);
    WriteReach(out, "altitude", &tool->altitude, (fields & PK_ORIENTATION) != 0, &device->altitude, NULL);
    WriteLabel(out, "buttons");
    if (fields & PK_BUTTONS) {
        FormatButtons(cursor, tool->buttonsPressed, buttons, sizeof buttons);
        fprintf(out, "%s\n", buttons);
    } else {
        fputs("(not in the packets)\n", out);
    }
    WriteLabel(out, "inverted end");
    fputs(tool->inverted ? "yes\n" : "no\n", out);
}

// A finding about a tool begins with its name.
static void BeginToolFinding(FILE *out, const ToolRecord *tool, const PenCursor *cursor)
{
    fputs("  ", out);
    WriteToolName(out, tool, cursor);
    fputs(": ", out);
}

// Findings about a tool's pressure; answers how many were written.
static uint32_t WritePressureFindings(FILE *out, const ToolRecord *tool, const PenDevice *device,
                                      const PenCursor *cursor)
{
    uint32_t written = 0;
    const Reach *seen = &tool->pressure;
    const PenAxis *axis = &device->pressure;
    if (seen->max == 0) {
        BeginToolFinding(out, tool, cursor);
        fprintf(out, "pressure was 0 in all %u packet%s: if the pen touched the tablet, "
                     "the driver sends no pressure\n", tool->packets, Plural(tool->packets));
        return 1;
    }
    if (tool->pressureValues.distinct == 2 && !tool->pressureValues.beyond) {
        BeginToolFinding(out, tool, cursor);
        fprintf(out, "pressure took only 2 values, %lld and %lld: an on/off tip, not pressure\n",
                (long long)seen->min, (long long)seen->max);
        written++;
    }
    if (axis->known && axis->max > axis->min
        && (seen->max - axis->min) * 2 <= (int64_t)axis->max - axis->min) {
        BeginToolFinding(out, tool, cursor);
        fprintf(out, "pressure never went above half its range (at most %lld of %d..%d): "
                     "press harder, or the driver scales pressure down\n",
                (long long)seen->max, axis->min, axis->max);
        written++;
    }
    return written;
}

static void WriteFindings(FILE *out, const PenRecord *record, const PenDevice *device, const PenCursor *cursors)
{
    uint32_t written = 0;

    fputs("\npen test findings\n", out);
    if (record->packets == 0 && record->packetMessages == 0) {
        fputs("  no packets came while the window was open: the pen was not over the window, "
              "or the driver sends this program none\n", out);
        written++;
    }
    for (uint32_t i = 0; i < record->toolCount; i++) {
        const ToolRecord *tool = &record->tools[i];
        if (!cursors[i].described) {
            fprintf(out, "  the driver: packets came from cursor %u, which it does not describe\n", tool->cursor);
            written++;
        }
        if (record->layout.mask & PK_NORMAL_PRESSURE)
            written += WritePressureFindings(out, tool, device, &cursors[i]);
    }
    uint64_t lost = LostBySerial(record);
    if (lost > 0) {
        fprintf(out, "  %llu packet%s lost: the serial numbers have gaps\n", (unsigned long long)lost,
                lost == 1 ? " was" : "s were");
        written++;
    }
    if (record->unreadMessages > 0) {
        fprintf(out, "  %u packet message%s came after %s packet had left the queue: packets were lost\n",
                record->unreadMessages, Plural(record->unreadMessages), record->unreadMessages == 1 ? "its" : "their");
        written++;
    }
    if (record->queueErrors > 0) {
        fprintf(out, "  %u packet%s with TPS_QUEUE_ERR: packets were lost before %s\n", record->queueErrors,
                record->queueErrors == 1 ? " came" : "s came", record->queueErrors == 1 ? "it" : "each");
        written++;
    }
    if (device->packetRate > 0 && record->intervals >= RATE_INTERVALS && record->proximityMs > 0
        && RateTenths(record) * 2 < (uint64_t)device->packetRate * 10) {
        uint64_t tenths = RateTenths(record);
        fprintf(out, "  packets came at %llu.%llu per second in proximity, far below the %u per second "
                     "the device claims\n",
                (unsigned long long)(tenths / 10), (unsigned long long)(tenths % 10), device->packetRate);
        written++;
    }
    if (record->untrackedPackets > 0) {
        fprintf(out, "  %u packet%s came from cursors beyond the first %u: counted above, not itemised\n",
                record->untrackedPackets, Plural(record->untrackedPackets), MOST_TOOLS);
        written++;
    }
    if (record->overAnswers > 0) {
        fprintf(out, "  the driver: WTPacketsGet answered more packets than asked %u time%s (up to %lld): "
                     "%llu packet%s read from those calls, the ones it wrote, the rest not trusted\n",
                record->overAnswers, Plural(record->overAnswers), (long long)record->mostAnswered,
                (unsigned long long)record->overAnswersRead, Plural(record->overAnswersRead));
        written++;
    }
    if (record->shortAnswers > 0 && record->batched) {
        fprintf(out, "  the driver: WTPacketsGet answered more packets than it wrote %u time%s: only the ones "
                     "it wrote were read\n", record->shortAnswers, Plural(record->shortAnswers));
        written++;
    } else if (record->shortAnswers > 0) {
        fprintf(out, "  the driver: WTPacket answered true without writing the packet %u time%s: "
                     "none read then\n", record->shortAnswers, Plural(record->shortAnswers));
        written++;
    }
    if (record->negativeAnswers > 0) {
        fprintf(out, "  the driver: WTPacketsGet answered a negative count %u time%s (down to %lld): "
                     "read as none\n",
                record->negativeAnswers, Plural(record->negativeAnswers), (long long)record->mostNegative);
        written++;
    }
    if (record->serialsBack > 0) {
        fprintf(out, "  the driver: serial numbers went back %u time%s\n", record->serialsBack,
                Plural(record->serialsBack));
        written++;
    }
    if (record->serialsRepeated > 0) {
        fprintf(out, "  the driver: serial numbers repeated %u time%s\n", record->serialsRepeated,
                Plural(record->serialsRepeated));
        written++;
    }
    if (record->timesBack > 0) {
        fprintf(out, "  the driver: packet times went back %u time%s in proximity\n", record->timesBack,
                Plural(record->timesBack));
        written++;
    }
    if (record->queue == QUEUE_REFUSED) {
        fprintf(out, "  the driver: it refused every queue size from %u down to 1: the context may have "
                     "no queue\n", record->queueAsked);
        written++;
    }
    if (record->messagesLeft >= FLOOD_MESSAGES) {
        fprintf(out, "  the driver: %u%s packet messages were still waiting at the end: it sends more than "
                     "a program can read\n", record->messagesLeft,
                record->messagesLeft >= MESSAGES_COUNTED ? " or more" : "");
        written++;
    }
    if (written == 0)
        fputs("  none\n", out);
}

void WriteSummary(FILE *out, const PenRecord *record, const PenDevice *device, AskDriver ask)
{
    static PenCursor cursors[MOST_TOOLS];
    WriteRecording(out, record);
    for (uint32_t i = 0; i < record->toolCount; i++) {
        ReadPenCursor(ask, record->tools[i].cursor, &cursors[i]);
        WriteTool(out, record, &record->tools[i], device, &cursors[i]);
    }
    WriteFindings(out, record, device, cursors);
}
