// The whole report against a stand-in driver that answers, or misbehaves,
// as each test says; it records every question it is asked.
#include "report.h"

#include <gtest/gtest.h>

#include "filetext.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// One answer: what a fetch writes, and what the two questions report (by
// default the number of bytes written).
struct Answer {
    Bytes bytes;
    int64_t sizeQuery = -1;
    int64_t fetched = -1;
};

struct Question {
    uint32_t category;
    uint32_t index;
    bool fetch;  // with an output, not a size question
};

std::map<std::pair<uint32_t, uint32_t>, Answer> answers;
std::vector<Question> questions;

uint32_t Ask(uint32_t category, uint32_t index, void *output)
{
    questions.push_back({ category, index, output != NULL });
    auto found = answers.find({ category, index });
    if (found == answers.end())
        return 0;
    const Answer &answer = found->second;
    if (output == NULL)
        return answer.sizeQuery >= 0 ? (uint32_t)answer.sizeQuery : (uint32_t)answer.bytes.size();
    if (!answer.bytes.empty())
        memcpy(output, answer.bytes.data(), answer.bytes.size());
    return answer.fetched >= 0 ? (uint32_t)answer.fetched : (uint32_t)answer.bytes.size();
}

Bytes U32(uint32_t value)
{
    return { (unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
             (unsigned char)(value >> 24) };
}

Bytes Text(const std::string &text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The answers of a small tablet: a device, a cursor, an extension, a
// context; every other index answers 0.
void SmallTablet()
{
    answers.clear();
    answers[{ 1, 1 }].bytes = Text("Small driver");
    answers[{ 1, 4 }].bytes = U32(1);   // devices
    answers[{ 1, 5 }].bytes = U32(1);   // cursors
    answers[{ 1, 9 }].bytes = U32(1);   // extensions
    answers[{ 100, 1 }].bytes = Text("Pad");
    answers[{ 200, 1 }].bytes = Text("Pen");
    answers[{ 300, 1 }].bytes = Text("Keys");
    answers[{ 300, 9 }].bytes = { 1, 2 };
    Bytes context(172, 0);
    memcpy(&context[0], "Ctx", 4);
    context[40] = 0x04;                                 // CTX_OPTIONS: messages
    Bytes sensitivity = U32(0x18000);                   // CTX_SYSSENSY, the last field: 1.5
    std::copy(sensitivity.begin(), sensitivity.end(), context.begin() + 168);
    answers[{ 3, 0 }].bytes = context;
}

std::vector<std::string> ReportLines()
{
    questions.clear();
    FILE *file = NewTextFile();
    WriteReport(file, Ask);
    std::istringstream text(TextOf(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The headings: the lines that are neither empty nor a field.
std::vector<std::string> Headings(const std::vector<std::string> &lines)
{
    std::vector<std::string> headings;
    for (const std::string &line : lines)
        if (!line.empty() && line[0] != ' ')
            headings.push_back(line);
    return headings;
}

// The field's line, without its label; "" when there is none.
std::string Line(const std::vector<std::string> &lines, const std::string &label)
{
    for (const std::string &line : lines)
        if (line.compare(0, 2 + label.size() + 1, "  " + label + " ") == 0)
            return line.substr(line.find_first_not_of(' ', 2 + label.size()));
    return "";
}

TEST(Report, EveryCategoryInOrderAsManyAsTheInterfaceSays)
{
    SmallTablet();
    std::vector<std::string> lines = ReportLines();
    EXPECT_EQ((std::vector<std::string>{
                  "interface", "status",
                  "default digitizing context \"Ctx\"",
                  "default system context (no answer)",
                  "device 0 \"Pad\"", "cursor 0 \"Pen\"", "extension 0 \"Keys\"",
                  "device 0 default digitizing context (no answer)",
                  "device 0 default system context (no answer)" }),
              Headings(lines));
    EXPECT_EQ("", lines[0]) << "each section begins with an empty line";
    EXPECT_EQ("\"Small driver\"", Line(lines, "IFC_WINTABID"));
    EXPECT_EQ("(no answer)", Line(lines, "IFC_NMANAGERS"));
    EXPECT_EQ("0x00000004 = CXO_MESSAGES", Line(lines, "CTX_OPTIONS"));
    EXPECT_EQ("1.5", Line(lines, "CTX_SYSSENSY"));
    EXPECT_EQ("01 02", Line(lines, "EXT_CURSORS+0"));
    // Fields of the interface, the status, one context, the device, the
    // cursor, the extension and its data for the cursor.
    EXPECT_EQ(10 + 8 + 33 + 18 + 19 + 7 + 1,
              std::count_if(lines.begin(), lines.end(), [](const std::string &line) { return line[0] == ' '; }));

    for (const Question &q : questions)
        if (q.fetch)
            EXPECT_TRUE(answers.count({ q.category, q.index })) << "fetched what has no answer: "
                                                                << q.category << " " << q.index;
}

TEST(Report, AnEmptyDriverGivesTheFixedSectionsOnly)
{
    answers.clear();
    std::vector<std::string> lines = ReportLines();
    EXPECT_EQ((std::vector<std::string>{ "interface", "status", "default digitizing context (no answer)",
                                         "default system context (no answer)" }),
              Headings(lines));
    for (const Question &q : questions)
        EXPECT_FALSE(q.fetch);
}

Answer Answered(Bytes bytes, int64_t sizeQuery = -1, int64_t fetched = -1)
{
    Answer answer;
    answer.bytes = bytes;
    answer.sizeQuery = sizeQuery;
    answer.fetched = fetched;
    return answer;
}

TEST(Report, AnswersThatCannotBeReadSayWhy)
{
    struct Row {
        const char *what;
        std::pair<uint32_t, uint32_t> key;
        Answer answer;
        std::string label;  // the field's label, or "" for the thing's heading
        std::string line;
    };
    const Row rows[] = {
        { "over-long name", { 100, 1 }, Answered(Text("Pad"), 70000), "",
          "device 0 (answer of 70000 bytes, not read)" },
        { "as long as the buffer", { 1, 1 }, Answered(Bytes(ANSWER_LIMIT, 'x')), "IFC_WINTABID",
          "\"" + std::string(ANSWER_LIMIT, 'x') + "\" (unterminated)" },
        { "one byte over the buffer", { 100, 1 }, Answered(Text("Pad"), ANSWER_LIMIT + 1), "",
          "device 0 (answer of 4097 bytes, not read)" },
        { "four gigabytes", { 100, 19 }, Answered({}, 0xFFFFFFFF), "DVC_PNPID",
          "(answer of 4294967295 bytes, not read)" },
        { "a fetch of another size", { 100, 12 }, Answered(Bytes(16, 1), -1, 12), "DVC_X",
          "(answer of 16 bytes, but 12 when fetched)" },
        { "a fetch of nothing", { 1, 6 }, Answered(U32(1), -1, 0), "IFC_NCONTEXTS",
          "(answer of 4 bytes, but 0 when fetched)" },
        { "a fetch of more", { 1, 6 }, Answered(U32(7), -1, 5000), "IFC_NCONTEXTS",
          "(answer of 4 bytes, but 5000 when fetched)" },
        { "an unterminated text", { 100, 1 }, Answered({ 'P', 'a', 'd' }), "",
          "device 0 \"Pad\" (unterminated)" },
        { "axes and part of one", { 100, 17 }, Answered(Bytes(52, 0)), "DVC_ORIENTATION",
          "(answer of 52 bytes, expected 48)" },
        { "a count that is not 32 bits", { 1, 5 }, Answered({ 1, 0 }), "IFC_NCURSORS",
          "(answer of 2 bytes, expected 4)" },
        { "a context record of the wrong size", { 3, 0 }, Answered(Bytes(100, 0)), "",
          "default digitizing context (answer of 100 bytes, expected 172)" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SmallTablet();
        answers[row.key] = row.answer;
        std::vector<std::string> lines = ReportLines();
        if (row.label.empty()) {
            std::vector<std::string> headings = Headings(lines);
            EXPECT_NE(headings.end(), std::find(headings.begin(), headings.end(), row.line));
        } else {
            EXPECT_EQ(row.line, Line(lines, row.label));
        }
        for (const Question &q : questions)
            if (q.fetch && q.category == row.key.first && q.index == row.key.second)
                EXPECT_LE(row.answer.sizeQuery < 0 ? row.answer.bytes.size() : (size_t)row.answer.sizeQuery,
                          (size_t)ANSWER_LIMIT) << "fetched an answer larger than the buffer";
    }
}

TEST(Report, ACountThatCannotBeReadReportsNoneOfItsKind)
{
    SmallTablet();
    answers[{ 1, 5 }] = Answered({ 1, 0 });
    std::vector<std::string> lines = ReportLines();
    EXPECT_EQ("", Line(lines, "CSR_ACTIVE"));
    EXPECT_EQ("", Line(lines, "EXT_CURSORS+0"));
    EXPECT_EQ("(no answer)", Line(lines, "DVC_HARDWARE")) << "the other kinds are reported";
}

// Wine's driver counts two cursors and numbers them 1 and 2, leaving 0 empty.
TEST(Report, CursorsNumberedPastAnEmptyNumberAreReportedAsManyAsCounted)
{
    struct Row {
        const char *what;
        std::vector<uint32_t> named;    // cursor numbers that answer a name
        uint32_t counted;
        std::vector<std::string> shown; // the cursor headings
        uint32_t extensionCursors;      // the extension's EXT_CURSORS lines, one per cursor number
    };
    const Row rows[] = {
        { "the pen at 1 and the eraser at 2", { 1, 2 }, 2,
          { "cursor 0 (no answer)", "cursor 1 \"C1\"", "cursor 2 \"C2\"" }, 3 },
        { "numbers in the count answer", { 0, 1, 5 }, 2, { "cursor 0 \"C0\"", "cursor 1 \"C1\"" }, 2 },
        { "two gaps", { 2, 4, 7 }, 2,
          { "cursor 0 (no answer)", "cursor 1 (no answer)", "cursor 2 \"C2\"", "cursor 4 \"C4\"" }, 5 },
        { "fewer than counted", { 3 }, 2, { "cursor 0 (no answer)", "cursor 1 (no answer)", "cursor 3 \"C3\"" },
          4 },
        { "the last number", { 99 }, 1, { "cursor 0 (no answer)", "cursor 99 \"C99\"" }, 100 },
        { "none counted", { 1 }, 0, {}, 0 },
    };
    for (const Row &row : rows) {
        SmallTablet();
        answers.erase({ 200, 1 });
        answers[{ 1, 5 }].bytes = U32(row.counted);
        for (uint32_t n : row.named)
            answers[{ 200 + n, 1 }].bytes = Text("C" + std::to_string(n));
        std::vector<std::string> lines = ReportLines(), cursors;
        for (const std::string &heading : Headings(lines))
            if (heading.compare(0, 7, "cursor ") == 0)
                cursors.push_back(heading);
        EXPECT_EQ(row.shown, cursors) << row.what;
        uint32_t extensionCursors = 0;
        for (const std::string &line : lines)
            if (line.compare(0, 14, "  EXT_CURSORS+") == 0)
                extensionCursors++;
        EXPECT_EQ(row.extensionCursors, extensionCursors) << row.what;
    }
}

TEST(Report, CountsOfFourBillionReportAHundredOfEachKind)
{
    SmallTablet();
    answers[{ 1, 4 }].bytes = U32(4000000000u);
    answers[{ 1, 5 }].bytes = U32(0xFFFFFFFF);
    answers[{ 1, 9 }].bytes = U32(101);
    std::vector<std::string> lines = ReportLines();
    EXPECT_EQ("4000000000 (more than 100: the first 100 reported)", Line(lines, "IFC_NDEVICES"));

    uint32_t highest[6] = {};  // per hundred: the highest category asked
    for (const Question &q : questions)
        if (q.category >= 100 && q.category < 600)
            highest[q.category / 100] = std::max(highest[q.category / 100], q.category);
    EXPECT_EQ(199u, highest[1]);
    EXPECT_EQ(299u, highest[2]);
    EXPECT_EQ(399u, highest[3]);
    EXPECT_EQ(499u, highest[4]);
    EXPECT_EQ(599u, highest[5]);
    EXPECT_EQ("(no answer)", Line(lines, "EXT_CURSORS+99"));
    EXPECT_EQ("", Line(lines, "EXT_CURSORS+100"));
    EXPECT_EQ(4u + 100 + 100 + 100 + 200, Headings(lines).size());
}

TEST(Report, BytesTheDriverCountsButDoesNotWriteReadAsZeros)
{
    SmallTablet();
    // The device name, fetched just before the axis, leaves "Pad" in the
    // answer buffer: read again, it would show as an axis minimum of 6578512.
    answers[{ 100, 12 }] = Answered({}, 16, 16);   // counts an axis, writes nothing
    EXPECT_EQ("0..0 TU_NONE resolution 0", Line(ReportLines(), "DVC_X"));
}

TEST(Report, AContextNotAnsweredWholeIsAskedFieldByField)
{
    SmallTablet();
    answers[{ 4, 0 }] = Answered(Bytes(100, 0));   // the system context: a record of the wrong size
    answers[{ 4, 1 }].bytes = Text("System");
    answers[{ 4, 2 }].bytes = U32(0x01);          // CTX_OPTIONS: system
    answers[{ 4, 34 }].bytes = U32(0x8000);       // CTX_SYSSENSY: 0.5
    answers[{ 400, 1 }].bytes = Text("Pad context"); // no whole record at all
    std::vector<std::string> lines = ReportLines();

    auto system = std::find(lines.begin(), lines.end(),
                            "default system context (answer of 100 bytes, expected 172)");
    ASSERT_NE(lines.end(), system);
    std::vector<std::string> fields(system + 1, system + 1 + 34);
    EXPECT_EQ("\"System\"", Line(fields, "CTX_NAME"));
    EXPECT_EQ("0x00000001 = CXO_SYSTEM", Line(fields, "CTX_OPTIONS"));
    EXPECT_EQ("(no answer)", Line(fields, "CTX_STATUS"));
    EXPECT_EQ("0.5", Line(fields, "CTX_SYSSENSY"));

    auto device = std::find(lines.begin(), lines.end(), "device 0 default digitizing context (no answer)");
    ASSERT_NE(lines.end(), device);
    EXPECT_EQ("  CTX_NAME         \"Pad context\"", *(device + 1));
    // A context without a name is not asked field by field.
    auto absent = std::find(lines.begin(), lines.end(), "device 0 default system context (no answer)");
    ASSERT_NE(lines.end(), absent);
    EXPECT_TRUE(absent + 1 == lines.end() || (absent + 1)->empty());
}

} // namespace
