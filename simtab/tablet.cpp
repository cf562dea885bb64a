// The built-in tablet: what WTInfoA answers before a scenario changes it.
#include "simtab.h"

// Default context: every field recognisable, the extents those of the axes
// below (X 0..15200, Y 0..9500, Z 0..1023).
LOGCONTEXTA defaultContext = {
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

static const char driverName[] = "SimTab Wintab driver 1.4 (simulated)";
static const char deviceName[] = "SimTab SP-608 (simulated)";
static const WORD interfaceVersion = 0x0101;
static const WORD driverVersion = 0x0104;
static const AXIS axisX = { 0, 15200, TU_CENTIMETERS, 1000 << 16 };
static const AXIS axisY = { 0, 9500, TU_CENTIMETERS, 1000 << 16 };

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

void SetBuiltInAnswers(void)
{
    SetAnswer(WTI_INTERFACE, IFC_WINTABID, driverName, sizeof driverName);
    SetAnswer(WTI_INTERFACE, 2, &interfaceVersion, sizeof interfaceVersion);
    SetAnswer(WTI_INTERFACE, IFC_IMPLVERSION, &driverVersion, sizeof driverVersion);
    SetAnswer(WTI_DEFCONTEXT, 0, &defaultContext, sizeof defaultContext);
    SetAnswer(WTI_DEVICES, DVC_NAME, deviceName, sizeof deviceName);
    SetAnswer(WTI_DEVICES, DVC_X, &axisX, sizeof axisX);
    SetAnswer(WTI_DEVICES, DVC_Y, &axisY, sizeof axisY);
}

