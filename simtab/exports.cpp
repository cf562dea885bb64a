// The driver functions, and what the library does when it is loaded and
// unloaded.
#include "simtab.h"

HANDLE driverHeap;
static BOOL attached;

// Category 0, unless the scenario answers it, asks for the size of the
// largest whole category and writes nothing.
UINT WINAPI WTInfoA(UINT category, UINT index, LPVOID output)
{
    const InfoAnswer *answer = FindAnswer(category, index);
    UINT result = 0;
    if (answer == NULL && category == 0) {
        result = LargestCategory();
    } else if (answer != NULL && output == NULL) {
        result = answer->fixedSizeQuery ? answer->sizeQuery : answer->size;
    } else if (answer != NULL) {
        if (!answer->noWrite && answer->size > 0)
            memcpy(output, answer->data, answer->size);
        result = answer->fixedResult ? answer->result : answer->size;
    }
    LogEvent("WTInfoA %u %u %s -> %u", category, index, output != NULL ? "buffer" : "null", result);
    return result;
}

HCTX WINAPI WTOpenA(HWND owner, LOGCONTEXTA *context, BOOL enable)
{
    SimContext *opened = NULL;
    if (context != NULL && !openFails)
        opened = AddContext(owner, context);
    HCTX handle = opened != NULL ? opened->handle : NULL;
    LogEvent("WTOpenA owner=0x%08llX enable=%d -> 0x%llX",
             HandleValue(owner), enable, HandleValue(handle));
    if (context != NULL)
        LogContext(context);
    if (opened != NULL && enable && (context->lcOptions & CXO_MESSAGES))
        StartScript(opened);
    return handle;
}

// Enabling a context opened disabled starts the pen script for it, as
// opening it enabled does; disabling is only logged.
BOOL WINAPI WTEnable(HCTX handle, BOOL enable)
{
    EnterCriticalSection(&driverLock);
    SimContext *context = FindOpenContext(handle);
    LeaveCriticalSection(&driverLock);
    BOOL enabled = context != NULL && !enableFails;
    LogEvent("WTEnable 0x%llX %d -> %d", HandleValue(handle), enable, enabled);
    if (enabled && enable && (context->record.lcOptions & CXO_MESSAGES))
        StartScript(context);
    return enabled;
}

// Closing the script's context stops the script first and waits for its
// thread, so that no message follows WTClose; the other context goes too.
BOOL WINAPI WTClose(HCTX handle)
{
    HANDLE thread = NULL;
    EnterCriticalSection(&driverLock);
    SimContext *context = FindOpenContext(handle);
    BOOL closed = context != NULL && !closeFails;
    if (closed && context == scriptContext) {
        thread = scriptThread;
        scriptThread = NULL;
        stopRequested = 1;
        SetEvent(stopEvent);
    }
    LeaveCriticalSection(&driverLock);

    if (thread != NULL) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }

    EnterCriticalSection(&driverLock);
    if (closed && context == scriptContext) {
        FreeContext(&otherContext);
        scriptContext = NULL;
    }
    if (closed)
        FreeContext(context);
    LeaveCriticalSection(&driverLock);

    LogEvent("WTClose 0x%llX -> %d", HandleValue(handle), closed);
    LogStats();
    return closed;
}

BOOL WINAPI WTPacket(HCTX handle, UINT serial, LPVOID packet)
{
    ULONGLONG time = Microseconds();
    SimPacket found;
    DWORD pktData = 0;
    EnterCriticalSection(&driverLock);
    SimContext *context = FindContext(handle);
    BOOL taken = context != NULL && !packetFails && TakePacket(context, serial, &found);
    if (taken)
        pktData = context->record.lcPktData;
    LeaveCriticalSection(&driverLock);

    // `packet true` answers true here too, with nothing written: a driver
    // that claims a packet it does not have.
    if (!taken) {
        BOOL answer = packetAlwaysTrue && !packetFails;
        LogEvent("WTPacket 0x%llX %u -> %d t=%llu", HandleValue(handle), serial, answer, time);
        return answer;
    }
    InterlockedIncrement(&readCount);
    lastReadTime = time;
    // A null buffer only takes the packets out of the queue.
    if (packet != NULL)
        WritePacket(&found, pktData, (BYTE *)packet);
    LogEvent("WTPacket 0x%llX %u -> 1 x=%ld y=%ld buttons=%lu t=%llu",
             HandleValue(handle), serial, found.x, found.y, found.buttons, time);
    return TRUE;
}

