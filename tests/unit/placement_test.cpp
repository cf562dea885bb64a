// Where the pen lands: the screens, the driver's files, each default
// context's mapping and the findings, for layouts of monitors and mappings
// of a stand-in driver's default contexts.
#include "driverfiles.h"
#include "findings.h"
#include "mapping.h"
#include "screens.h"

#include <gtest/gtest.h>

#include "filetext.h"
#include "standin.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void Put32(Bytes &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (unsigned char)(value >> (8 * i));
}

Bytes U32(uint32_t value)
{
    Bytes bytes(4);
    Put32(bytes, 0, value);
    return bytes;
}

struct Area {
    int32_t x, y, w, h;
};

// A default context record: its name, device, tablet area, screen area
// and mode; every other field 0.
Bytes Record(const char *name, Area tablet, Area screen, bool relative = false, uint32_t device = 0)
{
    Bytes record(172, 0);
    memcpy(record.data(), name, strlen(name));
    Put32(record, 56, device);
    Put32(record, 84, (uint32_t)tablet.x);
    Put32(record, 88, (uint32_t)tablet.y);
    Put32(record, 96, (uint32_t)tablet.w);
    Put32(record, 100, (uint32_t)tablet.h);
    Put32(record, 144, relative);
    Put32(record, 148, (uint32_t)screen.x);
    Put32(record, 152, (uint32_t)screen.y);
    Put32(record, 156, (uint32_t)screen.w);
    Put32(record, 160, (uint32_t)screen.h);
    return record;
}

// An AXIS record; the resolution in 16.16.
Bytes Axis(int32_t min, int32_t max, uint32_t units, uint32_t resolution)
{
    Bytes axis(16);
    Put32(axis, 0, (uint32_t)min);
    Put32(axis, 4, (uint32_t)max);
    Put32(axis, 8, units);
    Put32(axis, 12, resolution);
    return axis;
}

const uint32_t CENTIMETRES = 2, INCHES = 1;

// Device 0's axes: 0..16000 and 0..10000 counts at 1000 a centimetre, a
// tablet of 160 x 100 mm; the two default contexts of the interface.
void Tablet(Area digitizingTablet, Area digitizingScreen, Area systemTablet, Area systemScreen)
{
    answers.clear();
    answers[{ 100, 12 }] = Axis(0, 16000, CENTIMETRES, 1000 << 16);
    answers[{ 100, 13 }] = Axis(0, 10000, CENTIMETRES, 1000 << 16);
    answers[{ 3, 0 }] = Record("Digitizing", digitizingTablet, digitizingScreen);
    answers[{ 4, 0 }] = Record("System", systemTablet, systemScreen);
}

struct Display {
    int32_t x, y, w, h;
    uint32_t dpi;
};

ScreenLayout Layout(const std::vector<Display> &displays)
{
    ScreenLayout layout;
    memset(&layout, 0, sizeof layout);
    layout.systemDpi = 96;
    layout.awareness = AWARENESS_PER_MONITOR_V2;
    for (const Display &display : displays) {
        Monitor *monitor = &layout.monitors[layout.monitorCount];
        snprintf(monitor->name, sizeof monitor->name, "\\\\.\\DISPLAY%u", layout.monitorCount + 1);
        monitor->described = true;
        monitor->area = { display.x, display.y, display.x + display.w, display.y + display.h };
        monitor->work = monitor->area;
        monitor->primary = layout.monitorCount == 0;
        monitor->dpi = display.dpi;
        monitor->ownDpi = true;
        if (layout.monitorCount == 0 || display.x < layout.desktop.left)
            layout.desktop.left = display.x;
        if (layout.monitorCount == 0 || display.y < layout.desktop.top)
            layout.desktop.top = display.y;
        if (layout.monitorCount == 0 || display.x + display.w > layout.desktop.right)
            layout.desktop.right = display.x + display.w;
        if (layout.monitorCount == 0 || display.y + display.h > layout.desktop.bottom)
            layout.desktop.bottom = display.y + display.h;
        layout.desktopKnown = true;
        layout.monitorCount++;
    }
    return layout;
}

