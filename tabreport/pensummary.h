// The pen test's record of what the driver sent, and its summary in the
// report. Pure code: packets, messages and the driver's answers are handed
// in, so that any session, a hostile driver's too, can be played natively.
// Fixed storage: the record is one object of known size, nothing allocated.
#ifndef TABREPORT_PENSUMMARY_H
#define TABREPORT_PENSUMMARY_H

#include <stdint.h>
#include <stdio.h>

#include "packet.h"
#include "pendevice.h"
#include "report.h"

// Tools (cursors) itemised: the packets of further cursors count in the
// totals only, and the summary says how many there were.
#define MOST_TOOLS 8
// Distinct pressure values are counted exactly from 0 to VALUES_COUNTED - 1;
// values beyond are left out of the count, and the summary says so.
#define VALUES_COUNTED 65536
// Intervals between packet times are kept exactly below this many
// milliseconds, longer ones together: a median of that length or more is
// written as such.
#define INTERVALS_KEPT 1000
// Packet messages still waiting at the end are counted up to this many.
#define MESSAGES_COUNTED 10000

typedef struct Reach {
    bool seen;
    int64_t min, max;
} Reach;

typedef struct ValueSet {
    uint32_t bits[VALUES_COUNTED / 32];
    uint32_t distinct;
    bool beyond;          // a value of VALUES_COUNTED or more came
} ValueSet;

typedef struct ToolRecord {
    uint32_t cursor;
    uint32_t packets;
    uint32_t entries;     // times it came into proximity
    Reach x, y, pressure, tangent, azimuth, altitude;
    ValueSet pressureValues, tangentValues;
    uint32_t buttonsPressed;
    bool inverted;        // a packet had TPS_INVERT
} ToolRecord;

// How the queue was set up.
typedef enum QueueSetup {
    QUEUE_SET,            // WTQueueSizeSet accepted `queueSize`
    QUEUE_REFUSED,        // it refused every size from `queueAsked` down to 1
    QUEUE_DEFAULT         // the driver has no WTQueueSizeSet: its own queue
} QueueSetup;

typedef struct PenRecord {
    // Set up by the caller before the recording.
    PacketLayout layout;
    bool batched;             // read with WTPacketsGet, else WTPacket per message
    uint32_t batch;           // the most packets asked of one WTPacketsGet
    QueueSetup queue;
    uint32_t queueAsked;      // the first size asked
    uint32_t queueSize;       // QUEUE_SET: the size accepted; QUEUE_DEFAULT: WTQueueSizeGet's, 0 unknown
    // Set by the caller at the end.
    uint32_t recordedMs;
    bool endedEarly;          // by Esc or by closing the window
    uint32_t messagesLeft;    // packet messages still waiting when it ended, at most MESSAGES_COUNTED

    // Kept by the Record functions.
    uint32_t packetMessages;
    uint32_t unreadMessages;  // read with WTPacket, their packet no longer queued
    uint32_t packets;
    uint64_t lostBySerial;
    uint32_t queueErrors;     // packets with TPS_QUEUE_ERR
    bool serialSeen;
    uint32_t firstSerial;     // of the first packet read
    uint32_t lastSerial;
    bool messageSerialSeen;
    uint32_t firstMessageSerial;  // the serial of the first packet or cursor-change message
    uint32_t lastMessageSerial;   // and of the last one
    uint32_t serialsBack, serialsRepeated;
    uint32_t timesBack;       // packet times earlier than the one before, in proximity
    bool inProximity;         // within a run of packets in proximity
    bool statusMarksLeaving;  // a packet had TPS_PROXIMITY: runs end by status, not by message
    uint32_t lastTime;
    uint32_t spellCursor;     // the cursor of that run
    uint64_t proximityMs;     // the intervals of those runs, added up
    uint32_t intervals;
    uint32_t intervalCounts[INTERVALS_KEPT + 1];
    uint32_t longestPause;
    uint32_t entered, left;   // proximity messages
    uint32_t cursorChanges;   // cursor-change messages
    uint32_t overAnswers;     // WTPacketsGet answered more than asked
    int64_t mostAnswered;
    uint64_t overAnswersRead; // the packets written in those calls, which were read
    uint32_t shortAnswers;    // calls that answered no more than asked, but more than they wrote
    uint64_t untrusted;       // packets answered but not read: not written, or beyond the ask
    uint32_t negativeAnswers;
    int64_t mostNegative;
    uint32_t toolCount;
    ToolRecord tools[MOST_TOOLS];
    uint32_t untrackedPackets;    // of cursors beyond the first MOST_TOOLS
} PenRecord;

// Clears the record for packets of `layout`.
void StartRecord(PenRecord *record, const PacketLayout *layout);

// A packet as read.
void RecordPacket(PenRecord *record, const Packet *packet);

// The serial number a packet or cursor-change message names: the packets
// announced before the first one read, and after the last one read, count
// as lost, whichever message made the program read them.
void RecordMessageSerial(PenRecord *record, uint32_t serial);

// A packet message; `found` whether WTPacket answered that it still had its
// packet (read with WTPacketsGet, a message finds its packets read already
// after a burst).
void RecordPacketMessage(PenRecord *record, bool found);

// A proximity message: the cursor entering or leaving the context.
void RecordProximity(PenRecord *record, bool entering);

// A cursor-change message.
void RecordCursorChange(PenRecord *record);

// WTPacketsGet was asked for `asked` packets into `bytes`, marked unwritten
// before the call (MarkUnwritten), and answered `answered`; with WTPacket,
// asked 1 and answered 1 for true. Answers how many packets of `bytes` to
// read: the leading ones the driver wrote, never more than asked or
// answered, none for a negative answer; records what was odd. Only the slots
// answered for are looked at: a byte or so for each packet written.
uint32_t RecordPacketsGet(PenRecord *record, const unsigned char *bytes, uint32_t asked, int64_t answered);

// Writes the "pen test" sections: the recording, each tool, the findings.
// The device's and cursors' names are asked through `ask`.
void WriteSummary(FILE *out, const PenRecord *record, const PenDevice *device, AskDriver ask);

#endif
