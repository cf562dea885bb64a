// The simulated driver's packet queue functions, which the dialog never
// calls: WTPacketsGet, WTPacketsPeek, WTQueueSizeGet and WTQueueSizeSet, the
// packets a pen script gives with every field, and the messages it posts.
#include "wintab32.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef UINT (WINAPI *InfoFunction)(UINT, UINT, LPVOID);
typedef HCTX (WINAPI *OpenFunction)(HWND, LOGCONTEXTA *, BOOL);
typedef BOOL (WINAPI *CloseFunction)(HCTX);
typedef BOOL (WINAPI *PacketBoolFunction)(HCTX, UINT, LPVOID);
typedef int (WINAPI *PacketsFunction)(HCTX, int, LPVOID);
typedef int (WINAPI *SizeGetFunction)(HCTX);
typedef BOOL (WINAPI *SizeSetFunction)(HCTX, int);

const DWORD EVERY_FIELD = 0x3FFF;
const UINT CXO_CSRMESSAGES = 0x0008;
const UINT TPS_PROXIMITY = 0x01, TPS_QUEUE_ERR = 0x02, TPS_INVERT = 0x10;
const UINT PROXIMITY_MESSAGE = WT_DEFBASE + 5, CURSOR_MESSAGE = WT_DEFBASE + 7;
// A packet of every field: the handle-sized context, eleven 4-byte fields,
// orientation and rotation of three each, with no padding between them.
const size_t PACKET_SIZE = sizeof(HCTX) + 11 * 4 + 2 * 12;

// One packet of every field, read field by field in the order of their bits.
struct Packet {
    HCTX context;
    UINT status, time, changed, serial, cursor, buttons;
    LONG x, y, z;
    UINT normalPressure, tangentPressure;
    int orientation[3], rotation[3];
};

Packet Decode(const BYTE *bytes)
{
    Packet packet;
    memcpy(&packet.context, bytes, sizeof(HCTX));
    memcpy(&packet.status, bytes + sizeof(HCTX), 11 * 4 + 2 * 12);
    return packet;
}

// A handle as the driver's log writes it.
std::string Hex(HCTX handle)
{
    char text[32];
    snprintf(text, sizeof text, "%llX", (unsigned long long)(UINT_PTR)handle);
    return text;
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, MAX_PATH);
    *strrchr(path, '\\') = '\0';
    return path;
}

class SimulatedQueue : public ::testing::Test {
protected:
    std::string scenarioPath = ProgramFolder() + "\\queue-scenario.txt";
    std::string logPath = ProgramFolder() + "\\queue.log";
    HMODULE driver = NULL;
    HWND owner = NULL;
    HCTX context = NULL;

    void SetUp() override
    {
        DeleteFileA(logPath.c_str());
        owner = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
        ASSERT_NE((HWND)NULL, owner);
    }

    void TearDown() override
    {
        Unload();
        DestroyWindow(owner);
        SetEnvironmentVariableA("SIMTAB_SCENARIO", NULL);
    }

    // Closes the context, unloads the driver, forgets its log and messages.
    void Unload()
    {
        if (context != NULL)
            EXPECT_TRUE(Bind<CloseFunction>(22)(context));
        if (driver != NULL)
            FreeLibrary(driver);
        context = NULL;
        driver = NULL;
        DeleteFileA(logPath.c_str());
        Messages();
    }

    // Loads this build of the driver with the scenario.
    void Load(const char *variant, const char *scenario)
    {
        std::ofstream(scenarioPath.c_str()) << scenario;
        SetEnvironmentVariableA("SIMTAB_SCENARIO", scenarioPath.c_str());
        SetEnvironmentVariableA("SIMTAB_LOG", logPath.c_str());
        char variants[MAX_PATH];
        ASSERT_NE(0u, GetEnvironmentVariableA("SIMTAB_VARIANTS", variants, MAX_PATH));
        std::string path = std::string(variants) + "\\" + variant + "\\Wintab32.dll";
        driver = LoadLibraryA(path.c_str());
        ASSERT_NE((HMODULE)NULL, driver) << path;
    }

    template <typename Function> Function Bind(UINT ordinal)
    {
        return (Function)(void *)GetProcAddress(driver, MAKEINTRESOURCEA(ordinal));
    }