DriverFiles NoCopies()
{
    DriverFiles files;
    memset(&files, 0, sizeof files);
    return files;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The findings' lines, without their heading.
std::vector<std::string> Findings(const ScreenLayout &layout, const DriverFiles &files = NoCopies())
{
    static Placement placement;
    ReadPlacement(Ask, &placement);
    FILE *file = NewTextFile();
    WriteFindings(file, &placement, &layout, &files);
    std::vector<std::string> lines = Lines(TextOf(file));
    EXPECT_EQ("", lines.at(0));
    EXPECT_EQ("findings", lines.at(1));
    return std::vector<std::string>(lines.begin() + 2, lines.end());
}

std::string MappingText(const ScreenLayout &layout)
{
    static Placement placement;
    ReadPlacement(Ask, &placement);
    FILE *file = NewTextFile();
    WriteMapping(file, &placement, &layout);
    return TextOf(file);
}

const char *const PROPORTIONS = "use the driver's proportional setting (\"force proportions\"), which leaves part "
                                "of the tablet unused";

TEST(Mapping, EachContextsAreasShapesAndShareOfEachMonitor)
{
    // Two monitors side by side, as on the real X server: the digitizing
    // context over the whole desktop, the system context on the primary.
    Tablet({ 0, 0, 16000, 10000 }, { 0, 0, 3200, 1080 }, { 0, 0, 16000, 10000 }, { 0, 0, 1920, 1080 });
    ScreenLayout layout = Layout({ { 0, 0, 1920, 1080, 96 }, { 1920, 0, 1280, 1024, 96 } });
    EXPECT_EQ("\n"
              "mapping of the default digitizing context \"Digitizing\"\n"
              "  tablet area      16000 x 10000 counts at 0,0, 160.0 x 100.0 mm, aspect ratio 1.60\n"
              "  screen area      3200 x 1080 pixels at 0,0, aspect ratio 2.96\n"
              "  monitor 1        all of it\n"
              "  monitor 2        all of it\n"
              "  off the monitors 2% of the screen area\n"
              "\n"
              "mapping of the default system context \"System\"\n"
              "  tablet area      16000 x 10000 counts at 0,0, 160.0 x 100.0 mm, aspect ratio 1.60\n"
              "  screen area      1920 x 1080 pixels at 0,0, aspect ratio 1.78\n"
              "  monitor 1        all of it\n"
              "  monitor 2        none of it\n",
              MappingText(layout));
    EXPECT_EQ(std::vector<std::string>({
                  "  the default digitizing context spreads the tablet over 2 monitors (1 and 2): to draw on one of "
                  "them, map the tablet to it in the driver's settings",
                  "  the default digitizing context reaches between the monitors: 2% of its screen area lies on no "
                  "monitor, where the cursor stops at the edge",
                  "  the default digitizing context: a circle drawn comes out 1.85 times as wide as tall (the "
                  "tablet area's aspect ratio is 1.60, the screen area's 2.96): map the tablet to one monitor in "
                  "the driver's settings",
                  "  the default system context leaves monitor 2 out of reach: the pen cannot get there",
                  "  the default system context: a circle drawn comes out 1.11 times as wide as tall (the tablet "
                  "area's aspect ratio is 1.60, the screen area's 1.78): " + std::string(PROPORTIONS),
                  "  the default contexts map the tablet to different screen areas: 3200 x 1080 at 0,0 (the "
                  "default digitizing context) and 1920 x 1080 at 0,0 (the default system context): programs "
                  "that use different ones put the pen in different places",
              }),
              Findings(layout));
}

TEST(Mapping, LayoutsAndMappingsGiveTheirFindings)
{
    struct Row {
        const char *what;
        std::vector<Display> displays;
        Area tablet, screen;   // both contexts
        std::vector<std::string> findings;
    };
    const Area whole = { 0, 0, 16000, 10000 };
    const std::string both = "  the default digitizing context and the default system context";
    const Row rows[] = {
        { "the tablet's shape on one monitor, mapped whole", { { 0, 0, 1600, 1000, 96 } }, whole,
          { 0, 0, 1600, 1000 }, {} },
        { "a circle 1.01 times as wide is no finding", { { 0, 0, 1616, 1000, 96 } }, whole, { 0, 0, 1616, 1000 },
          {} },
        { "a circle 1.02 times as wide is one", { { 0, 0, 1632, 1000, 96 } }, whole, { 0, 0, 1632, 1000 },
          { both + ": a circle drawn comes out 1.02 times as wide as tall (the tablet area's aspect ratio is 1.60, "
                   "the screen area's 1.63): " + PROPORTIONS } },
        { "a 16:10 tablet on a 16:9 monitor", { { 0, 0, 1920, 1080, 96 } }, whole, { 0, 0, 1920, 1080 },
          { both + ": a circle drawn comes out 1.11 times as wide as tall (the tablet area's aspect ratio is 1.60, "
                   "the screen area's 1.78): " + PROPORTIONS } },
        { "a 16:10 tablet on a 5:4 monitor", { { 0, 0, 1280, 1024, 96 } }, whole, { 0, 0, 1280, 1024 },
          { both + ": a circle drawn comes out 1.28 times as tall as wide (the tablet area's aspect ratio is 1.60, "
                   "the screen area's 1.25): " + PROPORTIONS } },
        { "a monitor left of the primary, both covered in their shape",
          { { 0, 0, 1600, 1000, 96 }, { -1600, 0, 1600, 1000, 96 } }, { 0, 0, 16000, 5000 }, { -1600, 0, 3200, 1000 },
          { both + " spread the tablet over 2 monitors (1 and 2): to draw on one of them, map the tablet to it in "
                   "the driver's settings" } },
        { "part of one monitor", { { 0, 0, 1920, 1080, 96 } }, { 0, 0, 16000, 9000 }, { 0, 0, 1280, 720 },
          { both + " cover only part of monitor 1 (1280 x 720 at 0,0 of its 1920 x 1080 at 0,0): the rest of it "
                   "cannot be reached with the pen" } },
        { "a 150% monitor's size as a program that is not DPI aware sees it", { { 0, 0, 1920, 1080, 144 } },
          { 0, 0, 16000, 9000 }, { 0, 0, 1280, 720 },
          { both + " cover only part of monitor 1 (1280 x 720 at 0,0 of its 1920 x 1080 at 0,0): the rest of it "
                   "cannot be reached with the pen",
            both + ": the screen area, 1280 x 720, is monitor 1's size at 150% (144 DPI) as a program that is not "
                   "DPI aware sees it: the pen stops short of the monitor's right and bottom edges",
            "  monitor 1 is scaled to 150% (144 DPI): programs that are not DPI aware see it as 1280 x 720 pixels "
            "and are enlarged by Windows; one that places the pen itself may draw off the pen tip or stop short "
            "of the edges (its Compatibility settings for high DPI can help)" } },
        { "beyond the desktop", { { 0, 0, 1920, 1080, 96 } }, { 0, 0, 16000, 7200 }, { 0, 0, 2400, 1080 },
          { both + " reach beyond the desktop: 20% of their screen area lies on no monitor, where the cursor stops "
                   "at the edge" } },
        { "off every monitor", { { 0, 0, 1920, 1080, 96 } }, whole, { 100000, 100000, 1600, 1000 },
          { both + " map the tablet to 1600 x 1000 pixels at 100000,100000, on no monitor: the pen cannot place "
                   "the cursor" } },
        { "the largest origin and extent", { { 0, 0, 1920, 1080, 96 } }, { INT_MAX, INT_MAX, INT_MAX, INT_MAX },
          { INT_MAX, INT_MAX, INT_MAX, INT_MAX },
          { both + " map the tablet to 2147483647 x 2147483647 pixels at 2147483647,2147483647, on no monitor: the "
                   "pen cannot place the cursor" } },
        { "the smallest origin, the largest extent", { { 0, 0, 1920, 1080, 96 } }, whole,
          { INT_MIN, INT_MIN, INT_MAX, INT_MAX },
          { both + " map the tablet to 2147483647 x 2147483647 pixels at -2147483648,-2147483648, on no monitor: "
                   "the pen cannot place the cursor" } },
        { "a tablet extent of 0", { { 0, 0, 1600, 1000, 96 } }, { 0, 0, 0, 10000 }, { 0, 0, 1600, 1000 },
          { "  the driver: the default digitizing context and the default system context: a tablet area with an "
            "extent of 0 or less: where the pen lands is unknown" } },
        { "negative extents", { { 0, 0, 1600, 1000, 96 } }, { 0, 0, 16000, -10000 }, { 0, 0, -1600, 1000 },
          { "  the driver: the default digitizing context and the default system context: a tablet area and a "
            "screen area with an extent of 0 or less: where the pen lands is unknown" } },
        { "no monitors listed", {}, whole, { 0, 0, 1920, 1080 },
          { both + ": a circle drawn comes out 1.11 times as wide as tall (the tablet area's aspect ratio is 1.60, "
                   "the screen area's 1.78): " + PROPORTIONS } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Tablet(row.tablet, row.screen, row.tablet, row.screen);
        std::vector<std::string> findings = Findings(Layout(row.displays));
        EXPECT_EQ(row.findings.empty() ? std::vector<std::string>({ "  none" }) : row.findings, findings);
    }
}

TEST(Mapping, OddAnswersAreSaidWithoutDividingByZero)
{
    ScreenLayout layout = Layout({ { 0, 0, 1600, 1000, 96 } });
    Tablet({ 0, 0, 0, 10000 }, { 0, 0, 1600, 0 }, { 0, 0, 16000, 10000 }, { 0, 0, 1600, 1000 });
    answers[{ 4, 0 }] = Record("Relative", { 0, 0, 16000, 10000 }, { 0, 0, 1600, 1000 }, true);
    EXPECT_EQ("\n"
              "mapping of the default digitizing context \"Digitizing\"\n"
              "  tablet area      0 x 10000 counts at 0,0: an extent of 0 or less, so its shape is unknown\n"
              "  screen area      1600 x 0 pixels at 0,0: an extent of 0 or less, so where the pen lands is unknown\n"
              "\n"
              "mapping of the default system context \"Relative\"\n"
              "  tablet area      16000 x 10000 counts at 0,0, 160.0 x 100.0 mm, aspect ratio 1.60\n"
              "  screen area      1600 x 1000 pixels at 0,0, aspect ratio 1.60; relative (CTX_SYSMODE): it sets the "
              "cursor's speed, not where the pen lands\n",
              MappingText(layout));
    // A relative mapping has nothing to say about places.
    EXPECT_EQ(std::vector<std::string>({ "  the driver: the default digitizing context: a tablet area and a screen "
                                         "area with an extent of 0 or less: where the pen lands is unknown" }),
              Findings(layout));

    ScreenLayout none = Layout({});
    Tablet({ 0, 0, 16000, 10000 }, { 0, 0, 1600, 1000 }, { 0, 0, 16000, 10000 }, { 0, 0, 1600, 1000 });
    EXPECT_EQ("\n"
              "mapping of the default digitizing context \"Digitizing\"\n"
              "  tablet area      16000 x 10000 counts at 0,0, 160.0 x 100.0 mm, aspect ratio 1.60\n"
              "  screen area      1600 x 1000 pixels at 0,0, aspect ratio 1.60\n"
              "  monitors         (none listed: where the area lies is unknown)\n",
              MappingText(none).substr(0, MappingText(none).find("\n\nmapping of the default system") + 1));
}

TEST(Mapping, AContextIsReadFieldByFieldOrLeftOutWithoutItsAreas)
{
    ScreenLayout layout = Layout({ { 0, 0, 1600, 1000, 96 } });
    Tablet({ 0, 0, 16000, 10000 }, { 0, 0, 1600, 1000 }, { 0, 0, 16000, 10000 }, { 0, 0, 800, 1000 });
    // The digitizing context only field by field, by the index of each
    // field (the name 1, then one a field from CTX_OPTIONS 2 on).
    Bytes record = answers[{ 3, 0 }];
    answers.erase({ 3, 0 });
    answers[{ 3, 1 }] = Bytes(record.begin(), record.begin() + 11);
    for (uint32_t index = 2; index <= 34; index++)
        answers[{ 3, index }] = Bytes(record.begin() + 40 + (index - 2) * 4, record.begin() + 44 + (index - 2) * 4);
    // The system context lacks its screen extent: it is left out.
    answers[{ 4, 0 }] = Bytes(171, 0);
    std::string mapping = MappingText(layout);
    EXPECT_NE(std::string::npos, mapping.find("mapping of the default digitizing context \"Digitizing\"\n"
                                              "  tablet area      16000 x 10000 counts at 0,0"));
    EXPECT_EQ(std::string::npos, mapping.find("system"));
}

TEST(Mapping, TheShapeIsTakenInMillimetresWhereTheAxesAreBelievable)
{
    struct Row {
        const char *what;
        Bytes x, y;
        const char *tabletLine;
        std::vector<std::string> findings;
    };
    const Row rows[] = {
        { "X and Y of different resolutions", Axis(0, 16000, CENTIMETRES, 1000 << 16),
          Axis(0, 5000, CENTIMETRES, 500 << 16),
          "  tablet area      16000 x 5000 counts at 0,0, 160.0 x 100.0 mm, aspect ratio 1.60", {} },
        { "X in inches, Y in centimetres", Axis(0, 16000, INCHES, 2540 << 16), Axis(0, 5000, CENTIMETRES, 500 << 16),
          "  tablet area      16000 x 5000 counts at 0,0, 160.0 x 100.0 mm, aspect ratio 1.60", {} },
        // Wine's: the X server's counts a metre in the 16.16 field of inches.
        { "a tablet hundreds of metres wide", Axis(0, 16000, INCHES, 100000), Axis(0, 5000, INCHES, 100000),
          "  tablet area      16000 x 5000 counts at 0,0, 266338.3 x 83230.7 mm, aspect ratio 3.20 (of the counts)",
          { "  the default digitizing context and the default system context: a circle drawn comes out 2.00 times "
            "as tall as wide (the tablet area's aspect ratio is 3.20, the screen area's 1.60): " + std::string(PROPORTIONS),
            "  device 0's axes make the tablet 266338.3 x 83230.7 mm (X 0..16000 TU_INCHES resolution "
            "1.52587890625): its sizes in millimetres cannot be right, and the shapes come from the counts" } },
        { "a tablet smaller than a centimetre", Axis(0, 16000, CENTIMETRES, 40000u << 16),
          Axis(0, 5000, CENTIMETRES, 1000 << 16),
          "  tablet area      16000 x 5000 counts at 0,0, 4.0 x 50.0 mm, aspect ratio 3.20 (of the counts)",
          { "  the default digitizing context and the default system context: a circle drawn comes out 2.00 times "
            "as tall as wide (the tablet area's aspect ratio is 3.20, the screen area's 1.60): " + std::string(PROPORTIONS),
            "  device 0's axes make the tablet 4.0 x 50.0 mm (X 0..16000 TU_CENTIMETERS resolution 40000): its "
            "sizes in millimetres cannot be right, and the shapes come from the counts" } },
        // Its range turned round: a size below zero, written with its sign.
        { "an X axis whose maximum is below its minimum", Axis(16000, 10, CENTIMETRES, 1000 << 16),
          Axis(0, 5000, CENTIMETRES, 500 << 16),
          "  tablet area      16000 x 5000 counts at 0,0, 160.0 x 100.0 mm, aspect ratio 3.20 (of the counts)",
          { "  the default digitizing context and the default system context: a circle drawn comes out 2.00 times "
            "as tall as wide (the tablet area's aspect ratio is 3.20, the screen area's 1.60): " + std::string(PROPORTIONS),
            "  device 0's axes make the tablet -159.9 x 100.0 mm (X 16000..10 TU_CENTIMETERS resolution 1000): its "
            "sizes in millimetres cannot be right, and the shapes come from the counts" } },
        { "no resolution", Axis(0, 16000, INCHES, 0), Axis(0, 5000, INCHES, 0),
          "  tablet area      16000 x 5000 counts at 0,0, aspect ratio 3.20",
          { "  the default digitizing context and the default system context: a circle drawn comes out 2.00 times "
            "as tall as wide (the tablet area's aspect ratio is 3.20, the screen area's 1.60): " + std::string(PROPORTIONS) } },
        { "no axes", Bytes(), Bytes(), "  tablet area      16000 x 5000 counts at 0,0, aspect ratio 3.20",
          { "  the default digitizing context and the default system context: a circle drawn comes out 2.00 times "
            "as tall as wide (the tablet area's aspect ratio is 3.20, the screen area's 1.60): " + std::string(PROPORTIONS) } },
    };
    ScreenLayout layout = Layout({ { 0, 0, 1600, 1000, 96 } });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Tablet({ 0, 0, 16000, 5000 }, { 0, 0, 1600, 1000 }, { 0, 0, 16000, 5000 }, { 0, 0, 1600, 1000 });
        answers[{ 100, 12 }] = row.x;
        answers[{ 100, 13 }] = row.y;
        EXPECT_EQ(row.tabletLine, Lines(MappingText(layout)).at(2));
        EXPECT_EQ(row.findings.empty() ? std::vector<std::string>({ "  none" }) : row.findings, Findings(layout));
    }
}

TEST(Mapping, ContextsThatPlaceThePenAlikeShareTheirFindings)
{
    // Two devices: device 0's contexts are the interface's, device 1's
    // system context maps its own tablet elsewhere; device 1 has no
    // digitizing context.
    Tablet({ 0, 0, 16000, 10000 }, { 0, 0, 1920, 1080 }, { 0, 0, 16000, 10000 }, { 0, 0, 1920, 1080 });
    answers[{ 1, 4 }] = U32(2);
    answers[{ 400, 0 }] = answers[{ 3, 0 }];
    answers[{ 500, 0 }] = answers[{ 4, 0 }];
    answers[{ 501, 0 }] = Record("Second", { 0, 0, 16000, 10000 }, { 0, 0, 1600, 1000 }, false, 1);
    answers[{ 101, 12 }] = Axis(0, 16000, CENTIMETRES, 1000 << 16);
    answers[{ 101, 13 }] = Axis(0, 10000, CENTIMETRES, 1000 << 16);
    ScreenLayout layout = Layout({ { 0, 0, 1920, 1080, 96 } });
    EXPECT_EQ(std::vector<std::string>({
                  "  the default digitizing context, the default system context, device 0's default digitizing "
                  "context and device 0's default system context: a circle drawn comes out 1.11 times as wide as "
                  "tall (the tablet area's aspect ratio is 1.60, the screen area's 1.78): " + std::string(PROPORTIONS),
                  "  device 1's default system context covers only part of monitor 1 (1600 x 1000 at 0,0 of its "
                  "1920 x 1080 at 0,0): the rest of it cannot be reached with the pen",
                  "  the default contexts map the tablet to different screen areas: 1920 x 1080 at 0,0 (the "
                  "default digitizing context, the default system context, device 0's default digitizing context, "
                  "device 0's default system context) and 1600 x 1000 at 0,0 (device 1's default system context): "
                  "programs that use different ones put the pen in different places",
              }),
              Findings(layout));
    std::string mapping = MappingText(layout);
    EXPECT_NE(std::string::npos, mapping.find("\nmapping of device 1's default system context \"Second\"\n"));
    EXPECT_EQ(std::string::npos, mapping.find("device 1's default digitizing"));
}

TEST(Screens, TheDesktopEachMonitorAndHowTabreportSeesThem)
{
    ScreenLayout layout = Layout({ { 0, 0, 3840, 2160, 192 }, { -1280, 0, 1280, 1024, 96 } });
    layout.monitors[0].work.bottom = 2100;
    layout.systemDpi = 192;
    FILE *file = NewTextFile();
    WriteScreens(file, &layout);
    EXPECT_EQ("\n"
              "screens\n"
              "  desktop          5120 x 2160 at -1280,0\n"
              "  monitors         2\n"
              "  system DPI       192 (200%)\n"
              "  tabreport sees   true pixels (per-monitor DPI aware, version 2)\n"
              "\n"
              "monitor 1 \\\\.\\DISPLAY1\n"
              "  area             3840 x 2160 at 0,0\n"
              "  work area        3840 x 2100 at 0,0\n"
              "  primary          yes\n"
              "  DPI              192 (200%)\n"
              "\n"
              "monitor 2 \\\\.\\DISPLAY2\n"
              "  area             1280 x 1024 at -1280,0\n"
              "  work area        1280 x 1024 at -1280,0\n"
              "  primary          no\n"
              "  DPI              96 (100%)\n",
              TextOf(file));
}

TEST(Screens, WhatTheSystemDoesNotTellIsSaid)
{
    struct Row {
        const char *what;
        void (*change)(ScreenLayout &);
        const char *line;
    };
    const Row rows[] = {
        { "no DPI per monitor", [](ScreenLayout &l) { l.monitors[0].ownDpi = false; l.systemDpi = 120; },
          "  DPI              120 (125%), the system's (this Windows tells no DPI per monitor)" },
        { "no DPI at all", [](ScreenLayout &l) { l.monitors[0].ownDpi = false; l.systemDpi = 0; },
          "  DPI              (not told)" },
        { "a monitor not described", [](ScreenLayout &l) { l.monitors[0].described = false; },
          "  area             (the system does not describe it)" },
        { "no monitors", [](ScreenLayout &l) { l.monitorCount = 0; }, "  monitors         none listed by the system" },
        { "more monitors than described", [](ScreenLayout &l) { l.monitorCount = 20; },
          "  monitors         20 (the first 16 described)" },
        { "no desktop", [](ScreenLayout &l) { l.desktopKnown = false; }, "  desktop          (not told)" },
        { "system DPI aware", [](ScreenLayout &l) { l.awareness = AWARENESS_SYSTEM; },
          "  tabreport sees   pixels scaled on monitors whose DPI differs from the system's (system DPI aware)" },
        { "not DPI aware", [](ScreenLayout &l) { l.awareness = AWARENESS_UNAWARE; },
          "  tabreport sees   pixels scaled to 96 DPI on scaled screens (not DPI aware)" },
        { "a Windows that does not tell", [](ScreenLayout &l) { l.awareness = AWARENESS_UNKNOWN; },
          "  tabreport sees   true pixels (this Windows scales no program)" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScreenLayout layout = Layout({ { 0, 0, 1600, 1000, 96 } });
        row.change(layout);
        FILE *file = NewTextFile();
        WriteScreens(file, &layout);
        std::vector<std::string> lines = Lines(TextOf(file));
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), row.line));
    }
}

