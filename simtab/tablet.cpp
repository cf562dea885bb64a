// The built-in tablet: what WTInfoA answers before a scenario changes it.
// One device with a pen and an eraser cursor, two extensions, and the
// default contexts. An index left out here answers 0, as a driver answers
// for what its tablet does not have.
#include "simtab.h"

// Default context: every field recognisable, the extents those of the axes
// below (X 0..15200, Y 0..9500, Z 0..1023).
static const LOGCONTEXTA builtInContext = {
    "SimTab Default Context",
    0x0201,             // lcOptions
    0x0001,             // lcStatus
    0x0003,             // lcLocks
    WT_DEFBASE,         // lcMsgBase
    0,                  // lcDevice: the only device
    100,                // lcPktRate
    0x1FFF,             // lcPktData
    0x0400,             // lcPktMode
    0x1FFF,             // lcMoveMask
    0xFFFF,             // lcBtnDnMask
    0xFFFF,             // lcBtnUpMask
    0, 0, 0,            // lcInOrgX, Y, Z
    15201, 9501, 1024,  // lcInExtX, Y, Z
    0, 0, 0,            // lcOutOrgX, Y, Z
    15201, 9501, 1024,  // lcOutExtX, Y, Z
    0x10000, 0x10000, 0x10000, // lcSensX, Y, Z
    FALSE,              // lcSysMode
    0, 0, 1024, 768,    // lcSysOrgX, Y, lcSysExtX, Y
    0x10000, 0x10000    // lcSysSensX, Y
};


// The default system context: the default context as the system cursor's.
static const LOGCONTEXTA builtInSystemContext = {
    "SimTab System Context",
    0x0001,             // lcOptions: system
    0x0001,             // lcStatus
    0x0003,             // lcLocks
    WT_DEFBASE,         // lcMsgBase
    0,                  // lcDevice
    100,                // lcPktRate
    0x01C0,             // lcPktData: buttons, X, Y
    0,                  // lcPktMode
    0x01C0,             // lcMoveMask
    0x0007,             // lcBtnDnMask
    0x0007,             // lcBtnUpMask
    0, 0, 0,            // lcInOrgX, Y, Z
    15201, 9501, 1024,  // lcInExtX, Y, Z
    0, 0, 0,            // lcOutOrgX, Y, Z
    1024, 768, 1024,    // lcOutExtX, Y, Z
    0x10000, 0x10000, 0x10000, // lcSensX, Y, Z
    FALSE,              // lcSysMode
    0, 0, 1024, 768,    // lcSysOrgX, Y, lcSysExtX, Y
    0x18000, 0x18000    // lcSysSensX, Y: 1.5
};

// Each default context has a record of its own, so that a scenario can map
// each one differently: the interface's (categories 3 and 4) and device 0's
// (400 and 500) from the start, other devices' when a scenario maps them.
LOGCONTEXTA defaultContext, deviceContext;
static LOGCONTEXTA systemContext, deviceSystemContext;

static const char driverName[] = "SimTab Wintab driver 1.4 (simulated)";
static const WORD interfaceVersion = 0x0101;
static const WORD driverVersion = 0x0104;

// IFC_NDEVICES (4) to IFC_NMANAGERS (10), in index order.
static const UINT interfaceValues[] = {
    1,              // devices
    2,              // cursors
    MAX_CONTEXTS,   // contexts
    0xC00F,         // context options: system, pen, messages, cursor messages, margin inside, margin
    200,            // context save size
    2,              // extensions
    1               // managers
};

// STA_CONTEXTS (1) to STA_SYSBTNUSE (8), in index order; fixed, whatever
// contexts are open.
static const DWORD statusValues[] = {
    0,              // contexts
    0,              // system contexts
    100,            // packet rate
    0x1FFF,         // packet data
    0,              // managers
    TRUE,           // system
    0x0007,         // buttons in use
    0x0007          // system buttons in use
};

static const char deviceName[] = "SimTab SP-608 (simulated)";
static const char devicePnpId[] = "SMT0608";

