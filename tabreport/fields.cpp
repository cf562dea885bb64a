// The tablet driver's information categories, field by field.
#include "fields.h"

#include <stddef.h>

// Packet fields, in the order of their bits (and of their place in a packet).
static const Name packetFields[] = {
    { 0x0001, "PK_CONTEXT" },
    { 0x0002, "PK_STATUS" },
    { 0x0004, "PK_TIME" },
    { 0x0008, "PK_CHANGED" },
    { 0x0010, "PK_SERIAL_NUMBER" },
    { 0x0020, "PK_CURSOR" },
    { 0x0040, "PK_BUTTONS" },
    { 0x0080, "PK_X" },
    { 0x0100, "PK_Y" },
    { 0x0200, "PK_Z" },
    { 0x0400, "PK_NORMAL_PRESSURE" },
    { 0x0800, "PK_TANGENT_PRESSURE" },
    { 0x1000, "PK_ORIENTATION" },
    { 0x2000, "PK_ROTATION" },
    { 0, NULL }
};

static const Name contextOptions[] = {
    { 0x0001, "CXO_SYSTEM" },
    { 0x0002, "CXO_PEN" },
    { 0x0004, "CXO_MESSAGES" },
    { 0x0008, "CXO_CSRMESSAGES" },
    { 0x4000, "CXO_MGNINSIDE" },
    { 0x8000, "CXO_MARGIN" },
    { 0, NULL }
};

static const Name contextStatus[] = {
    { 0x0001, "CXS_DISABLED" },
    { 0x0002, "CXS_OBSCURED" },
    { 0x0004, "CXS_ONTOP" },
    { 0, NULL }
};

static const Name contextLocks[] = {
    { 0x0001, "CXL_INSIZE" },
    { 0x0002, "CXL_INASPECT" },
    { 0x0004, "CXL_SENSITIVITY" },
    { 0x0008, "CXL_MARGIN" },
    { 0x0010, "CXL_SYSOUT" },
    { 0, NULL }
};

static const Name hardware[] = {
    { 0x0001, "integrated" },
    { 0x0002, "touch" },
    { 0x0004, "hard proximity" },
    { 0x0008, "physical cursor ids" },
    { 0, NULL }
};

static const Name cursorCapabilities[] = {
    { 0x0001, "multimode" },
    { 0x0002, "aggregate" },
    { 0x0004, "invert" },
    { 0, NULL }
};

static const Name extensionTags[] = {
    { 0, "out-of-bounds tracking" },
    { 1, "function keys" },
    { 2, "tilt" },
    { 3, "cursor mask" },
    { 4, "extended button mask" },
    { 0, NULL }
};

const Field interfaceFields[INTERFACE_FIELDS] = {
    { "IFC_WINTABID", VALUE_TEXT, 0, NULL },
    { "IFC_SPECVERSION", VALUE_VERSION, 1, NULL },
    { "IFC_IMPLVERSION", VALUE_VERSION, 1, NULL },
    { "IFC_NDEVICES", VALUE_COUNT, 1, NULL },
    { "IFC_NCURSORS", VALUE_COUNT, 1, NULL },
    { "IFC_NCONTEXTS", VALUE_UINT, 1, NULL },
    { "IFC_CTXOPTIONS", VALUE_MASK, 1, contextOptions },
    { "IFC_CTXSAVESIZE", VALUE_UINT, 1, NULL },
    { "IFC_NEXTENSIONS", VALUE_COUNT, 1, NULL },
    { "IFC_NMANAGERS", VALUE_UINT, 1, NULL }
};

const Field statusFields[STATUS_FIELDS] = {
    { "STA_CONTEXTS", VALUE_UINT, 1, NULL },
    { "STA_SYSCTXS", VALUE_UINT, 1, NULL },
    { "STA_PKTRATE", VALUE_UINT, 1, NULL },
    { "STA_PKTDATA", VALUE_MASK, 1, packetFields },
    { "STA_MANAGERS", VALUE_UINT, 1, NULL },
    { "STA_SYSTEM", VALUE_BOOL, 1, NULL },
    { "STA_BUTTONUSE", VALUE_MASK, 1, NULL },
    { "STA_SYSBTNUSE", VALUE_MASK, 1, NULL }
};

// The record's name is 40 characters; every other field is 32 bits.
const Field contextFields[CONTEXT_FIELDS] = {
    { "CTX_NAME", VALUE_TEXT, 40, NULL },
    { "CTX_OPTIONS", VALUE_MASK, 1, contextOptions },
    { "CTX_STATUS", VALUE_MASK, 1, contextStatus },
    { "CTX_LOCKS", VALUE_MASK, 1, contextLocks },
    { "CTX_MSGBASE", VALUE_UINT, 1, NULL },
    { "CTX_DEVICE", VALUE_UINT, 1, NULL },
    { "CTX_PKTRATE", VALUE_UINT, 1, NULL },
    { "CTX_PKTDATA", VALUE_MASK, 1, packetFields },
    { "CTX_PKTMODE", VALUE_MASK, 1, packetFields },
    { "CTX_MOVEMASK", VALUE_MASK, 1, packetFields },
    { "CTX_BTNDNMASK", VALUE_MASK, 1, NULL },
    { "CTX_BTNUPMASK", VALUE_MASK, 1, NULL },
    { "CTX_INORGX", VALUE_INT, 1, NULL },
    { "CTX_INORGY", VALUE_INT, 1, NULL },
    { "CTX_INORGZ", VALUE_INT, 1, NULL },
    { "CTX_INEXTX", VALUE_INT, 1, NULL },
    { "CTX_INEXTY", VALUE_INT, 1, NULL },
    { "CTX_INEXTZ", VALUE_INT, 1, NULL },
    { "CTX_OUTORGX", VALUE_INT, 1, NULL },
    { "CTX_OUTORGY", VALUE_INT, 1, NULL },
    { "CTX_OUTORGZ", VALUE_INT, 1, NULL },
    { "CTX_OUTEXTX", VALUE_INT, 1, NULL },
    { "CTX_OUTEXTY", VALUE_INT, 1, NULL },
    { "CTX_OUTEXTZ", VALUE_INT, 1, NULL },
    { "CTX_SENSX", VALUE_FIX32, 1, NULL },
    { "CTX_SENSY", VALUE_FIX32, 1, NULL },
    { "CTX_SENSZ", VALUE_FIX32, 1, NULL },
    { "CTX_SYSMODE", VALUE_BOOL, 1, NULL },
    { "CTX_SYSORGX", VALUE_INT, 1, NULL },
    { "CTX_SYSORGY", VALUE_INT, 1, NULL },
    { "CTX_SYSEXTX", VALUE_INT, 1, NULL },
    { "CTX_SYSEXTY", VALUE_INT, 1, NULL },
    { "CTX_SYSSENSX", VALUE_FIX32, 1, NULL },
    { "CTX_SYSSENSY", VALUE_FIX32, 1, NULL }
};