std::vector<std::u16string> PathFolders(const std::u16string &path, uint32_t size = 64)
{
    std::vector<uint16_t> units(path.begin(), path.end());
    units.push_back(0);
    std::vector<uint16_t> folder(size);
    std::vector<std::u16string> folders;
    uint32_t at = 0;
    while (NextPathFolder(units.data(), (uint32_t)units.size(), &at, folder.data(), size))
        folders.push_back(std::u16string(folder.begin(), std::find(folder.begin(), folder.end(), 0)));
    return folders;
}

TEST(DriverFiles, PathIsSplitAsTheLoaderReadsIt)
{
    typedef std::vector<std::u16string> Folders;
    EXPECT_EQ(Folders({ u"C:\\windows\\system32", u"C:\\windows" }), PathFolders(u"C:\\windows\\system32;C:\\windows"));
    EXPECT_EQ(Folders({ u"C:\\Program Files\\Tablet", u"D:\\x" }),
              PathFolders(u";; \"C:\\Program Files\\Tablet\" ;\tD:\\x\t;"));
    EXPECT_EQ(Folders(), PathFolders(u""));
    EXPECT_EQ(Folders(), PathFolders(u" ; ;\"\""));
    // A folder too long for the buffer is passed over, the next one read.
    EXPECT_EQ(Folders({ u"C:\\short" }), PathFolders(u"C:\\a folder longer than the buffer;C:\\short", 12));
    // The value ends at its count even without a NUL.
    std::vector<uint16_t> cut = { 'C', ':', ';', 'D', ':' };
    std::vector<uint16_t> folder(8);
    uint32_t at = 0;
    EXPECT_TRUE(NextPathFolder(cut.data(), 4, &at, folder.data(), 8));
    EXPECT_FALSE(NextPathFolder(cut.data(), 4, &at, folder.data(), 8) && folder[1] == ':');
}

