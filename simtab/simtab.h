// simtab: a simulated tablet driver. It answers the driver functions the way
// a vendor's Wintab32.dll does, from a built-in tablet that a scenario file
// changes, plays a pen script on a driver thread and logs every call.
// The contract (environment, scenario directives, log lines) is README.md.
// This header is shared by the driver's own files only:
//   log.cpp       the call log
//   scenario.cpp  the scenario file and the table of WTInfoA answers
//   tablet.cpp    the built-in tablet
//   contexts.cpp  open contexts, their packet queues and packet messages
//   script.cpp    the pen script and its thread
//   exports.cpp   the driver functions and the library's load and unload
#ifndef SIMTAB_H
#define SIMTAB_H

// C99 printf formats (%llu) on every Windows version, not only where the
// system's msvcrt happens to know them.
#define __USE_MINGW_ANSI_STDIO 1

#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// The exports take exactly the records and prototypes the program calls them
// with. C linkage gives them the plain stdcall names the .def files export.
extern "C" {
#include "wintab32.h"

// The driver functions the program's header does not declare.
int WINAPI WTPacketsGet(HCTX context, int maxPackets, LPVOID packets);
BOOL WINAPI WTEnable(HCTX context, BOOL enable);
int WINAPI WTPacketsPeek(HCTX context, int maxPackets, LPVOID packets);
int WINAPI WTQueueSizeGet(HCTX context);
BOOL WINAPI WTQueueSizeSet(HCTX context, int packets);
}

// Packet fields the program's header does not name, in bit order.
#define PK_CONTEXT          0x0001
#define PK_TIME             0x0004
#define PK_SERIAL_NUMBER    0x0010
#define PK_CURSOR           0x0020
#define PK_Z                0x0200
#define PK_NORMAL_PRESSURE  0x0400
#define PK_TANGENT_PRESSURE 0x0800
#define PK_ORIENTATION      0x1000
#define PK_ROTATION         0x2000

// Packet status bits.
#define TPS_PROXIMITY       0x0001   // the cursor is out of the context
#define TPS_QUEUE_ERR       0x0002   // packets were lost before this one
#define TPS_INVERT          0x0010   // the inverted end of the pen, the eraser

#define CXO_CSRMESSAGES     0x0008

// Messages from the context's message base, besides the packet message.
#define WT_PROXIMITY_OFFSET 5
#define WT_CSRCHANGE_OFFSET 7

// Information categories beyond those the program's header names; devices,
// cursors, extensions and the per-device contexts count from these bases.
#define WTI_STATUS          2
#define WTI_DEFSYSCTX       4
#define WTI_CURSORS         200
#define WTI_EXTENSIONS      300
#define WTI_DDCTXS          400
#define WTI_DSCTXS          500

#define TU_NONE             0
#define TU_CIRCLE           3

#define MAX_CONTEXTS  16
#define MAX_ANSWERS   1024
#define FIRST_HANDLE  0x5301
#define OTHER_HANDLE  0x5399   // the driver's own second context
// The 64-bit driver's handles have high bits set, so that a handle cut to 32
// bits anywhere, in the program or here, is one the driver never issued.
#ifdef _WIN64
#define HANDLE_HIGH_BITS 0xA5A500000000ull
#else
#define HANDLE_HIGH_BITS 0
#endif
#define LOG_LINE_SIZE 2048
#define MAX_QUEUE_SIZE 65536   // the largest queue WTQueueSizeSet gives

// One packet as the driver keeps it; WritePacket lays it out per lcPktData.
// The script drives every field but Z and rotation, which stay zero.
typedef struct SimPacket {
    HCTX  context;
    DWORD status;
    DWORD time;
    DWORD changed;
    DWORD serial;
    DWORD cursor;
    DWORD buttons;
    LONG  x;
    LONG  y;
    LONG  z;
    DWORD normalPressure;
    DWORD tangentPressure;
    LONG  orientation[3];
    LONG  rotation[3];
} SimPacket;

// What the pen script's pen is doing; each packet is taken from it.
typedef struct SimPen {
    LONG  x;
    LONG  y;
    DWORD buttons;
    DWORD normalPressure;
    DWORD tangentPressure;
    LONG  orientation[3];   // azimuth, altitude, twist
    DWORD cursor;
    BOOL  inverted;         // the eraser end: TPS_INVERT
    BOOL  outside;          // out of proximity: TPS_PROXIMITY
} SimPen;

// An open context. handle 0 marks a free slot.
typedef struct SimContext {
    HCTX        handle;
    HWND        owner;
    LOGCONTEXTA record;     // as the caller gave it
    SimPacket  *queue;      // ring of size packets; none while size is 0
    UINT        size;
    UINT        first;
    UINT        count;
    UINT        nextSerial;
    SimPacket   last;       // the previous packet, for pkChanged
    BOOL        lost;       // a packet was dropped since the last one queued
    BOOL        hasCursor;  // a packet was queued: activeCursor holds its cursor
    DWORD       activeCursor;
} SimContext;

