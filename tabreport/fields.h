// The tablet driver's information categories and the fields of each, with
// the interface's own names. Field i of a category is its index i + 1.
#ifndef TABREPORT_FIELDS_H
#define TABREPORT_FIELDS_H

#include "valuetext.h"

// Categories; devices, cursors, extensions and the per-device default
// contexts are numbered from their base.
#define WTI_INTERFACE   1
#define WTI_STATUS      2
#define WTI_DEFCONTEXT  3
#define WTI_DEFSYSCTX   4
#define WTI_DEVICES     100
#define WTI_CURSORS     200
#define WTI_EXTENSIONS  300
#define WTI_DDCTXS      400
#define WTI_DSCTXS      500

// The interface's counts of the numbered things.
#define IFC_NDEVICES    4
#define IFC_NCURSORS    5
#define IFC_NEXTENSIONS 9

// Extension data for cursor m is index EXT_CURSORS + m.
#define EXT_CURSORS     9

// A context is asked for whole (index 0), as a record of this size; its
// fields are in record order, and each is also index 1 (CTX_NAME) on.
#define CONTEXT_RECORD_SIZE 172
#define CTX_NAME            1
#define CSR_NAME            1

#define INTERFACE_FIELDS 10
#define STATUS_FIELDS    8
#define CONTEXT_FIELDS   34
#define DEVICE_FIELDS    19
#define CURSOR_FIELDS    20
#define EXTENSION_FIELDS 8

extern const Field interfaceFields[INTERFACE_FIELDS];
extern const Field statusFields[STATUS_FIELDS];
extern const Field contextFields[CONTEXT_FIELDS];
extern const Field deviceFields[DEVICE_FIELDS];
extern const Field cursorFields[CURSOR_FIELDS];
extern const Field extensionFields[EXTENSION_FIELDS];
extern const Field extensionCursorField;   // EXT_CURSORS + m
extern const Field contextNameField;       // CTX_NAME asked alone: a text
extern const Field packetMaskField;        // a packet-field mask

#endif