    // Opens the default context with messages (and these options), asking
    // for every packet field; the pen script starts.
    void Open(UINT options)
    {
        LOGCONTEXTA record;
        ASSERT_EQ(sizeof record, Bind<InfoFunction>(20)(WTI_DEFCONTEXT, 0, &record));
        record.lcOptions |= CXO_MESSAGES | options;
        record.lcPktData = EVERY_FIELD;
        record.lcPktMode = 0;
        context = Bind<OpenFunction>(21)(owner, &record, TRUE);
        ASSERT_NE((HCTX)NULL, context);
    }

    std::vector<std::string> Log()
    {
        std::ifstream file(logPath.c_str());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    // Waits until the pen script has played its last step.
    void WaitForScript()
    {
        for (int i = 0; i < 2000; ++i) {
            for (const std::string &line : Log())
                if (line == "script done")
                    return;
            Sleep(10);
        }
        FAIL() << "the pen script never ended";
    }

    // Waits until the queue holds n packets, and fails if it never does.
    void WaitForQueued(int n)
    {
        PacketsFunction peek = Bind<PacketsFunction>(80);
        for (int i = 0; i < 2000 && peek(context, 8, NULL) < n; ++i)
            Sleep(10);
        ASSERT_EQ(n, peek(context, 8, NULL)) << "packets queued";
    }

    // The messages posted to the owner so far: (message, wParam, lParam).
    std::vector<MSG> Messages()
    {
        std::vector<MSG> messages;
        MSG message;
        while (PeekMessageA(&message, owner, 0, 0, PM_REMOVE))
            messages.push_back(message);
        return messages;
    }

    // Takes up to `most` packets with WTPacketsGet: its answer and the
    // packets, decoded.
    int Get(int most, std::vector<Packet> &packets)
    {
        std::vector<BYTE> buffer(most * PACKET_SIZE + 1);
        int answer = Bind<PacketsFunction>(23)(context, most, buffer.data());
        packets.clear();
        for (int i = 0; i < answer && i < most; ++i)
            packets.push_back(Decode(buffer.data() + i * PACKET_SIZE));
        return answer;
    }
};

TEST_F(SimulatedQueue, ABurstIsReadOldestFirstWithEveryFieldTheScriptGave)
{
    Load("standard",
         "cursor 1 invert\n"
         "tilt 450 -300 20\n"
         "pressure 100 7\n"
         "pen 1200 800\n"
         "buttons 4\n"
         "flood 3 10 -5 200\n");
    Open(0);
    WaitForScript();

    // Peeking leaves them queued.
    std::vector<BYTE> peeked(2 * PACKET_SIZE);
    EXPECT_EQ(2, Bind<PacketsFunction>(80)(context, 2, peeked.data()));
    EXPECT_EQ(1u, Decode(peeked.data()).serial);

    std::vector<Packet> packets;
    ASSERT_EQ(6, Get(6, packets));
    struct Expected { UINT serial; LONG x, y; UINT buttons, pressure, tangential; int azimuth; };
    const Expected expected[] = {
        { 1, 0, 0, 0, 0, 0, 450 },              // the tilt, in the move mask
        { 2, 0, 0, 0, 100, 7, 450 },            // the pressures
        { 3, 1200, 800, 0, 100, 7, 450 },       // the move
        { 4, 1200, 800, 4, 100, 7, 450 },       // the button
        { 5, 1210, 795, 4, 300, 7, 450 },       // the flood: moves and a pressure ramp
        { 6, 1220, 790, 4, 500, 7, 450 },
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(context, packets[i].context);
        EXPECT_EQ(expected[i].serial, packets[i].serial);
        EXPECT_EQ((UINT)TPS_INVERT, packets[i].status);
        EXPECT_NE(0u, packets[i].time);
        EXPECT_EQ(1u, packets[i].cursor);
        EXPECT_EQ(expected[i].buttons, packets[i].buttons);
        EXPECT_EQ(expected[i].x, packets[i].x);
        EXPECT_EQ(expected[i].y, packets[i].y);
        EXPECT_EQ(0, packets[i].z);
        EXPECT_EQ(expected[i].pressure, packets[i].normalPressure);
        EXPECT_EQ(expected[i].tangential, packets[i].tangentPressure);
        EXPECT_EQ(expected[i].azimuth, packets[i].orientation[0]);
        EXPECT_EQ(-300, packets[i].orientation[1]);
        EXPECT_EQ(20, packets[i].orientation[2]);
        EXPECT_EQ(0, packets[i].rotation[0]);
    }
    // The first packet changed every field it set (compared with zeros);
    // the button packet its buttons and serial, not X.
    const UINT serialBit = 0x10, orientationBit = 0x1000, pressureBit = 0x400;
    EXPECT_EQ(PK_STATUS | serialBit | 0x20u | orientationBit, packets[0].changed & ~0x4u);
    EXPECT_EQ(PK_BUTTONS | serialBit, packets[3].changed & (PK_BUTTONS | PK_X | serialBit | pressureBit));
    // A null buffer only removes; then the queue is empty.
    EXPECT_EQ(1, Bind<PacketsFunction>(23)(context, 10, NULL));
    EXPECT_EQ(0, Get(10, packets));
}

TEST_F(SimulatedQueue, ProximityAndToolChangesPostTheirMessages)
{
    Load("standard",
         "pen 10 20\n"
         "proximity out\n"
         "cursor 1 invert\n"
         "proximity in context\n"
         "pen 30 40\n");
    Open(CXO_CSRMESSAGES);
    WaitForScript();

    std::vector<std::vector<ULONG_PTR>> seen;
    for (const MSG &m : Messages())
        seen.push_back({ m.message, m.wParam, (ULONG_PTR)m.lParam });
    ULONG_PTR handle = (ULONG_PTR)context;
    std::vector<std::vector<ULONG_PTR>> expected = {
        { CURSOR_MESSAGE, 1, handle },              // the first cursor in the context
        { WT_PACKET, 1, handle },
        { WT_PACKET, 2, handle },                   // leaving: its packet,
        { PROXIMITY_MESSAGE, handle, 0x00010000 },  // then out of the context and the range
        { CURSOR_MESSAGE, 3, handle },              // the eraser
        { WT_PACKET, 3, handle },
        { PROXIMITY_MESSAGE, handle, 0x00000001 },  // into the context, in range all along
        { WT_PACKET, 4, handle },
    };
    EXPECT_EQ(expected, seen);

    std::vector<Packet> packets;
    ASSERT_EQ(4, Get(8, packets));
    const UINT status[] = { 0, TPS_PROXIMITY, TPS_INVERT, TPS_INVERT };
    const UINT cursor[] = { 0, 0, 1, 1 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(status[i], packets[i].status) << i;
        EXPECT_EQ(cursor[i], packets[i].cursor) << i;
    }
}

TEST_F(SimulatedQueue, TheQueueTakesTheSizeAskedAndNoneWhenRefused)
{
    Load("standard", "queuesize max 64\n");
    Open(0);
    SizeGetFunction sizeGet = Bind<SizeGetFunction>(84);
    SizeSetFunction sizeSet = Bind<SizeSetFunction>(85);
    EXPECT_EQ(128, sizeGet(context));
    struct Case { int asked; BOOL given; int size; };
    const Case cases[] = {
        { 32, TRUE, 32 },
        { 65, FALSE, 0 },   // above the driver's limit: no queue at all
        { 64, TRUE, 64 },
        { 0, FALSE, 0 },
        { -1, FALSE, 0 },
        { 1, TRUE, 1 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.given, sizeSet(context, c.asked)) << c.asked;
        EXPECT_EQ(c.size, sizeGet(context)) << c.asked;
    }
    EXPECT_FALSE(sizeSet((HCTX)0x1234, 8));
    EXPECT_EQ(0, sizeGet((HCTX)0x1234));
}

TEST_F(SimulatedQueue, HostileCountsAreAnsweredButNoMoreThanAskedIsWritten)
{
    struct Case { const char *directive; int answer; };
    const Case cases[] = { { "packetsget over 5\n", 7 }, { "packetsget answer -3\n", -3 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.directive);
        Load("standard", (std::string(c.directive) + "flood 4\n").c_str());
        Open(0);
        WaitForScript();
        std::vector<BYTE> buffer(3 * PACKET_SIZE, 0x5A);
        EXPECT_EQ(c.answer, Bind<PacketsFunction>(23)(context, 2, buffer.data()));
        EXPECT_EQ(1u, Decode(buffer.data()).serial);
        EXPECT_EQ(2u, Decode(buffer.data() + PACKET_SIZE).serial);
        for (size_t i = 2 * PACKET_SIZE; i < buffer.size(); ++i)
            ASSERT_EQ(0x5A, buffer[i]) << "written past the packets asked for";
        // The two were taken all the same: the next is the third.
        std::vector<BYTE> rest(4 * PACKET_SIZE);
        EXPECT_EQ(2, Bind<PacketsFunction>(80)(context, 4, rest.data()));
        EXPECT_EQ(3u, Decode(rest.data()).serial);
        Unload();
    }
}

TEST_F(SimulatedQueue, SerialAndCursorNumbersAreAsScriptedAndAnEndlessFloodEndsAtClose)
{
    Load("standard",
         "pen 1 1\n"
         "serial 1\n"          // repeats
         "pen 2 2\n"
         "serial 0\n"          // goes back
         "cursor 7\n"          // a cursor the tablet does not have
         "pen 3 3\n"
         "waitfile never-made\n");
    Open(0);
    ASSERT_NO_FATAL_FAILURE(WaitForQueued(3));
    std::vector<Packet> packets;
    ASSERT_EQ(3, Get(8, packets));
    const UINT serial[] = { 1, 1, 0 }, cursor[] = { 0, 0, 7 };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(serial[i], packets[i].serial) << i;
        EXPECT_EQ(cursor[i], packets[i].cursor) << i;
    }
    Unload();