// What WTInfoA answers for one category and index. No data: answers 0.
typedef struct InfoAnswer {
    UINT        category;
    UINT        index;
    const BYTE *data;
    UINT        size;
    BOOL        fixedResult;    // `result`: reported instead of size
    UINT        result;
    BOOL        noWrite;        // `nowrite`
    BOOL        fixedSizeQuery; // `sizequery`: the null-buffer answer
    UINT        sizeQuery;
} InfoAnswer;

enum StepKind {
    STEP_PEN, STEP_BUTTONS, STEP_REPORT, STEP_PRESSURE, STEP_TILT, STEP_CURSOR, STEP_PROXIMITY,
    STEP_SERIAL, STEP_WAIT, STEP_WAITFILE, STEP_FLOOD, STEP_RATE,
    STEP_POST, STEP_POST_OPEN, STEP_POST_OTHER, STEP_OTHER, STEP_DONE
};

// A flood or rate of this many packets goes on until the context closes.
#define ENDLESS (-1)

typedef struct Step {
    StepKind    kind;
    LONG        value[5];
    const char *path;   // waitfile
} Step;

// The numeric context fields by name, for `context FIELD VALUE` and the log.
typedef struct ContextField {
    const char *name;
    UINT        offset;
    BOOL        isSigned;
} ContextField;

// ---------------------------------------------------------------- log.cpp

extern HANDLE logFile;
extern CRITICAL_SECTION logLock;
extern BOOL processExiting;      // only the exiting thread writes
extern BOOL logCalls;            // false with `log off`
extern LARGE_INTEGER attachTime, counterFrequency;

ULONGLONG Microseconds(void);
void OpenLog(void);
void Log(const char *format, ...);
void LogEvent(const char *format, ...);
void LogStats(void);
void LogContext(const LOGCONTEXTA *context);
void LogScenarioError(UINT lineNumber, const char *text);

// ---------------------------------------------------------------- scenario.cpp

// Scenario, read once at attach and fixed after that.
extern Step *steps;
extern UINT stepCount;
extern UINT queueLength;          // a new context's queue
extern UINT queueSizeMax;         // the largest WTQueueSizeSet gives
extern BOOL openFails, closeFails, packetFails, loadFails, enableFails;
extern BOOL packetAlwaysTrue;     // `packet true`
// `packetsget answer N` / `packetsget over N`: what WTPacketsGet answers
// instead of the number of packets it copied.
enum PacketsGetAnswer { ANSWER_COPIED, ANSWER_FIXED, ANSWER_OVER };
extern PacketsGetAnswer packetsGetAnswer;
extern LONG packetsGetValue;

InfoAnswer *FindAnswer(UINT category, UINT index);
UINT LargestCategory(void);
void SetAnswer(UINT category, UINT index, const void *data, UINT size);
BYTE *NewData(UINT size);
void LoadScenario(const char *path);

// ---------------------------------------------------------------- tablet.cpp

// The default digitizing context and device 0's: `context` directives
// change both.
extern LOGCONTEXTA defaultContext, deviceContext;
extern const ContextField contextFields[];
extern const UINT contextFieldCount;

void SetBuiltInAnswers(void);
// The record that a default context's category (3, 4, 400 + n, 500 + n)
// answers, for a `mapping` directive; a device other than 0 gets records of
// its own, copies of device 0's built-in ones. NULL for other categories.
LOGCONTEXTA *MappedContext(UINT category);

// ---------------------------------------------------------------- contexts.cpp

// The lock guards the contexts, their queues and the script's bookkeeping;
// the caller's thread and the script thread both use them.
extern CRITICAL_SECTION driverLock;
extern SimContext otherContext;
extern volatile LONG postedCount, readCount, droppedCount;
// When the first message was posted and the last packet read, for the
// stats line with `log off` (benchmarks).
extern ULONGLONG firstPostTime, lastReadTime;

HCTX ContextHandle(UINT number);
ULONGLONG HandleValue(const void *handle);
SimContext *FindContext(HCTX handle);
SimContext *FindOpenContext(HCTX handle);
SimContext *AddContext(HWND owner, const LOGCONTEXTA *record);
BOOL SetUpContext(SimContext *context, HCTX handle, HWND owner, const LOGCONTEXTA *record);
void FreeContext(SimContext *context);
BOOL ResizeQueue(SimContext *context, int size);
BOOL TakePacket(SimContext *context, UINT serial, SimPacket *packet);
UINT CopyPackets(SimContext *context, UINT most, BYTE *out, BOOL remove, UINT *firstSerial);
UINT WritePacket(const SimPacket *packet, DWORD pktData, BYTE *out);
BOOL PostPacketMessage(HWND owner, UINT message, UINT serial, HCTX handle);
BOOL SendPacket(SimContext *context, const SimPen *pen);
void SendProximity(SimContext *context, const SimPen *pen, BOOL entering, BOOL range);

// ---------------------------------------------------------------- script.cpp

extern SimContext *scriptContext;  // the context the pen script drives
extern HANDLE scriptThread;
extern HANDLE stopEvent;           // wakes the script's waits at WTClose
extern volatile LONG stopRequested;

void StartScript(SimContext *context);

// ---------------------------------------------------------------- exports.cpp

// Everything the scenario and the queues allocate comes from this heap, so
// that unloading frees it in one call.
extern HANDLE driverHeap;

#endif
