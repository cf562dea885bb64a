// Open contexts, their packet queues, and the packet messages to their owners.
#include "simtab.h"

CRITICAL_SECTION driverLock;
SimContext otherContext;
volatile LONG postedCount, readCount, droppedCount;
ULONGLONG firstPostTime, lastReadTime;

static SimContext contexts[MAX_CONTEXTS];
static UINT nextHandle = FIRST_HANDLE;

HCTX ContextHandle(UINT number)
{
    return (HCTX)(UINT_PTR)(HANDLE_HIGH_BITS | number);
}

// A handle as logged, all of its bits.
ULONGLONG HandleValue(const void *handle)
{
    return (ULONGLONG)(UINT_PTR)handle;
}

// The fields of this packet that differ from the context's previous one,
// among those the packet carries. Z and rotation are always zero.
static DWORD ChangedFields(const SimPacket *packet, const SimPacket *previous, DWORD pktData)
{
    DWORD changed = 0;
    if (packet->status != previous->status)
        changed |= PK_STATUS;
    if (packet->time != previous->time)
        changed |= PK_TIME;
    if (packet->serial != previous->serial)
        changed |= PK_SERIAL_NUMBER;
    if (packet->cursor != previous->cursor)
        changed |= PK_CURSOR;
    if (packet->buttons != previous->buttons)
        changed |= PK_BUTTONS;
    if (packet->x != previous->x)
        changed |= PK_X;
    if (packet->y != previous->y)
        changed |= PK_Y;
    if (packet->normalPressure != previous->normalPressure)
        changed |= PK_NORMAL_PRESSURE;
    if (packet->tangentPressure != previous->tangentPressure)
        changed |= PK_TANGENT_PRESSURE;
    if (memcmp(packet->orientation, previous->orientation, sizeof packet->orientation) != 0)
        changed |= PK_ORIENTATION;
    return changed & pktData;
}

static void DropPacket(SimContext *context, DWORD serial)
{
    context->lost = TRUE;
    InterlockedIncrement(&droppedCount);
    LogEvent("dropped serial=%lu ctx=0x%llX", serial, HandleValue(context->handle));
}

// Adds the pen's packet to the context's queue and answers its serial
// number. A full queue keeps the packets it has and drops the new one, so
// that a packet whose message is on its way stays readable until it is
// read. The first packet queued after a loss carries
// TPS_QUEUE_ERR. newCursor tells whether its cursor differs from the one of
// the packet queued before. The caller holds the lock.
static UINT QueuePacket(SimContext *context, const SimPen *pen, BOOL *newCursor)
{
    SimPacket packet;
    ZeroMemory(&packet, sizeof packet);
    packet.context = context->handle;
    packet.status = (pen->outside ? TPS_PROXIMITY : 0) | (pen->inverted ? TPS_INVERT : 0);
    packet.time = GetTickCount();
    packet.serial = context->nextSerial++;
    packet.cursor = pen->cursor;
    packet.buttons = pen->buttons;
    packet.x = pen->x;
    packet.y = pen->y;
    packet.normalPressure = pen->normalPressure;
    packet.tangentPressure = pen->tangentPressure;
    memcpy(packet.orientation, pen->orientation, sizeof packet.orientation);

    BOOL kept = context->count < context->size;
    *newCursor = FALSE;
    if (kept) {
        if (context->lost)
            packet.status |= TPS_QUEUE_ERR;
        context->lost = FALSE;
        *newCursor = !context->hasCursor || context->activeCursor != packet.cursor;
        context->hasCursor = TRUE;
        context->activeCursor = packet.cursor;
    }
    packet.changed = ChangedFields(&packet, &context->last, context->record.lcPktData);
    context->last = packet;
    if (kept) {
        context->queue[(context->first + context->count) % context->size] = packet;
        context->count++;
    } else {
        DropPacket(context, packet.serial);
    }
    return packet.serial;
}