// DVC_HARDWARE (2) to DVC_ZMARGIN (11), in index order.
static const DWORD deviceValues[] = {
    0x000C,         // hardware: hard proximity, physical cursor ids
    2,              // cursor types
    0,              // first cursor
    100,            // packet rate
    0x1FFF,         // packet data
    0,              // packet mode: every field absolute
    0x1420,         // cursor-dependent data: cursor, normal pressure, orientation
    0, 0, 0         // margins X, Y, Z
};

static const AXIS axisX = { 0, 15200, TU_CENTIMETERS, 1000 << 16 };
static const AXIS axisY = { 0, 9500, TU_CENTIMETERS, 1000 << 16 };
static const AXIS axisZ = { 0, 1023, TU_NONE, 0 };
static const AXIS pressure = { 0, 1023, TU_NONE, 0 };
// Tilt: azimuth and altitude in tenths of a degree, no twist.
static const AXIS orientation[3] = {
    { 0, 3599, TU_CIRCLE, 3600 << 16 },
    { -900, 900, TU_CIRCLE, 3600 << 16 },
    { 0, 0, TU_NONE, 0 }
};

// What WTInfoA answers for one cursor.
typedef struct SimCursor {
    const char *name;
    BOOL        active;
    DWORD       pktData;
    BYTE        buttons;
    BYTE        buttonBits;
    const char *buttonNames;    // each name with its NUL, then an empty one
    UINT        buttonNamesSize;
    BYTE        buttonMap[32];
    BYTE        systemButtonMap[32];
    BYTE        pressureButton;
    UINT        pressureMarks[2];    // release, press
    UINT        pressureResponse[8];
    DWORD       physicalId;
    UINT        mode;
    UINT        minPktData;
    UINT        minButtons;
    UINT        capabilities;
    UINT        type;
} SimCursor;

static const char penButtons[] = "Tip\0Lower switch\0Upper switch\0";
static const char eraserButtons[] = "Eraser\0";

// The two ends of one stylus: the same physical id, modes 0 and 1.
static const SimCursor cursors[] = {
    { "SimTab Pen", TRUE, 0x1FFF, 3, 2, penButtons, sizeof penButtons,
      { 0, 1, 2 }, { 1, 2, 3 }, 0, { 20, 40 },
      { 0, 146, 292, 438, 585, 731, 877, 1023 },
      0x0A1B2C3D, 0, 0x01C0, 1, 0x0005, 0x0822 },
    { "SimTab Eraser", TRUE, 0x1FFF, 1, 1, eraserButtons, sizeof eraserButtons,
      { 0 }, { 1 }, 0, { 20, 40 },
      { 0, 146, 292, 438, 585, 731, 877, 1023 },
      0x0A1B2C3D, 1, 0x01C0, 1, 0x0005, 0x082A }
};

// What WTInfoA answers for one extension; axes and per-cursor data may be
// missing (no axes, no cursors).
typedef struct SimExtension {
    const char *name;
    UINT        tag;
    DWORD       mask;
    UINT        sizes[2];       // absolute, relative
    const AXIS *axes;
    UINT        axisCount;
    BYTE        defaultData[4];
    BYTE        contextData[4];
    BYTE        systemContextData[4];
    const BYTE *cursorData;     // four bytes for each cursor
} SimExtension;

static const AXIS tiltAxes[2] = {
    { -60, 60, TU_CIRCLE, 360 << 16 },
    { -60, 60, TU_CIRCLE, 360 << 16 }
};
static const BYTE tiltCursors[2][4] = { { 1 }, { 1 } };

static const SimExtension extensions[] = {
    { "SimTab Tilt", 2, 0x4000, { 8, 8 }, tiltAxes, 2, { 1 }, { 1 }, { 0 }, tiltCursors[0] },
    { "SimTab Function Keys", 1, 0x8000, { 4, 4 }, NULL, 0, { 0 }, { 0 }, { 0 }, NULL }
};