// Asked alone, the name is a text of its own length.
const Field contextNameField = { "CTX_NAME", VALUE_TEXT, 0, NULL };

const Field packetMaskField = { "PK", VALUE_MASK, 1, packetFields };

const Field deviceFields[DEVICE_FIELDS] = {
    { "DVC_NAME", VALUE_TEXT, 0, NULL },
    { "DVC_HARDWARE", VALUE_MASK, 1, hardware },
    { "DVC_NCSRTYPES", VALUE_UINT, 1, NULL },
    { "DVC_FIRSTCSR", VALUE_UINT, 1, NULL },
    { "DVC_PKTRATE", VALUE_UINT, 1, NULL },
    { "DVC_PKTDATA", VALUE_MASK, 1, packetFields },
    { "DVC_PKTMODE", VALUE_MASK, 1, packetFields },
    { "DVC_CSRDATA", VALUE_MASK, 1, packetFields },
    { "DVC_XMARGIN", VALUE_INT, 1, NULL },
    { "DVC_YMARGIN", VALUE_INT, 1, NULL },
    { "DVC_ZMARGIN", VALUE_INT, 1, NULL },
    { "DVC_X", VALUE_AXIS, 1, NULL },
    { "DVC_Y", VALUE_AXIS, 1, NULL },
    { "DVC_Z", VALUE_AXIS, 1, NULL },
    { "DVC_NPRESSURE", VALUE_AXIS, 1, NULL },
    { "DVC_TPRESSURE", VALUE_AXIS, 1, NULL },
    { "DVC_ORIENTATION", VALUE_AXIS, 3, NULL },
    { "DVC_ROTATION", VALUE_AXIS, 3, NULL },
    { "DVC_PNPID", VALUE_TEXT, 0, NULL }
};

const Field cursorFields[CURSOR_FIELDS] = {
    { "CSR_NAME", VALUE_TEXT, 0, NULL },
    { "CSR_ACTIVE", VALUE_BOOL, 1, NULL },
    { "CSR_PKTDATA", VALUE_MASK, 1, packetFields },
    { "CSR_BUTTONS", VALUE_BYTE, 1, NULL },
    { "CSR_BUTTONBITS", VALUE_BYTE, 1, NULL },
    { "CSR_BTNNAMES", VALUE_NAMES, 0, NULL },
    { "CSR_BUTTONMAP", VALUE_BYTE, 32, NULL },
    { "CSR_SYSBTNMAP", VALUE_BYTE, 32, NULL },
    { "CSR_NPBUTTON", VALUE_BYTE, 1, NULL },
    { "CSR_NPBTNMARKS", VALUE_UINT, 2, NULL },
    { "CSR_NPRESPONSE", VALUE_UINT, 0, NULL },
    { "CSR_TPBUTTON", VALUE_BYTE, 1, NULL },
    { "CSR_TPBTNMARKS", VALUE_UINT, 2, NULL },
    { "CSR_TPRESPONSE", VALUE_UINT, 0, NULL },
    { "CSR_PHYSID", VALUE_UINT, 1, NULL },
    { "CSR_MODE", VALUE_UINT, 1, NULL },
    { "CSR_MINPKTDATA", VALUE_MASK, 1, packetFields },
    { "CSR_MINBUTTONS", VALUE_UINT, 1, NULL },
    { "CSR_CAPABILITIES", VALUE_MASK, 1, cursorCapabilities },
    { "CSR_TYPE", VALUE_UINT, 1, NULL }
};

const Field extensionFields[EXTENSION_FIELDS] = {
    { "EXT_NAME", VALUE_TEXT, 0, NULL },
    { "EXT_TAG", VALUE_CODE, 1, extensionTags },
    { "EXT_MASK", VALUE_MASK, 1, NULL },
    { "EXT_SIZE", VALUE_UINT, 2, NULL },
    { "EXT_AXES", VALUE_AXIS, 0, NULL },
    { "EXT_DEFAULT", VALUE_HEX_BYTE, 0, NULL },
    { "EXT_DEFCONTEXT", VALUE_HEX_BYTE, 0, NULL },
    { "EXT_DEFSYSCTX", VALUE_HEX_BYTE, 0, NULL }
};

const Field extensionCursorField = { "EXT_CURSORS", VALUE_HEX_BYTE, 0, NULL };
