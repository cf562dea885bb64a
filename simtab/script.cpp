// The pen script: its steps run in order on a driver thread, one context at
// a time.
#include "simtab.h"

SimContext *scriptContext;
HANDLE scriptThread;
HANDLE stopEvent;
volatile LONG stopRequested;

// The pen, used by the script thread only.
static SimPen pen;

// A packet when a field that changed is in the context's move mask.
static void SendIfMoved(DWORD changed)
{
    if (changed & scriptContext->record.lcMoveMask)
        SendPacket(scriptContext, &pen);
}

static void MovePen(LONG x, LONG y)
{
    DWORD moved = (x != pen.x ? PK_X : 0) | (y != pen.y ? PK_Y : 0);
    pen.x = x;
    pen.y = y;
    SendIfMoved(moved);
}

static void SetButtons(DWORD buttons)
{
    DWORD pressed = buttons & ~pen.buttons;
    DWORD released = pen.buttons & ~buttons;
    pen.buttons = buttons;
    if ((pressed & scriptContext->record.lcBtnDnMask)
            || (released & scriptContext->record.lcBtnUpMask))
        SendPacket(scriptContext, &pen);
}

static void SetPressure(DWORD normal, DWORD tangential)
{
    DWORD changed = (normal != pen.normalPressure ? PK_NORMAL_PRESSURE : 0)
                  | (tangential != pen.tangentPressure ? PK_TANGENT_PRESSURE : 0);
    pen.normalPressure = normal;
    pen.tangentPressure = tangential;
    SendIfMoved(changed);
}

static void SetTilt(LONG azimuth, LONG altitude, LONG twist)
{
    LONG orientation[3] = { azimuth, altitude, twist };
    DWORD changed = memcmp(orientation, pen.orientation, sizeof orientation) != 0 ? PK_ORIENTATION : 0;
    memcpy(pen.orientation, orientation, sizeof orientation);
    SendIfMoved(changed);
}

// A packet with these values whatever changed and whatever the masks, as
// from a driver that passes on every report of the tablet.
static void Report(LONG x, LONG y, DWORD buttons)
{
    pen.x = x;
    pen.y = y;
    pen.buttons = buttons;
    SendPacket(scriptContext, &pen);
}

// One packet of `flood` or `rate`: the pen moves by dx dy and its pressure
// by dp (wrapping at 32 bits); a move of 0 0 is a pen resting on the tablet,
// reported all the same. While the owner's message queue is full the thread
// gives way, so that an endless flood does not spin.
static void MovePenBy(LONG dx, LONG dy, LONG dp)
{
    pen.x = (LONG)((DWORD)pen.x + (DWORD)dx);
    pen.y = (LONG)((DWORD)pen.y + (DWORD)dy);
    pen.normalPressure += (DWORD)dp;
    if (!SendPacket(scriptContext, &pen))
        Sleep(1);
}

static BOOL More(LONGLONG done, LONG count)
{
    return (count == ENDLESS || done < count) && !stopRequested;
}

// count packets (ENDLESS: until the context closes), the pen moving by dx dy
// and its pressure by dp each, the i-th due i/perSecond seconds after the
// first. Sleep(1) while more than two milliseconds are left, then Sleep(0)
// until the moment, which keeps the pace exact up to a thousand and more a
// second.
static void MovePenPaced(LONG count, LONG perSecond, LONG dx, LONG dy, LONG dp)
{
    LARGE_INTEGER start, now;
    LONGLONG twoMilliseconds = counterFrequency.QuadPart / 500;
    QueryPerformanceCounter(&start);
    for (LONGLONG i = 0; More(i, count); i++) {
        LONGLONG due = start.QuadPart + i * counterFrequency.QuadPart / perSecond;
        for (;;) {
            QueryPerformanceCounter(&now);
            if (now.QuadPart >= due || stopRequested)
                break;
            Sleep(due - now.QuadPart > twoMilliseconds ? 1 : 0);
        }
        MovePenBy(dx, dy, dp);
    }
}

// The next packet of the script's context has this serial number, and the
// ones after it count on from there.
static void SetSerial(DWORD serial)
{
    EnterCriticalSection(&driverLock);
    scriptContext->nextSerial = serial;
    LeaveCriticalSection(&driverLock);
}

// The other context's packet: the pen as it is, at these X, Y and buttons.
static void SendOther(LONG x, LONG y, DWORD buttons)
{
    SimPen other = pen;
    other.x = x;
    other.y = y;
    other.buttons = buttons;
    SendPacket(&otherContext, &other);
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
    case STEP_PRESSURE:
        SetPressure((DWORD)step->value[0], (DWORD)step->value[1]);
        break;
    case STEP_TILT:
        SetTilt(step->value[0], step->value[1], step->value[2]);
        break;
    case STEP_CURSOR:
        pen.cursor = (DWORD)step->value[0];
        pen.inverted = step->value[1];
        break;
    case STEP_PROXIMITY:
        pen.outside = !step->value[0];
        SendProximity(scriptContext, &pen, step->value[0], step->value[1]);
        break;
    case STEP_SERIAL:
        SetSerial((DWORD)step->value[0]);
        break;
    case STEP_WAIT:
        WaitForSingleObject(stopEvent, (DWORD)step->value[0]);
        break;
    case STEP_WAITFILE:
        WaitForFile(step->path);
        break;
    case STEP_FLOOD:
        for (LONGLONG i = 0; More(i, step->value[0]); i++)
            MovePenBy(step->value[1], step->value[2], step->value[3]);
        break;
    case STEP_RATE:
        MovePenPaced(step->value[0], step->value[1], step->value[2], step->value[3], step->value[4]);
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
        SendOther(step->value[0], step->value[1], (DWORD)step->value[2]);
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
        ZeroMemory(&pen, sizeof pen);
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