// Gives the context a new, empty queue of this size; false, and no queue at
// all, for a size it cannot give. Packets still queued are dropped. The
// caller holds the lock.
BOOL ResizeQueue(SimContext *context, int size)
{
    for (UINT i = 0; i < context->count; i++)
        DropPacket(context, context->queue[(context->first + i) % context->size].serial);
    if (context->queue != NULL)
        HeapFree(driverHeap, 0, context->queue);
    context->queue = NULL;
    context->size = 0;
    context->first = 0;
    context->count = 0;
    if (size < 1 || (UINT)size > queueSizeMax)
        return FALSE;
    context->queue = (SimPacket *)NewData(size * sizeof(SimPacket));
    if (context->queue == NULL)
        return FALSE;
    context->size = size;
    return TRUE;
}

// Takes the packet with this serial out of the queue, and every older one
// with it, as a real driver does. The caller holds the lock.
BOOL TakePacket(SimContext *context, UINT serial, SimPacket *packet)
{
    for (UINT i = 0; i < context->count; i++) {
        UINT slot = (context->first + i) % context->size;
        if (context->queue[slot].serial == serial) {
            *packet = context->queue[slot];
            context->first = (slot + 1) % context->size;
            context->count -= i + 1;
            return TRUE;
        }
    }
    return FALSE;
}

// Writes up to `most` of the oldest packets one after the other (a null out
// writes nothing), removes them when asked, and answers how many. firstSerial
// gets the serial of the first. The caller holds the lock.
UINT CopyPackets(SimContext *context, UINT most, BYTE *out, BOOL remove, UINT *firstSerial)
{
    UINT count = context->count < most ? context->count : most;
    for (UINT i = 0; i < count; i++) {
        const SimPacket *packet = &context->queue[(context->first + i) % context->size];
        if (i == 0)
            *firstSerial = packet->serial;
        if (out != NULL)
            out += WritePacket(packet, context->record.lcPktData, out);
    }
    if (remove && count > 0) {
        context->first = (context->first + count) % context->size;
        context->count -= count;
    }
    return count;
}

static void PutValue(BYTE **out, DWORD value)
{
    memcpy(*out, &value, sizeof value);
    *out += sizeof value;
}

// Writes the fields selected in pktData, in the order of their bits, and
// answers the bytes written.
UINT WritePacket(const SimPacket *packet, DWORD pktData, BYTE *out)
{
    BYTE *start = out;
    // The context field is handle-sized: 8 bytes in a 64-bit packet.
    if (pktData & PK_CONTEXT) {
        memcpy(out, &packet->context, sizeof packet->context);
        out += sizeof packet->context;
    }
    if (pktData & PK_STATUS)
        PutValue(&out, packet->status);
    if (pktData & PK_TIME)
        PutValue(&out, packet->time);
    if (pktData & PK_CHANGED)
        PutValue(&out, packet->changed);
    if (pktData & PK_SERIAL_NUMBER)
        PutValue(&out, packet->serial);
    if (pktData & PK_CURSOR)
        PutValue(&out, packet->cursor);
    if (pktData & PK_BUTTONS)
        PutValue(&out, packet->buttons);
    if (pktData & PK_X)
        PutValue(&out, (DWORD)packet->x);
    if (pktData & PK_Y)
        PutValue(&out, (DWORD)packet->y);
    if (pktData & PK_Z)
        PutValue(&out, (DWORD)packet->z);
    if (pktData & PK_NORMAL_PRESSURE)
        PutValue(&out, packet->normalPressure);
    if (pktData & PK_TANGENT_PRESSURE)
        PutValue(&out, packet->tangentPressure);
    for (int i = 0; (pktData & PK_ORIENTATION) && i < 3; i++)
        PutValue(&out, (DWORD)packet->orientation[i]);
    for (int i = 0; (pktData & PK_ROTATION) && i < 3; i++)
        PutValue(&out, (DWORD)packet->rotation[i]);
    return (UINT)(out - start);
}

// Posts one message to the context's owner and logs it as `post WHAT`, or
// `post failed WHAT` when the system refuses it; only packet messages count.
static BOOL PostLogged(HWND owner, UINT message, WPARAM wParam, LPARAM lParam, BOOL isPacket,
                       const char *format, ...)
{
    char what[LOG_LINE_SIZE / 2];
    va_list args;
    ULONGLONG time = Microseconds();
    BOOL posted = PostMessageA(owner, message, wParam, lParam);
    if (posted && isPacket && InterlockedIncrement(&postedCount) == 1)
        firstPostTime = time;
    if (!logCalls)
        return posted;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    LogEvent("post %s%s t=%llu", posted ? "" : "failed ", what, time);
    return posted;
}