bool Same(const std::u16string &a, const std::u16string &b)
{
    std::vector<uint16_t> x(a.begin(), a.end()), y(b.begin(), b.end());
    x.push_back(0);
    y.push_back(0);
    return SameFolder(x.data(), y.data());
}

TEST(DriverFiles, FoldersAreTheSameInAnyCaseWithOrWithoutTheirLastBackslash)
{
    EXPECT_TRUE(Same(u"C:\\Windows\\System32", u"c:\\WINDOWS\\system32\\"));
    EXPECT_TRUE(Same(u"C:\\", u"c:\\"));
    EXPECT_FALSE(Same(u"C:\\", u"C:"));
    EXPECT_FALSE(Same(u"C:\\Windows", u"C:\\Windows\\System32"));
    EXPECT_FALSE(Same(u"C:\\J\u00fcrgen", u"C:\\J\u00dcrgen"));
}

// A record as readfiles.cpp fills it: the simulated driver beside the
// program, Wine's in the system folder; and a driver without contexts.
DriverFiles Files()
{
    answers.clear();
    DriverFiles files = NoCopies();
    files.bits = 32;
    files.pathKnown = true;
    FileFacts facts;
    memset(&facts, 0, sizeof facts);
    facts.found = true;
    facts.size = 66048;
    facts.year = 2024;
    facts.month = 6;
    facts.day = 11;
    facts.hour = 10;
    facts.minute = 2;
    facts.second = 3;
    facts.library = true;
    strcpy(facts.path, "C:\\tabtest\\Wintab32.dll");
    facts.version.found = facts.version.fixed = true;
    facts.version.fileMS = facts.version.productMS = 0x10004;
    facts.version.hasText[VERSION_PRODUCT_TEXT] = facts.version.hasText[VERSION_COMPANY] = true;
    strcpy(facts.version.text[VERSION_PRODUCT_TEXT], "1.4 (simulated)");
    strcpy(facts.version.text[VERSION_COMPANY], "tabtest \\\"project\\\"");
    files.loaded = facts;
    strcpy(files.programFolder, "C:\\tabtest");
    strcpy(files.systemFolder, "C:\\windows\\system32");
    strcpy(files.windowsFolder, "C:\\windows");
    strcpy(files.pathFolders, "C:\\windows\\system32\\wbem; D:\\tools");
    files.pathFolderCount = 2;
    files.copyCount = 2;
    files.copies[0] = { PROGRAM_FOLDER, true, facts };
    files.copies[1] = { SYSTEM_FOLDER, false, facts };
    strcpy(files.copies[1].facts.path, "C:\\windows\\system32\\Wintab32.dll");
    files.copies[1].facts.size = 230288;
    memset(&files.copies[1].facts.version, 0, sizeof(VersionInfo));
    return files;
}

