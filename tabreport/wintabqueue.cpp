// Binding of the driver's queue functions and WTEnable by export ordinal.
#include "wintabqueue.h"

typedef int (WINAPI *WTPacketsGetProc)(HCTX, int, LPVOID);
typedef int (WINAPI *WTQueueSizeGetProc)(HCTX);
typedef BOOL (WINAPI *WTQueueSizeSetProc)(HCTX, int);
typedef BOOL (WINAPI *WTEnableProc)(HCTX, BOOL);

static TabletEntry packetsGetEntry = { "WTPacketsGet", 23, NULL, NULL };
static TabletEntry queueSizeGetEntry = { "WTQueueSizeGet", 84, NULL, NULL };
static TabletEntry queueSizeSetEntry = { "WTQueueSizeSet", 85, NULL, NULL };
static TabletEntry enableEntry = { "WTEnable", 40, NULL, NULL };

static bool IsBound(TabletEntry *entry)
{
    if (entry->address == NULL)
        ResolveTabletEntry(entry);
    return entry->address != NULL;
}

bool HasPacketsGet(void)
{
    return IsBound(&packetsGetEntry);
}

bool HasQueueSizeGet(void)
{
    return IsBound(&queueSizeGetEntry);
}

bool HasQueueSizeSet(void)
{
    return IsBound(&queueSizeSetEntry);
}

bool HasEnable(void)
{
    return IsBound(&enableEntry);
}

int WINAPI WTPacketsGet(HCTX context, int maxPackets, LPVOID packets)
{
    if (!IsBound(&packetsGetEntry))
        return 0;
    return ((WTPacketsGetProc)packetsGetEntry.address)(context, maxPackets, packets);
}

int WINAPI WTQueueSizeGet(HCTX context)
{
    if (!IsBound(&queueSizeGetEntry))
        return 0;
    return ((WTQueueSizeGetProc)queueSizeGetEntry.address)(context);
}

BOOL WINAPI WTQueueSizeSet(HCTX context, int packets)
{
    if (!IsBound(&queueSizeSetEntry))
        return FALSE;
    return ((WTQueueSizeSetProc)queueSizeSetEntry.address)(context, packets);
}

BOOL WINAPI WTEnable(HCTX context, BOOL enable)
{
    if (!IsBound(&enableEntry))
        return FALSE;
    return ((WTEnableProc)enableEntry.address)(context, enable);
}
