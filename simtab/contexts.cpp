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
// among those the packet carries. Status, cursor, Z, pressures, orientation
// and rotation are always zero, so they never change.
static DWORD ChangedFields(const SimPacket *packet, const SimPacket *previous, DWORD pktData)
{
    DWORD changed = 0;
    if (packet->time != previous->time)
        changed |= PK_TIME;
    if (packet->serial != previous->serial)
        changed |= PK_SERIAL_NUMBER;
    if (packet->buttons != previous->buttons)
        changed |= PK_BUTTONS;
    if (packet->x != previous->x)
        changed |= PK_X;
    if (packet->y != previous->y)
        changed |= PK_Y;
    return changed & pktData;
}

static void DropPacket(DWORD serial)
{
    InterlockedIncrement(&droppedCount);
    LogEvent("dropped serial=%lu", serial);
}

// Adds a packet to the context's queue, dropping the oldest when the queue
// is full, and answers its serial number. The caller holds the lock.
static UINT QueuePacket(SimContext *context, LONG x, LONG y, DWORD buttons)
{
    SimPacket packet;
    ZeroMemory(&packet, sizeof packet);
    packet.context = context->handle;
    packet.time = GetTickCount();
    packet.serial = context->nextSerial++;
    packet.buttons = buttons;
    packet.x = x;
    packet.y = y;
    packet.changed = ChangedFields(&packet, &context->last, context->record.lcPktData);
    context->last = packet;

    if (queueLength == 0) {
        DropPacket(packet.serial);
        return packet.serial;
    }
    if (context->count == queueLength) {
        DropPacket(context->queue[context->first].serial);
        context->first = (context->first + 1) % queueLength;
        context->count--;
    }
    context->queue[(context->first + context->count) % queueLength] = packet;
    context->count++;
    return packet.serial;
}

// Takes the packet with this serial out of the queue, and every older one
// with it, as a real driver does. The caller holds the lock.
BOOL TakePacket(SimContext *context, UINT serial, SimPacket *packet)
{
    for (UINT i = 0; i < context->count; i++) {
        UINT slot = (context->first + i) % queueLength;
        if (context->queue[slot].serial == serial) {
            *packet = context->queue[slot];
            context->first = (slot + 1) % queueLength;
            context->count -= i + 1;
            return TRUE;
        }
    }
    return FALSE;
}

static void PutValue(BYTE **out, DWORD value)
{
    memcpy(*out, &value, sizeof value);
    *out += sizeof value;
}

// The fields selected in pktData, in the order of their bits.
void WritePacket(const SimPacket *packet, DWORD pktData, BYTE *out)
{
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
}

// Posts the packet message; a message the system refuses is logged as such
// and not counted.
void PostPacketMessage(HWND owner, UINT message, UINT serial, HCTX handle)
{
    ULONGLONG time = Microseconds();
    if (PostMessageA(owner, message, serial, (LPARAM)handle)) {
        if (InterlockedIncrement(&postedCount) == 1)
            firstPostTime = time;
        LogEvent("post serial=%u ctx=0x%llX t=%llu", serial, HandleValue(handle), time);
    } else {
        LogEvent("post failed serial=%u ctx=0x%llX t=%llu", serial, HandleValue(handle), time);
    }
}

// Queues a packet in the context and tells its owner.
void SendPacket(SimContext *context, LONG x, LONG y, DWORD buttons)
{
    EnterCriticalSection(&driverLock);
    UINT serial = QueuePacket(context, x, y, buttons);
    LeaveCriticalSection(&driverLock);
    PostPacketMessage(context->owner, context->record.lcMsgBase, serial, context->handle);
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

// Fills a context; false when its queue cannot be had.
BOOL SetUpContext(SimContext *context, HCTX handle, HWND owner, const LOGCONTEXTA *record)
{
    ZeroMemory(context, sizeof *context);
    context->queue = (SimPacket *)NewData(queueLength * sizeof(SimPacket));
    if (context->queue == NULL)
        return FALSE;
    context->handle = handle;
    context->owner = owner;
    context->record = *record;
    context->nextSerial = 1;
    return TRUE;
}

void FreeContext(SimContext *context)
{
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