    Load("standard", "queue 4\nflood forever 0 0\n");
    Open(0);
    ASSERT_NO_FATAL_FAILURE(WaitForQueued(4));
    // Closing stops the flood: WTClose returns, and the script never ends.
    EXPECT_TRUE(Bind<CloseFunction>(22)(context));
    context = NULL;
    for (const std::string &line : Log())
        EXPECT_NE("script done", line);
}

TEST_F(SimulatedQueue, AFullQueueKeepsItsPacketsAndDropsTheNewOnes)
{
    std::string drained = ProgramFolder() + "\\drained";
    DeleteFileA(drained.c_str());
    Load("standard", "queue 2\nflood 4\nwaitfile drained\npen 100 100\n");
    Open(0);
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::string> log = Log();
        if (std::find(log.begin(), log.end(), "dropped serial=4 ctx=0x" + Hex(context)) != log.end())
            break;
        Sleep(10);
    }
    // Every packet's message was posted; the third and fourth cannot be read.
    int packetMessages = 0;
    for (const MSG &m : Messages())
        packetMessages += m.message == WT_PACKET;
    EXPECT_EQ(4, packetMessages);
    BYTE buffer[PACKET_SIZE];
    EXPECT_FALSE(Bind<PacketBoolFunction>(24)(context, 3, buffer));
    std::vector<Packet> packets;
    ASSERT_EQ(2, Get(8, packets));
    EXPECT_EQ(1u, packets[0].serial);
    EXPECT_EQ(2u, packets[1].serial);
    EXPECT_EQ(0u, packets[1].status);

    // The next packet queued tells of the loss.
    CloseHandle(CreateFileA(drained.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL));
    WaitForScript();
    ASSERT_EQ(1, Get(8, packets));
    EXPECT_EQ(5u, packets[0].serial);
    EXPECT_EQ((UINT)TPS_QUEUE_ERR, packets[0].status);
    DeleteFileA(drained.c_str());
}

TEST_F(SimulatedQueue, CategoryZeroAnswersTheSizeOfTheLargestWholeCategory)
{
    Load("standard", "");
    InfoFunction info = Bind<InfoFunction>(20);
    BYTE buffer[256];
    memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(sizeof(LOGCONTEXTA), info(0, 0, NULL));
    EXPECT_EQ(sizeof(LOGCONTEXTA), info(0, 0, buffer));
    EXPECT_EQ(0x5A, buffer[0]) << "nothing written";
}

TEST_F(SimulatedQueue, TheBasicDriverHasOnlyTheFourFunctions)
{
    Load("basic", "");
    for (UINT ordinal : { 20u, 21u, 22u, 24u })
        EXPECT_NE((FARPROC)NULL, GetProcAddress(driver, MAKEINTRESOURCEA(ordinal))) << ordinal;
    for (UINT ordinal : { 23u, 80u, 84u, 85u })
        EXPECT_EQ((FARPROC)NULL, GetProcAddress(driver, MAKEINTRESOURCEA(ordinal))) << ordinal;
}

}  // namespace