std::string DriverFilesText(const DriverFiles &files)
{
    FILE *file = NewTextFile();
    WriteDriverFiles(file, &files);
    return TextOf(file);
}

TEST(DriverFiles, TheFileThatAnsweredAndEveryCopyOnTheSearchPath)
{
    EXPECT_EQ("\n"
              "driver file\n"
              "  path             C:\\tabtest\\Wintab32.dll\n"
              "  size             66048 bytes\n"
              "  last written     2024-06-11 10:02:03 UTC\n"
              "  file version     1.4.0.0\n"
              "  product version  1.4.0.0 \"1.4 (simulated)\"\n"
              "  company          \"tabtest \\\"project\\\"\"\n"
              "\n"
              "Wintab32.dll on the search path\n"
              "  program folder   C:\\tabtest\n"
              "  system folder    C:\\windows\\system32\n"
              "  Windows folder   C:\\windows\n"
              "  PATH             C:\\windows\\system32\\wbem; D:\\tools\n"
              "  found            C:\\tabtest\\Wintab32.dll (the one that answered): 66048 bytes, written 2024-06-11 "
              "10:02:03 UTC, version 1.4.0.0\n"
              "  found            C:\\windows\\system32\\Wintab32.dll: 230288 bytes, written 2024-06-11 10:02:03 UTC, no "
              "version information\n",
              DriverFilesText(Files()));
    EXPECT_EQ(std::vector<std::string>({ "  a Wintab32.dll lies in tabreport's own folder, C:\\tabtest\\Wintab32.dll: "
                                         "it comes before C:\\windows\\system32\\Wintab32.dll in the search order, so "
                                         "a program with such a copy beside it loads the copy instead of the driver "
                                         "installed for all; remove copies that no tablet maker put there" }),
              Findings(Layout({}), Files()));
}

