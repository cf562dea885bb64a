/* xtablet: an Xorg input driver for tests. Each InputDevice section using it
 * is one tablet tool (a stylus or an eraser) with five absolute valuators in
 * the order tablet clients read them (X, Y, pressure, tilt X, tilt Y), a
 * proximity class and three buttons. It moves only when told: it reads one
 * command a line from the FIFO named by the option "Fifo":
 *
 *   proximity in X Y PRESSURE TILTX TILTY
 *   proximity out
 *   motion X Y PRESSURE TILTX TILTY
 *   button N down|up               (N 1 to 3)
 *
 * and posts the matching event, every one carrying all five valuators (a
 * client reading the valuators of an event sees the whole state, whatever
 * changed); values beyond an axis's range are clamped to it. A proximity
 * event does not move the pointer: a motion after it does. Lines it cannot
 * read are logged and ignored.
 *
 * Options: "Tool" "stylus" or "eraser" (the device type), "Fifo" PATH,
 * "MinX"/"MaxX", "MinY"/"MaxY", "MaxPressure" (from 0), "MinTilt"/"MaxTilt"
 * (both tilt axes), "Resolution" (X and Y counts per metre). */

#ifdef HAVE_XORG_CONFIG_H
#include <xorg-config.h>
#endif
#include <xorg-server.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <exevents.h>
#include <xf86.h>
#include <xf86Module.h>
#include <xf86Xinput.h>
#include <xserver-properties.h>

#define AXES 5
#define BUTTONS 3
#define LINE_MAX_BYTES 256

enum { AXIS_X, AXIS_Y, AXIS_PRESSURE, AXIS_TILT_X, AXIS_TILT_Y };

typedef struct {
    int min[AXES];
    int max[AXES];
    int resolution;
    int valuators[AXES];        /* the tool's state, sent with every event */
    char line[LINE_MAX_BYTES];  /* a command not yet ended by a newline */
    size_t used;
} Tool;

static const char *axis_labels[AXES] = {
    AXIS_LABEL_PROP_ABS_X, AXIS_LABEL_PROP_ABS_Y, AXIS_LABEL_PROP_ABS_PRESSURE,
    AXIS_LABEL_PROP_ABS_TILT_X, AXIS_LABEL_PROP_ABS_TILT_Y
};
static const char *button_labels[BUTTONS] = {
    BTN_LABEL_PROP_BTN_LEFT, BTN_LABEL_PROP_BTN_MIDDLE, BTN_LABEL_PROP_BTN_RIGHT
};

static int Clamp(const Tool *tool, int axis, int value)
{
    if (value < tool->min[axis])
        return tool->min[axis];
    if (value > tool->max[axis])
        return tool->max[axis];
    return value;
}

static void SetValuators(Tool *tool, const int *values)
{
    for (int axis = 0; axis < AXES; axis++)
        tool->valuators[axis] = Clamp(tool, axis, values[axis]);
}

/* Posts the event of one command line. */
static void RunCommand(InputInfoPtr info, const char *command)
{
    Tool *tool = info->private;
    const int *v = tool->valuators;
    DeviceIntPtr device = info->dev;
    char word[16];
    int values[AXES];
    int button;

    if (sscanf(command, "proximity in %d %d %d %d %d", &values[0], &values[1], &values[2],
               &values[3], &values[4]) == AXES) {
        SetValuators(tool, values);
        xf86PostProximityEvent(device, TRUE, 0, AXES, v[0], v[1], v[2], v[3], v[4]);
    } else if (strcmp(command, "proximity out") == 0) {
        xf86PostProximityEvent(device, FALSE, 0, AXES, v[0], v[1], v[2], v[3], v[4]);
    } else if (sscanf(command, "motion %d %d %d %d %d", &values[0], &values[1], &values[2],
                      &values[3], &values[4]) == AXES) {
        SetValuators(tool, values);
        xf86PostMotionEvent(device, TRUE, 0, AXES, v[0], v[1], v[2], v[3], v[4]);
    } else if (sscanf(command, "button %d %15s", &button, word) == 2 && button >= 1 && button <= BUTTONS
               && (!strcmp(word, "down") || !strcmp(word, "up"))) {
        xf86PostButtonEvent(device, TRUE, button, !strcmp(word, "down"), 0, AXES,
                            v[0], v[1], v[2], v[3], v[4]);
    } else {
        LogMessageVerbSigSafe(X_WARNING, 0, "%s: unknown command \"%s\"\n", info->name, command);
    }
}

/* Called by the input thread whenever the FIFO has bytes; a command may
 * arrive in pieces, so bytes wait in tool->line until their newline. */
