// The driver's queue functions and WTEnable, which only the pen test uses:
// bound by ordinal from the driver library that the dialog's binding has
// loaded.
#ifndef TABREPORT_WINTABQUEUE_H
#define TABREPORT_WINTABQUEUE_H

#include "wintab32.h"

// Each answers whether the driver has the function, binding it if needed.
bool HasPacketsGet(void);
bool HasQueueSizeGet(void);
bool HasQueueSizeSet(void);
bool HasEnable(void);

// The driver functions; each answers 0 (FALSE) where the driver lacks it.
int WINAPI WTPacketsGet(HCTX context, int maxPackets, LPVOID packets);
int WINAPI WTQueueSizeGet(HCTX context);
BOOL WINAPI WTQueueSizeSet(HCTX context, int packets);
BOOL WINAPI WTEnable(HCTX context, BOOL enable);

#endif