#define FIELD(name, isSigned) { #name, FIELD_OFFSET(LOGCONTEXTA, name), isSigned }
const ContextField contextFields[] = {
    FIELD(lcOptions, FALSE), FIELD(lcStatus, FALSE), FIELD(lcLocks, FALSE),
    FIELD(lcMsgBase, FALSE), FIELD(lcDevice, FALSE), FIELD(lcPktRate, FALSE),
    FIELD(lcPktData, FALSE), FIELD(lcPktMode, FALSE), FIELD(lcMoveMask, FALSE),
    FIELD(lcBtnDnMask, FALSE), FIELD(lcBtnUpMask, FALSE),
    FIELD(lcInOrgX, TRUE), FIELD(lcInOrgY, TRUE), FIELD(lcInOrgZ, TRUE),
    FIELD(lcInExtX, TRUE), FIELD(lcInExtY, TRUE), FIELD(lcInExtZ, TRUE),
    FIELD(lcOutOrgX, TRUE), FIELD(lcOutOrgY, TRUE), FIELD(lcOutOrgZ, TRUE),
    FIELD(lcOutExtX, TRUE), FIELD(lcOutExtY, TRUE), FIELD(lcOutExtZ, TRUE),
    FIELD(lcSensX, FALSE), FIELD(lcSensY, FALSE), FIELD(lcSensZ, FALSE),
    FIELD(lcSysMode, TRUE),
    FIELD(lcSysOrgX, TRUE), FIELD(lcSysOrgY, TRUE),
    FIELD(lcSysExtX, TRUE), FIELD(lcSysExtY, TRUE),
    FIELD(lcSysSensX, FALSE), FIELD(lcSysSensY, FALSE)
};
const UINT contextFieldCount = sizeof contextFields / sizeof contextFields[0];

static void SetText(UINT category, UINT index, const char *text)
{
    SetAnswer(category, index, text, strlen(text) + 1);
}

// Index 0 answers the whole record, indices 1 to 34 its fields.
static void SetContextAnswers(UINT category, LOGCONTEXTA *context)
{
    SetAnswer(category, 0, context, sizeof *context);
    SetAnswer(category, 1, context->lcName, LCNAMELEN);
    for (UINT i = 0; i < contextFieldCount; i++)
        SetAnswer(category, i + 2, (const BYTE *)context + contextFields[i].offset, sizeof(DWORD));
}

static void SetCursorAnswers(UINT category, const SimCursor *cursor)
{
    SetText(category, 1, cursor->name);
    SetAnswer(category, 2, &cursor->active, sizeof cursor->active);
    SetAnswer(category, 3, &cursor->pktData, sizeof cursor->pktData);
    SetAnswer(category, 4, &cursor->buttons, sizeof cursor->buttons);
    SetAnswer(category, 5, &cursor->buttonBits, sizeof cursor->buttonBits);
    SetAnswer(category, 6, cursor->buttonNames, cursor->buttonNamesSize);
    SetAnswer(category, 7, cursor->buttonMap, sizeof cursor->buttonMap);
    SetAnswer(category, 8, cursor->systemButtonMap, sizeof cursor->systemButtonMap);
    SetAnswer(category, 9, &cursor->pressureButton, sizeof cursor->pressureButton);
    SetAnswer(category, 10, cursor->pressureMarks, sizeof cursor->pressureMarks);
    SetAnswer(category, 11, cursor->pressureResponse, sizeof cursor->pressureResponse);
    // 12 to 14, tangential pressure: the stylus has none.
    SetAnswer(category, 15, &cursor->physicalId, sizeof cursor->physicalId);
    SetAnswer(category, 16, &cursor->mode, sizeof cursor->mode);
    SetAnswer(category, 17, &cursor->minPktData, sizeof cursor->minPktData);
    SetAnswer(category, 18, &cursor->minButtons, sizeof cursor->minButtons);
    SetAnswer(category, 19, &cursor->capabilities, sizeof cursor->capabilities);
    SetAnswer(category, 20, &cursor->type, sizeof cursor->type);
}