TEST(DriverFiles, WhatCannotBeReadIsSaid)
{
    struct Row {
        const char *what;
        void (*change)(DriverFiles &);
        std::vector<std::string> lines;  // each among the sections' lines
    };
    const Row rows[] = {
        { "no version information", [](DriverFiles &f) { memset(&f.loaded.version, 0, sizeof(VersionInfo)); },
          { "  version          (no version information)" } },
        { "a version resource that lies",
          [](DriverFiles &f) { strcpy(f.loaded.version.problem, "a block at byte 0 says 900 bytes where 64 are left"); },
          { "  version problem  a block at byte 0 says 900 bytes where 64 are left: read as far as it goes" } },
        { "texts without the fixed part",
          [](DriverFiles &f) {
              f.loaded.version.fixed = false;
              f.copies[0].facts.version.fixed = false;
              f.copies[0].facts.version.hasText[VERSION_FILE_TEXT] = true;
              strcpy(f.copies[0].facts.version.text[VERSION_FILE_TEXT], "1.4");
          },
          { "  product version  \"1.4 (simulated)\"",
            "  found            C:\\tabtest\\Wintab32.dll (the one that answered): 66048 bytes, written 2024-06-11 "
            "10:02:03 UTC, version \"1.4\"" } },
        { "a file that is no library", [](DriverFiles &f) { f.loaded.library = f.copies[1].facts.library = false; },
          { "  version          (it cannot be opened as a library)",
            "  found            C:\\windows\\system32\\Wintab32.dll: 230288 bytes, written 2024-06-11 10:02:03 UTC, not "
            "a library" } },
        { "a file that cannot be read", [](DriverFiles &f) { f.loaded.found = f.copies[1].facts.found = false; },
          { "  size             (the file cannot be read)",
            "  found            C:\\windows\\system32\\Wintab32.dll: it cannot be read" } },
        { "no path", [](DriverFiles &f) { f.pathKnown = false; }, { "  path             (its path cannot be read)" } },
        { "a 32-bit program on 64-bit Windows",
          [](DriverFiles &f) {
              f.wow64 = true;
              strcpy(f.systemFolder, "C:\\windows\\syswow64");
          },
          { "  system folder    C:\\windows\\syswow64 (the 32-bit one: a 32-bit program on 64-bit Windows)" } },
        { "nothing more on PATH", [](DriverFiles &f) { f.pathFolderCount = 0; },
          { "  PATH             (no other folders)" } },
        { "the file that answered elsewhere",
          [](DriverFiles &f) {
              f.copyCount = 0;
              strcpy(f.loaded.path, "E:\\old\\Wintab32.dll");
          },
          { "  found            none", "  answered         E:\\old\\Wintab32.dll, from none of these folders" } },
        { "more copies than described", [](DriverFiles &f) { f.copyCount = MOST_COPIES + 3; },
          { "  found            3 more, not described" } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        DriverFiles files = Files();
        row.change(files);
        std::vector<std::string> lines = Lines(DriverFilesText(files));
        for (const std::string &line : row.lines)
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;
    }
}

TEST(DriverFiles, SeveralCopiesWithoutOneBesideTheProgram)
{
    DriverFiles files = Files();
    files.copies[0] = files.copies[1];
    files.copies[1].place = PATH_FOLDER;
    strcpy(files.copies[1].facts.path, "D:\\tools\\Wintab32.dll");
    files.copies[2] = files.copies[1];
    strcpy(files.copies[2].facts.path, "D:\\old\\Wintab32.dll");
    files.copyCount = 3;
    EXPECT_EQ(std::vector<std::string>({ "  3 files named Wintab32.dll lie on the search path of a 32-bit program "
                                         "(C:\\windows\\system32\\Wintab32.dll, D:\\tools\\Wintab32.dll, "
                                         "D:\\old\\Wintab32.dll): a program loads the first it finds, "
                                         "C:\\windows\\system32\\Wintab32.dll" }),
              Findings(Layout({}), files));
    files.copyCount = 1;
    EXPECT_EQ(std::vector<std::string>({ "  none" }), Findings(Layout({}), files));
}

}  // namespace