// Copies up to maxPackets of the oldest packets, removing them (remove) or
// not, and answers how many; a null buffer only removes them. The log line
// names the serial of the first packet taken.
static int GetPackets(const char *name, HCTX handle, int maxPackets, LPVOID packets, BOOL remove)
{
    ULONGLONG time = Microseconds();
    UINT copied = 0, firstSerial = 0;
    UINT most = maxPackets > 0 ? (UINT)maxPackets : 0;
    if (remove && most > packetsGetMost)
        most = packetsGetMost;
    EnterCriticalSection(&driverLock);
    SimContext *context = FindContext(handle);
    if (context != NULL && most > 0)
        copied = CopyPackets(context, most, (BYTE *)packets, remove, &firstSerial);
    LeaveCriticalSection(&driverLock);

    if (remove && copied > 0) {
        InterlockedExchangeAdd(&readCount, copied);
        lastReadTime = time;
    }
    int answer = (int)copied;
    if (remove && context != NULL && packetsGetAnswer == ANSWER_FIXED)
        answer = packetsGetValue;
    else if (remove && context != NULL && packetsGetAnswer == ANSWER_OVER)
        answer = (int)((UINT)maxPackets + (UINT)packetsGetValue);   // wraps at 32 bits
    LogEvent("%s 0x%llX %d %s -> %d copied=%u first=%u t=%llu", name, HandleValue(handle), maxPackets,
             packets != NULL ? "buffer" : "null", answer, copied, firstSerial, time);
    return answer;
}

int WINAPI WTPacketsGet(HCTX handle, int maxPackets, LPVOID packets)
{
    return GetPackets("WTPacketsGet", handle, maxPackets, packets, TRUE);
}

int WINAPI WTPacketsPeek(HCTX handle, int maxPackets, LPVOID packets)
{
    return GetPackets("WTPacketsPeek", handle, maxPackets, packets, FALSE);
}

int WINAPI WTQueueSizeGet(HCTX handle)
{
    EnterCriticalSection(&driverLock);
    SimContext *context = FindContext(handle);
    int size = context != NULL ? (int)context->size : 0;
    LeaveCriticalSection(&driverLock);
    LogEvent("WTQueueSizeGet 0x%llX -> %d", HandleValue(handle), size);
    return size;
}

// A size it cannot give (below 1, above `queuesize max`) answers false and
// leaves the context without a queue until a later call succeeds.
BOOL WINAPI WTQueueSizeSet(HCTX handle, int packets)
{
    EnterCriticalSection(&driverLock);
    SimContext *context = FindContext(handle);
    BOOL set = context != NULL && ResizeQueue(context, packets);
    LeaveCriticalSection(&driverLock);
    LogEvent("WTQueueSizeSet 0x%llX %d -> %d", HandleValue(handle), packets, set);
    return set;
}

static BOOL Attach(void)
{
    char path[MAX_PATH];
    QueryPerformanceFrequency(&counterFrequency);
    QueryPerformanceCounter(&attachTime);
    InitializeCriticalSection(&driverLock);
    InitializeCriticalSection(&logLock);
    driverHeap = HeapCreate(0, 0, 0);
    stopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    attached = TRUE;
    OpenLog();
    Log("attach");
    if (driverHeap == NULL || stopEvent == NULL)
        return FALSE;

    SetBuiltInAnswers();
    DWORD length = GetEnvironmentVariableA("SIMTAB_SCENARIO", path, sizeof path);
    if (length >= sizeof path)
        LogScenarioError(0, "SIMTAB_SCENARIO too long");
    else if (length > 0)
        LoadScenario(path);
    return !loadFails;
}

// No script thread runs here when the library is unloaded: each holds a
// reference to it. At process exit (reserved not NULL) the threads are gone
// already and the system frees everything, so only the log is written then.
// The log tells the two apart: a program that released the library before
// it ended shows `detach`, one that left it loaded shows `detach exit`.
static void Detach(BOOL unloading)
{
    if (!attached)
        return;
    attached = FALSE;
    processExiting = !unloading;
    LogStats();
    Log(unloading ? "detach" : "detach exit");
    if (!unloading)
        return;
    if (scriptThread != NULL)
        CloseHandle(scriptThread);
    if (stopEvent != NULL)
        CloseHandle(stopEvent);
    if (driverHeap != NULL)
        HeapDestroy(driverHeap);
    DeleteCriticalSection(&driverLock);
    DeleteCriticalSection(&logLock);
    if (logFile != INVALID_HANDLE_VALUE)
        CloseHandle(logFile);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        return Attach();
    if (reason == DLL_PROCESS_DETACH)
        Detach(reserved == NULL);
    return TRUE;
}