static void SetExtensionAnswers(UINT category, const SimExtension *extension)
{
    SetText(category, 1, extension->name);
    SetAnswer(category, 2, &extension->tag, sizeof extension->tag);
    SetAnswer(category, 3, &extension->mask, sizeof extension->mask);
    SetAnswer(category, 4, extension->sizes, sizeof extension->sizes);
    if (extension->axes != NULL)
        SetAnswer(category, 5, extension->axes, extension->axisCount * sizeof(AXIS));
    SetAnswer(category, 6, extension->defaultData, sizeof extension->defaultData);
    SetAnswer(category, 7, extension->contextData, sizeof extension->contextData);
    SetAnswer(category, 8, extension->systemContextData, sizeof extension->systemContextData);
    for (UINT i = 0; extension->cursorData != NULL && i < ARRAYSIZE(cursors); i++)
        SetAnswer(category, 9 + i, extension->cursorData + 4 * i, 4);
}

LOGCONTEXTA *MappedContext(UINT category)
{
    if (category == WTI_DEFCONTEXT)
        return &defaultContext;
    if (category == WTI_DEFSYSCTX)
        return &systemContext;
    if (category == WTI_DDCTXS)
        return &deviceContext;
    if (category == WTI_DSCTXS)
        return &deviceSystemContext;
    BOOL digitizing = category > WTI_DDCTXS && category < WTI_DDCTXS + 100;
    if (!digitizing && !(category > WTI_DSCTXS && category < WTI_DSCTXS + 100))
        return NULL;
    const InfoAnswer *answer = FindAnswer(category, 0);
    if (answer != NULL && answer->size == sizeof(LOGCONTEXTA))
        return (LOGCONTEXTA *)answer->data;
    LOGCONTEXTA *context = (LOGCONTEXTA *)NewData(sizeof(LOGCONTEXTA));
    if (context == NULL)
        return NULL;
    *context = digitizing ? builtInContext : builtInSystemContext;
    context->lcDevice = category % 100;
    SetContextAnswers(category, context);
    return context;
}

void SetBuiltInAnswers(void)
{
    defaultContext = deviceContext = builtInContext;
    systemContext = deviceSystemContext = builtInSystemContext;

    SetText(WTI_INTERFACE, IFC_WINTABID, driverName);
    SetAnswer(WTI_INTERFACE, IFC_SPECVERSION, &interfaceVersion, sizeof interfaceVersion);
    SetAnswer(WTI_INTERFACE, IFC_IMPLVERSION, &driverVersion, sizeof driverVersion);
    for (UINT i = 0; i < ARRAYSIZE(interfaceValues); i++)
        SetAnswer(WTI_INTERFACE, 4 + i, &interfaceValues[i], sizeof interfaceValues[i]);
    for (UINT i = 0; i < ARRAYSIZE(statusValues); i++)
        SetAnswer(WTI_STATUS, 1 + i, &statusValues[i], sizeof statusValues[i]);

    // The default contexts, which are also those of the only device.
    SetContextAnswers(WTI_DEFCONTEXT, &defaultContext);
    SetContextAnswers(WTI_DEFSYSCTX, &systemContext);
    SetContextAnswers(WTI_DDCTXS, &deviceContext);
    SetContextAnswers(WTI_DSCTXS, &deviceSystemContext);

    SetText(WTI_DEVICES, DVC_NAME, deviceName);
    for (UINT i = 0; i < ARRAYSIZE(deviceValues); i++)
        SetAnswer(WTI_DEVICES, 2 + i, &deviceValues[i], sizeof deviceValues[i]);
    SetAnswer(WTI_DEVICES, DVC_X, &axisX, sizeof axisX);
    SetAnswer(WTI_DEVICES, DVC_Y, &axisY, sizeof axisY);
    SetAnswer(WTI_DEVICES, 14, &axisZ, sizeof axisZ);
    SetAnswer(WTI_DEVICES, 15, &pressure, sizeof pressure);
    // 16, tangential pressure, and 18, rotation: the tablet has none.
    SetAnswer(WTI_DEVICES, 17, orientation, sizeof orientation);
    SetText(WTI_DEVICES, 19, devicePnpId);

    for (UINT i = 0; i < ARRAYSIZE(cursors); i++)
        SetCursorAnswers(WTI_CURSORS + i, &cursors[i]);
    for (UINT i = 0; i < ARRAYSIZE(extensions); i++)
        SetExtensionAnswers(WTI_EXTENSIONS + i, &extensions[i]);
}