static void ReadInput(InputInfoPtr info)
{
    Tool *tool = info->private;
    char buffer[1024];
    ssize_t count;

    while ((count = read(info->fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < count; i++) {
            if (buffer[i] != '\n') {
                if (tool->used < sizeof tool->line - 1)
                    tool->line[tool->used++] = buffer[i];
                continue;
            }
            tool->line[tool->used] = '\0';
            tool->used = 0;
            RunCommand(info, tool->line);
        }
    }
}

static int DeviceInit(DeviceIntPtr device)
{
    InputInfoPtr info = device->public.devicePrivate;
    Tool *tool = info->private;
    Atom axes[AXES], buttons[BUTTONS];
    CARD8 map[BUTTONS + 1];

    for (int i = 0; i < AXES; i++)
        axes[i] = XIGetKnownProperty(axis_labels[i]);
    for (int i = 0; i < BUTTONS; i++)
        buttons[i] = XIGetKnownProperty(button_labels[i]);
    for (int i = 0; i <= BUTTONS; i++)
        map[i] = i;

    if (!InitButtonClassDeviceStruct(device, BUTTONS, buttons, map) ||
        !InitValuatorClassDeviceStruct(device, AXES, axes, GetMotionHistorySize(), Absolute) ||
        !InitPtrFeedbackClassDeviceStruct(device, (PtrCtrlProcPtr)NoopDDA) ||
        !InitProximityClassDeviceStruct(device))
        return BadAlloc;
    for (int axis = 0; axis < AXES; axis++) {
        int resolution = axis <= AXIS_Y ? tool->resolution : 1;
        xf86InitValuatorAxisStruct(device, axis, axes[axis], tool->min[axis], tool->max[axis],
                                   resolution, 0, resolution, Absolute);
        xf86InitValuatorDefaults(device, axis);
    }
    return Success;
}

static int DeviceControl(DeviceIntPtr device, int what)
{
    InputInfoPtr info = device->public.devicePrivate;

    switch (what) {
    case DEVICE_INIT:
        return DeviceInit(device);
    case DEVICE_ON:
        xf86AddEnabledDevice(info);
        device->public.on = TRUE;
        return Success;
    case DEVICE_OFF:
    case DEVICE_CLOSE:
        if (device->public.on)
            xf86RemoveEnabledDevice(info);
        device->public.on = FALSE;
        return Success;
    }
    return BadValue;
}

static int PreInit(InputDriverPtr driver, InputInfoPtr info, int flags)
{
    Tool *tool;
    char *kind, *fifo;

    kind = xf86SetStrOption(info->options, "Tool", "stylus");
    if (strcmp(kind, "stylus") != 0 && strcmp(kind, "eraser") != 0) {
        xf86IDrvMsg(info, X_ERROR, "Tool \"%s\": use \"stylus\" or \"eraser\"\n", kind);
        free(kind);
        return BadValue;
    }
    info->type_name = strcmp(kind, "eraser") == 0 ? "ERASER" : "STYLUS";
    free(kind);

    fifo = xf86SetStrOption(info->options, "Fifo", NULL);
    if (fifo == NULL) {
        xf86IDrvMsg(info, X_ERROR, "no Fifo option\n");
        return BadValue;
    }
    /* Read-write: the device itself counts as a writer, so a feeder that
     * closes its end does not leave the FIFO at end-of-file. */
    info->fd = open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (info->fd < 0) {
        xf86IDrvMsg(info, X_ERROR, "cannot open %s: %s\n", fifo, strerror(errno));
        free(fifo);
        return BadValue;
    }
    free(fifo);

    tool = calloc(1, sizeof *tool);
    if (tool == NULL) {
        close(info->fd);
        info->fd = -1;
        return BadAlloc;
    }
    tool->min[AXIS_X] = xf86SetIntOption(info->options, "MinX", 0);
    tool->max[AXIS_X] = xf86SetIntOption(info->options, "MaxX", 20000);
    tool->min[AXIS_Y] = xf86SetIntOption(info->options, "MinY", 0);
    tool->max[AXIS_Y] = xf86SetIntOption(info->options, "MaxY", 15000);
    tool->min[AXIS_PRESSURE] = 0;
    tool->max[AXIS_PRESSURE] = xf86SetIntOption(info->options, "MaxPressure", 1023);
    tool->min[AXIS_TILT_X] = tool->min[AXIS_TILT_Y] = xf86SetIntOption(info->options, "MinTilt", -64);
    tool->max[AXIS_TILT_X] = tool->max[AXIS_TILT_Y] = xf86SetIntOption(info->options, "MaxTilt", 63);
    tool->resolution = xf86SetIntOption(info->options, "Resolution", 100000);
    for (int axis = 0; axis < AXES; axis++)
        tool->valuators[axis] = Clamp(tool, axis, 0);

    info->private = tool;
    info->device_control = DeviceControl;
    info->read_input = ReadInput;
    return Success;
}

static void UnInit(InputDriverPtr driver, InputInfoPtr info, int flags)
{
    if (info->fd >= 0)
        close(info->fd);
    info->fd = -1;
    free(info->private);
    info->private = NULL;
    xf86DeleteInput(info, flags);
}

static InputDriverRec driver = {
    1, "xtablet", NULL, PreInit, UnInit, NULL, NULL, 0
};

static void *Plug(void *module, void *options, int *major, int *minor)
{
    xf86AddInputDriver(&driver, module, 0);
    return module;
}

static XF86ModuleVersionInfo version = {
    "xtablet", MODULEVENDORSTRING, MODINFOSTRING1, MODINFOSTRING2, XORG_VERSION_CURRENT,
    1, 0, 0, ABI_CLASS_XINPUT, ABI_XINPUT_VERSION, MOD_CLASS_XINPUT, {0, 0, 0, 0}
};

_X_EXPORT XF86ModuleData xtabletModuleData = { &version, Plug, NULL };