// Posts the packet message (wParam the serial, lParam the context).
BOOL PostPacketMessage(HWND owner, UINT message, UINT serial, HCTX handle)
{
    return PostLogged(owner, message, serial, (LPARAM)handle, TRUE,
                      "serial=%u ctx=0x%llX", serial, HandleValue(handle));
}

// Queues the pen's packet in the context and tells its owner: the cursor
// change first when the packet brings a new cursor and the context asked for
// those messages, then the packet message. False when the packet message
// could not be posted.
BOOL SendPacket(SimContext *context, const SimPen *pen)
{
    BOOL newCursor;
    EnterCriticalSection(&driverLock);
    UINT serial = QueuePacket(context, pen, &newCursor);
    LeaveCriticalSection(&driverLock);
    if (newCursor && (context->record.lcOptions & CXO_CSRMESSAGES))
        PostLogged(context->owner, context->record.lcMsgBase + WT_CSRCHANGE_OFFSET, serial,
                   (LPARAM)context->handle, FALSE, "cursor serial=%u ctx=0x%llX cursor=%lu",
                   serial, HandleValue(context->handle), pen->cursor);
    return PostPacketMessage(context->owner, context->record.lcMsgBase, serial, context->handle);
}

// The pen enters or leaves the context (and with range, the tablet's sensing
// range): its packet as any other, then the proximity message, wParam the
// context, lParam's low word non-zero when entering, high word non-zero
// for the range.
void SendProximity(SimContext *context, const SimPen *pen, BOOL entering, BOOL range)
{
    SendPacket(context, pen);
    PostLogged(context->owner, context->record.lcMsgBase + WT_PROXIMITY_OFFSET,
               (WPARAM)context->handle, MAKELPARAM(entering, range), FALSE,
               "proximity ctx=0x%llX in=%d range=%d", HandleValue(context->handle), entering, range);
}

// An open context or the driver's other context; the caller holds the lock.
SimContext *FindContext(HCTX handle)
{
    if (handle == NULL)
        return NULL;
    if (otherContext.handle == handle)
        return &otherContext;
    for (int i = 0; i < MAX_CONTEXTS; i++)
        if (contexts[i].handle == handle)
            return &contexts[i];
    return NULL;
}

// A context the program opened, never the driver's other one, which the
// program can neither enable nor close; the caller holds the lock.
SimContext *FindOpenContext(HCTX handle)
{
    return handle != ContextHandle(OTHER_HANDLE) ? FindContext(handle) : NULL;
}

// Fills a context; false when its queue cannot be had.
BOOL SetUpContext(SimContext *context, HCTX handle, HWND owner, const LOGCONTEXTA *record)
{
    ZeroMemory(context, sizeof *context);
    context->queue = (SimPacket *)NewData(queueLength * sizeof(SimPacket));
    if (context->queue == NULL)
        return FALSE;
    context->size = queueLength;
    context->handle = handle;
    context->owner = owner;
    context->record = *record;
    context->nextSerial = 1;
    return TRUE;
}

void FreeContext(SimContext *context)
{
    if (context->queue != NULL)
        HeapFree(driverHeap, 0, context->queue);
    ZeroMemory(context, sizeof *context);
}

// A free slot with a new handle; NULL when all are taken.
SimContext *AddContext(HWND owner, const LOGCONTEXTA *record)
{
    SimContext *added = NULL;
    EnterCriticalSection(&driverLock);
    int i = 0;
    while (i < MAX_CONTEXTS && contexts[i].handle != NULL)
        i++;
    if (nextHandle == OTHER_HANDLE)
        nextHandle++;
    if (i < MAX_CONTEXTS && SetUpContext(&contexts[i], ContextHandle(nextHandle), owner, record)) {
        added = &contexts[i];
        nextHandle++;
    }
    LeaveCriticalSection(&driverLock);
    return added;
}
