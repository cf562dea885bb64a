// The pen script: its steps run in order on a driver thread, one context at
// a time.
#include "simtab.h"

SimContext *scriptContext;
HANDLE scriptThread;
HANDLE stopEvent;
volatile LONG stopRequested;

// The pen, used by the script thread only.
static LONG penX, penY;
static DWORD penButtons;

static void MovePen(LONG x, LONG y)
{
    DWORD moved = (x != penX ? PK_X : 0) | (y != penY ? PK_Y : 0);
    penX = x;
    penY = y;
    if (moved & scriptContext->record.lcMoveMask)
        SendPacket(scriptContext, penX, penY, penButtons);
}

static void SetButtons(DWORD buttons)
{
    DWORD pressed = buttons & ~penButtons;
    DWORD released = penButtons & ~buttons;
    penButtons = buttons;
    if ((pressed & scriptContext->record.lcBtnDnMask)
            || (released & scriptContext->record.lcBtnUpMask))
        SendPacket(scriptContext, penX, penY, penButtons);
}

// A packet with these values whatever changed and whatever the masks, as
// from a driver that passes on every report of the tablet.
static void Report(LONG x, LONG y, DWORD buttons)
{
    penX = x;
    penY = y;
    penButtons = buttons;
    SendPacket(scriptContext, penX, penY, penButtons);
}

// One packet of `flood` or `rate`: the pen moves by dx dy (wrapping at 32
// bits); a move of 0 0 is a pen resting on the tablet, reported all the same.
static void MovePenBy(LONG dx, LONG dy)
{
    Report((LONG)((DWORD)penX + (DWORD)dx), (LONG)((DWORD)penY + (DWORD)dy), penButtons);
}

// count packets, the pen moving by dx dy each, the i-th due i/perSecond
// seconds after the first. Sleep(1) while more than two milliseconds are
// left, then Sleep(0) until the moment, which keeps the pace exact up to a
// thousand and more a second.
static void MovePenPaced(LONG count, LONG perSecond, LONG dx, LONG dy)
{
    LARGE_INTEGER start, now;
    LONGLONG twoMilliseconds = counterFrequency.QuadPart / 500;
    QueryPerformanceCounter(&start);
    for (LONG i = 0; i < count && !stopRequested; i++) {
        LONGLONG due = start.QuadPart + i * counterFrequency.QuadPart / perSecond;
        for (;;) {
            QueryPerformanceCounter(&now);
            if (now.QuadPart >= due || stopRequested)
                break;
            Sleep(due - now.QuadPart > twoMilliseconds ? 1 : 0);
        }
        MovePenBy(dx, dy);
    }
}

static void WaitForFile(const char *path)
{
    while (!stopRequested && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        WaitForSingleObject(stopEvent, 10);
}

static void RunStep(const Step *step)
{
    switch (step->kind) {
    case STEP_PEN:
        MovePen(step->value[0], step->value[1]);
        break;
    case STEP_BUTTONS:
        SetButtons((DWORD)step->value[0]);
        break;
    case STEP_REPORT:
        Report(step->value[0], step->value[1], (DWORD)step->value[2]);
        break;
    case STEP_WAIT:
        WaitForSingleObject(stopEvent, (DWORD)step->value[0]);
        break;
    case STEP_WAITFILE:
        WaitForFile(step->path);
        break;
    case STEP_FLOOD:
        for (LONG i = 0; i < step->value[0] && !stopRequested; i++)
            MovePenBy(step->value[1], step->value[2]);
        break;
    case STEP_RATE:
        MovePenPaced(step->value[0], step->value[1], step->value[2], step->value[3]);
        break;
    case STEP_POST:
        PostPacketMessage(scriptContext->owner, scriptContext->record.lcMsgBase,
                          (UINT)step->value[0], (HCTX)(UINT_PTR)(ULONG)step->value[1]);
        break;
    case STEP_POST_OPEN:
        PostPacketMessage(scriptContext->owner, scriptContext->record.lcMsgBase,
                          (UINT)step->value[0], scriptContext->handle);
        break;
    case STEP_POST_OTHER:
        PostPacketMessage(scriptContext->owner, scriptContext->record.lcMsgBase,
                          (UINT)step->value[0], ContextHandle(OTHER_HANDLE));
        break;
    case STEP_OTHER:
        SendPacket(&otherContext, step->value[0], step->value[1], (DWORD)step->value[2]);
        break;
    case STEP_DONE:
        Log("script done");
        break;
    }
}

// Runs the steps in order until the last or until WTClose stops it. The
// thread holds a reference to this library (taken by StartScript) and gives
// it back as it exits, so that a FreeLibrary by the program while the script
// runs cannot unload the code under it.
static DWORD WINAPI ScriptThread(LPVOID module)
{
    for (UINT i = 0; i < stepCount && !stopRequested; i++)
        RunStep(&steps[i]);
    if (!stopRequested && steps[stepCount - 1].kind != STEP_DONE)
        Log("script done");
    FreeLibraryAndExitThread((HMODULE)module, 0);
    return 0;
}

// Starts the pen script for this context, unless there is no script or it
// already drives another context. The driver's other context starts too,
// a copy of this one with its own handle and queue.
void StartScript(SimContext *context)
{
    HMODULE module;
    EnterCriticalSection(&driverLock);
    if (stepCount > 0 && scriptContext == NULL
            && SetUpContext(&otherContext, ContextHandle(OTHER_HANDLE), context->owner, &context->record)) {
        scriptContext = context;
        penX = 0;
        penY = 0;
        penButtons = 0;
        stopRequested = 0;
        ResetEvent(stopEvent);
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)ScriptThread, &module);
        scriptThread = CreateThread(NULL, 0, ScriptThread, module, 0, NULL);
        if (scriptThread == NULL) {
            FreeLibrary(module);
            FreeContext(&otherContext);
            scriptContext = NULL;
        }
    }
    LeaveCriticalSection(&driverLock);
}
