// tabreport's command line, and the name of a report it saves by itself.
#include "arguments.h"
#include "reportname.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool valid;
    bool help;
    uint32_t penSeconds;
    int output;  // the index of the argument that names the file, or -1
};

TEST(Arguments, EachOptionOnceInAnyOrder)
{
    static const wchar_t greek[] = L"\u03a3\u03c7\u03ad\u03b4\u03b9\u03b1 \u30c7\u30b9\u30af.txt";
    struct Row {
        std::vector<const wchar_t *> args;
        Parsed parsed;
    };
    const Row rows[] = {
        { {}, { true, false, 0, -1 } },
        { { L"--help" }, { true, true, 0, -1 } },
        { { L"/?" }, { true, true, 0, -1 } },
        { { L"--pen" }, { true, false, 15, -1 } },
        { { L"--pen", L"600" }, { true, false, 600, -1 } },
        { { L"-o", L"report.txt" }, { true, false, 0, 1 } },
        { { L"--output", greek }, { true, false, 0, 1 } },
        { { L"--pen", L"-o", L"r.txt" }, { true, false, 15, 2 } },
        { { L"--pen", L"30", L"--output", L"r.txt" }, { true, false, 30, 3 } },
        { { L"-o", L"r.txt", L"--pen", L"30" }, { true, false, 30, 1 } },
        { { L"-o", L"r.txt", L"--pen" }, { true, false, 15, 1 } },
        // A FILE may look like a number or an option's name without its dash.
        { { L"-o", L"30" }, { true, false, 0, 1 } },
        { { L"-o", L"pen" }, { true, false, 0, 1 } },

        // Usage errors: help with anything else, unknown or repeated
        // options, a bad SECONDS, a FILE missing, empty or beginning with -.
        { { L"--help", L"-o", L"r.txt" }, { false } },
        { { L"-o", L"r.txt", L"/?" }, { false } },
        { { L"-h" }, { false } },
        { { L"--HELP" }, { false } },
        { { L"-O", L"r.txt" }, { false } },
        { { L"--pen", L"0" }, { false } },
        { { L"--pen", L"x" }, { false } },
        { { L"--pen", L"20", L"30" }, { false } },
        { { L"--pen", L"--pen" }, { false } },
        { { L"-o" }, { false } },
        { { L"--output" }, { false } },
        { { L"--pen", L"-o" }, { false } },
        { { L"-o", L"" }, { false } },
        { { L"-o", L"--pen" }, { false } },
        { { L"-o", L"-" }, { false } },
        { { L"-o", L"a.txt", L"-o", L"b.txt" }, { false } },
        { { L"-o", L"a.txt", L"--output", L"b.txt" }, { false } },
        { { L"report.txt" }, { false } },
    };
    for (const Row &row : rows) {
        std::wstring shown;
        for (const wchar_t *arg : row.args)
            shown += std::wstring(L" [") + arg + L"]";
        Arguments parsed;
        ASSERT_EQ(row.parsed.valid, ParseArguments((int)row.args.size(), row.args.data(), &parsed)) << shown;
        if (!row.parsed.valid)
            continue;
        EXPECT_EQ(row.parsed.help, parsed.help) << shown;
        EXPECT_EQ(row.parsed.penSeconds, parsed.penSeconds) << shown;
        // The name is the argument itself, not a copy.
        EXPECT_EQ(row.parsed.output < 0 ? NULL : row.args[row.parsed.output], parsed.output) << shown;
    }
}

TEST(ReportName, TheLocalTimeAndTheCopysNumber)
{
    struct Row {
        LocalTime time;
        unsigned copy;
        const char *name;
    };
    const Row rows[] = {
        { { 2025, 2, 14, 9, 30, 5 }, 1, "tabreport-20250214-093005.txt" },
        { { 2025, 2, 14, 9, 30, 5 }, 2, "tabreport-20250214-093005-2.txt" },
        { { 2025, 12, 31, 23, 59, 59 }, 99, "tabreport-20251231-235959-99.txt" },
        { { 1999, 1, 1, 0, 0, 0 }, 1, "tabreport-19990101-000000.txt" },
    };
    for (const Row &row : rows) {
        char name[REPORT_NAME_SIZE];
        FormatReportName(&row.time, row.copy, name, sizeof name);
        EXPECT_STREQ(row.name, name);
    }
    // Whatever the system's time fields hold, the name fits; a short
    // buffer gets it cut, never overrun.
    const LocalTime most = { 65535, 65535, 65535, 65535, 65535, 65535 };
    char name[REPORT_NAME_SIZE + 1];
    name[REPORT_NAME_SIZE] = 'x';
    FormatReportName(&most, 4294967295u, name, REPORT_NAME_SIZE);
    EXPECT_STREQ("tabreport-655356553565535-655356553565535-4294967295.txt", name);
    EXPECT_EQ('x', name[REPORT_NAME_SIZE]);
    char small[12];
    FormatReportName(&rows[0].time, 1, small, sizeof small);
    EXPECT_STREQ("tabreport-2", small);
}

}  // namespace
