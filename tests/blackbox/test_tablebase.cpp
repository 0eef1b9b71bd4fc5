// Tablebases over UCI with the real program: the search reports the mates
// of the generated tables, with tablebase hits, in both builds alike; and
// damaged tablebase files: registration at start-up (-e) prints one "***"
// line and ends the program with status 1, on standard output in a batch
// run, on standard error and in the log file in UCI mode.
#include "tests/blackbox/blackbox.h"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <regex>

#include "tests/tablebase/emd_encoder.h"
#include "tests/tablebase/table_files.h"

namespace {

// Size in bytes of the raw white-to-move table. It spans nine full blocks of 8192 bytes and a
// tenth of 7936, and it is the expected size that the "corrupted" lines quote.
constexpr size_t KPK_WHITE = 81664;

// Made-up table contents: the same bytes on every run, all below 120. The i / 64 term shifts the
// sequence every 64 bytes, so byte 64 is (448 + 1) % 120 = 89. The values need no chess meaning,
// since the rows here fail before any probe.
std::vector<uint8_t> pattern(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) bytes[i] = uint8_t((i * 7 + i / 64) % 120);
    return bytes;
}

// Writes the most significant byte first, with shifts of 24, 16, 8 and 0, so 0x7FFFFFF0 becomes 7F
// FF FF F0. The caller must leave room for four bytes from at; nothing is checked here.
void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int32_t i = 0; i < 4; i++) bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// A damaged file of the white-to-move side of kpk: its name in the
// directory "tb", and its bytes made from a sound compressed file.
struct DamagedFile {
    const char* rowName;
    const char* fileName;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    std::string line;
};

EmdEncodedFile soundKpk(const EmdEncoderOptions& options = {}) {
    return encodeCompressedTable(pattern(KPK_WHITE), options);
}

// Builds a damage function that replaces one byte. Without reseal the rest of the header stays as
// the encoder wrote it; with reseal the header is sealed again, so that the changed value itself
// must be rejected and not merely a stale checksum. The captures are copies because the function
// runs long after this call has returned.
std::function<std::vector<uint8_t>(std::vector<uint8_t>)> setByte(size_t at, uint8_t value, bool reseal) {
    return [=](std::vector<uint8_t> bytes) {
        bytes[at] = value;
        // Has to follow the change, because the seal must be computed over the altered bytes.
        if (reseal) resealCompressedHeader(bytes);
        return bytes;
    };
}

// The counterpart of setByte for a 32-bit header field, which is stored big-endian; the offset is
// that of its first byte.
std::function<std::vector<uint8_t>(std::vector<uint8_t>)> setWord(size_t at, uint32_t value, bool reseal) {
    return [=](std::vector<uint8_t> bytes) {
        putBigEndian(bytes, at, value);
        if (reseal) resealCompressedHeader(bytes);
        return bytes;
    };
}

const std::vector<DamagedFile>& damagedFiles() {
    static const std::vector<DamagedFile> files = {
        {"RawOneByteShort", "kpk.nbw", [](std::vector<uint8_t>) { return pattern(KPK_WHITE - 1); },
         "*** tb/kpk.nbw corrupted 81664 81664 81663"},
        {"BannerControlCharacter", "kpk.nbw.emd", setByte(20, 0x09, false),
         "*** Unable to read tb/kpk.nbw.emd - read error"},
        {"CutInFirst80Bytes", "kpk.nbw.emd",
         [](std::vector<uint8_t> b) { b.resize(79); return b; },
         "*** Unable to read tb/kpk.nbw.emd - read error"},
        {"CutInHeader", "kpk.nbw.emd",
         [](std::vector<uint8_t> b) { b.resize(compressedHeaderSize(b) - 1); return b; },
         "*** Unable to read tb/kpk.nbw.emd - read error"},
        {"HeaderBeyondFile", "kpk.nbw.emd", setWord(64, 0x7FFFFFF0u, false),
         "*** Unable to read tb/kpk.nbw.emd - read error"},
        {"Byte71Is23", "kpk.nbw.emd", setByte(71, 23, false),
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"FixedBytes", "kpk.nbw.emd", setByte(77, 0x41, false),
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"BlockSize2To17", "kpk.nbw.emd", setByte(70, 17, false),
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"HeaderBelow84", "kpk.nbw.emd", setWord(64, 83, false),
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"Checksum", "kpk.nbw.emd", setByte(85, 0x33, false),
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"BlockCountNegative", "kpk.nbw.emd", setWord(72, 0xFFFFFFF0u, true),
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"BlockCountHuge", "kpk.nbw.emd", setWord(72, 0x10000000u, true),
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"IncompleteCode", "kpk.nbw.emd",
         [](std::vector<uint8_t>) {
             std::vector<uint8_t> lengths(1024, 0);
             lengths[0] = 1;
             lengths[1] = 2;
             EmdHeaderFields fields;
             fields.blockCount = 10;
             fields.numbers.assign(10, 100);
             fields.numbers.push_back(KPK_WHITE - 9 * 8192);
             fields.numbers.insert(fields.numbers.end(), 24, 1);
             fields.codeLengthStream = writeBlockCodeLengths(lengths);
             return writeCompressedHeader(fields);
         },
         "*** Unable to read tb/kpk.nbw.emd - file broken"},
        {"RelativeOffsetsPast65535", "kqkr.nbw.emd",
         [](std::vector<uint8_t>) {
             // Eight stored blocks of 8192 bytes in the second half of a group.
             EmdEncoderOptions options;
             options.storeAll = true;
             options.allowWideHalfGroups = true;
             return encodeCompressedTable(pattern(1563735), options).bytes;
         },
         "*** Unable to read tb/kqkr.nbw.emd - file broken"},
        {"BlockSize4096", "kpk.nbw.emd",
         [](std::vector<uint8_t>) {
             EmdEncoderOptions options;
             options.blockBits = 12;
             return soundKpk(options).bytes;
         },
         "*** tb/kpk.nbw.emd: Unsupported block size 4096"},
        {"WrongDecodedSize", "kpk.nbw.emd",
         [](std::vector<uint8_t>) { return encodeCompressedTable(pattern(KPK_WHITE + 1)).bytes; },
         "*** tb/kpk.nbw.emd corrupted 81664 81664 81665"},
        {"OtherNameVariant", "kpk_nbw.emd", setByte(71, 25, false),
         "*** Unable to read tb/kpk_nbw.emd - file broken"},
        // The file's size against the end of its last block.
        {"CutInBlockData", "kpk.nbw.emd",
         [](std::vector<uint8_t> b) { b.resize(b.size() - 10); return b; },
         "*** tb/kpk.nbw.emd corrupted " + std::to_string(soundKpk().bytes.size()) + " " +
             std::to_string(soundKpk().bytes.size()) + " " + std::to_string(soundKpk().bytes.size() - 10)},
    };
    return files;
}

// The row is a template parameter, so each row gets its own setup function that takes just the
// directory, as a Transcript expects.
template <size_t Row>
void prepareDamagedFile(const std::string& directory) {
    const DamagedFile& file = damagedFiles()[Row];
    // The directory must be fresh, since mkdir fails if "tb" already exists. A failed assertion
    // leaves this function only.
    ASSERT_EQ(mkdir((directory + "/tb").c_str(), 0755), 0);
    const std::vector<uint8_t> bytes = file.damage(soundKpk().bytes);
    // The string is built from a pair of iterators so that zero bytes in the file are kept.
    writeFile(directory + "/tb/" + file.fileName, std::string(bytes.begin(), bytes.end()));
}

// Expands to one Transcript per index, taking name, expected line and setup function from the same
// row, so these cannot drift apart.
template <size_t... Rows>
std::vector<Transcript> damagedFileTranscripts(std::index_sequence<Rows...>) {
    // A batch run: the line on standard output, before any self-test.
    return {Transcript{damagedFiles()[Rows].rowName, {"-m", "-e", "tb"}, {}, {damagedFiles()[Rows].line}, 1,
                       prepareDamagedFile<Rows>}...};
}

std::vector<Transcript> tablebaseTranscripts() {
    return damagedFileTranscripts(std::make_index_sequence<18>());
}

INSTANTIATE_TEST_SUITE_P(DamagedTablebase, TranscriptTest, testing::ValuesIn(tablebaseTranscripts()),
                         transcriptName);

TEST(DamagedTablebase, RowsCoverTheTable) {
    EXPECT_EQ(damagedFiles().size(), 18u);
}

// In UCI mode nothing but protocol reaches standard output: the line goes
// to standard error and into the log, before any command is read.
TEST(DamagedTablebase, UciModeLineOnStandardErrorAndLog) {
    for (size_t row : {size_t(0), size_t(5), size_t(17)}) {
        std::string directory = makeTemporaryDirectory();
        ASSERT_FALSE(directory.empty());
        if (row == 0) prepareDamagedFile<0>(directory);
        if (row == 5) prepareDamagedFile<5>(directory);
        if (row == 17) prepareDamagedFile<17>(directory);
        RunResult result = runEngine(enginePath, {"-e", "tb"}, {"uci", "isready"}, directory, 20000);
        const std::string line = std::string(damagedFiles()[row].line) + "\n";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, line);
        EXPECT_EQ(readFile(directory + "/corvane.log"), line);
        removeDirectory(directory);
    }
}

// ---------------------------------------------------------------- names of other kinds of file

// A batch run whose only table name is a FIFO: nothing is registered, and
// the run goes on to its suite (missing here: status 255). Registration
// that blocked would end in the transcript's timeout.
void prepareFifoOnly(const std::string& directory) {
    ASSERT_EQ(mkdir((directory + "/tb").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((directory + "/tb/kpk.nbw").c_str(), 0644), 0);
}

std::vector<Transcript> otherKindTranscripts() {
    return {Transcript{"FifoCountsAsAbsent", {"-e", "tb", "-t", "missing.pgn"}, {},
                       {"### Error while looking for tablebases in tb ###",
                        "### Could not read PGN file 'missing.pgn'. ###"},
                       255, prepareFifoOnly, nullptr,
                       20000}};
}

INSTANTIATE_TEST_SUITE_P(TablebaseFiles, TranscriptTest, testing::ValuesIn(otherKindTranscripts()),
                         transcriptName);

#ifdef CORVANE_SANITIZER_BUILD
constexpr int TIME_SCALE = 8;
#else
constexpr int TIME_SCALE = 1;
#endif

// The last "info depth" line before the "bestmove" of a search of the
// position with "go movetime".
std::string searchPosition(Session* session, const std::string& position, int movetimeMs) {
    say(session, position);
    say(session, "go movetime " + std::to_string(movetimeMs));
    std::vector<std::string> before;
    awaitLine(session, "bestmove .*", (movetimeMs + 20000) * TIME_SCALE, &before);
    std::string line;
    for (const std::string& info : before) {
        if (info.rfind("info depth ", 0) == 0) line = info;
    }
    return line;
}

// A session whose tables come from -e at start-up, or from "setoption name
// NalimovPath".
bool openTableSession(Session* session, const std::string& tables, bool fromOption) {
    if (!openSession(session, enginePath,
                     fromOption ? std::vector<std::string>{} : std::vector<std::string>{"-e", tables})) {
        return false;
    }
    if (fromOption) say(session, "setoption name NalimovPath value " + tables);
    return true;
}

void copyGeneratedTable(const std::string& directory, const std::string& name) {
    writeFile(directory + "/" + name, readFile(generatedTableDirectory() + "/" + name));
}

// In a table directory, a FIFO named kqk.nbw with the compressed twin of
// the table beside it, and a directory named krk.nbw: the FIFO and the
// directory count as absent, the twin serves, from -e and from
// "NalimovPath" alike. The session's timeouts fail the test should
// registration block.
TEST(TablebaseFiles, OtherKindsOfFileCountAsAbsent) {
    const std::string tables = makeTemporaryDirectory();
    ASSERT_FALSE(tables.empty());
    ASSERT_EQ(mkfifo((tables + "/kqk.nbw").c_str(), 0644), 0);
    const std::string raw = readFile(generatedTableDirectory() + "/kqk.nbw");
    const EmdEncodedFile twin = encodeCompressedTable(std::vector<uint8_t>(raw.begin(), raw.end()));
    ASSERT_TRUE(twin.ok);
    writeFile(tables + "/kqk.nbw.emd", std::string(twin.bytes.begin(), twin.bytes.end()));
    copyGeneratedTable(tables, "kqk.nbb");
    ASSERT_EQ(mkdir((tables + "/krk.nbw").c_str(), 0755), 0);
    copyGeneratedTable(tables, "krk.nbb");
    for (bool fromOption : {false, true}) {
        SCOPED_TRACE(fromOption ? "NalimovPath" : "-e");
        Session session;
        ASSERT_TRUE(openTableSession(&session, tables, fromOption));
        expectReady(&session, 20000 * TIME_SCALE);
        const std::string last = searchPosition(&session, "position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 10000);
        EXPECT_TRUE(std::regex_match(last, std::regex("info depth .* score mate 9 tbhits [1-9][0-9]* pv .*"))) << last;
        EXPECT_EQ(readFile(session.directory + "/corvane.log"), "");
        EXPECT_EQ(closeSession(&session), 0);
    }
    removeDirectory(tables);
}

// ---------------------------------------------------------------- a block that fails while searching

// kqk, White to move, compressed, and no block of it can be decoded;
// Black to move raw. The search finds the damage at its first probe of a
// white-to-move position: the file is dropped with one line in the log,
// naming the file and the block, and the search goes on to its
// "bestmove", as do the searches after it. Nothing of it reaches standard
// output (the session checks every line).
TEST(TablebaseFiles, DamagedBlockFoundBySearch) {
    const std::string tables = makeTemporaryDirectory();
    ASSERT_FALSE(tables.empty());
    const std::string raw = readFile(generatedTableDirectory() + "/kqk.nbw");
    std::map<int32_t, std::vector<uint8_t>> undecodable;
    for (int32_t block = 0; block * 8192 < int32_t(raw.size()); block++) undecodable[block] = {0x40};
    const std::vector<uint8_t> damaged =
        encodeWithCodedBlocks(std::vector<uint8_t>(raw.begin(), raw.end()), undecodable);
    writeFile(tables + "/kqk.nbw.emd", std::string(damaged.begin(), damaged.end()));
    copyGeneratedTable(tables, "kqk.nbb");
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath, {"-e", tables}));
    for (const char* position : {"position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1",
                                 "position fen 8/8/8/4k3/8/8/8/KQ6 b - - 0 1",
                                 "position fen 8/8/8/3k4/8/8/8/1Q1K4 w - - 0 1"}) {
        EXPECT_NE(searchPosition(&session, position, 1000), "") << position;
    }
    expectReady(&session);
    const std::string log = readFile(session.directory + "/corvane.log");
    EXPECT_TRUE(std::regex_match(log, std::regex("### Unable to read block [0-3] of " + tables +
                                                 "/kqk\\.nbw\\.emd - file broken; the file is not used until "
                                                 "the next registration ###\n")))
        << log;
    EXPECT_EQ(closeSession(&session), 0);
    removeDirectory(tables);
}

// ---------------------------------------------------------------- the search with tables

struct TableMate {
    const char* position;
    const char* score;
};

// The score is from the side to move, so the same position gives mate 9 for White and mate -9 for
// Black. The tests pair these entries with the returned lines by index.
const TableMate tableMates[] = {
    {"position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "mate 9"},
    {"position fen 8/8/8/4k3/8/8/8/KQ6 b - - 0 1", "mate -9"},
    {"position fen 8/8/8/3k4/8/8/8/KR6 w - - 0 1", "mate 15"},
};

// Searches each position with "go movetime 10000", which ends as soon as
// the mate is proven, and returns the last "info depth" line of each. Both
// builds print the same bytes but for the times and speeds.
std::vector<std::string> searchTableMates(Session* session) {
    std::vector<std::string> last;
    for (const TableMate& mate : tableMates) last.push_back(searchPosition(session, mate.position, 10000));
    return last;
}

TEST(TablebasePlay, SearchReportsTheTablesMates) {
    const std::string tables = generatedTableDirectory();
    // From -e at start-up, and from "setoption name NalimovPath".
    for (bool fromOption : {false, true}) {
        SCOPED_TRACE(fromOption ? "NalimovPath" : "-e");
        Session session;
        ASSERT_TRUE(openTableSession(&session, tables, fromOption));
        const std::vector<std::string> lines = searchTableMates(&session);
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(std::string("info depth .* score ") +
                                                              tableMates[i].score + " tbhits [1-9][0-9]* pv .*")))
                << lines[i];
        }
        EXPECT_EQ(closeSession(&session), 0);
    }
}

TEST(TablebasePlay, NoTablesNoHits) {
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    say(&session, "position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1");
    say(&session, "go movetime 200");
    std::vector<std::string> before;
    awaitLine(&session, "bestmove .*", 10000 * TIME_SCALE, &before);
    // Without any lines the loop below would check nothing and the test would pass.
    ASSERT_FALSE(before.empty());
    for (const std::string& line : before) {
        if (line.rfind("info depth ", 0) == 0) {
            EXPECT_NE(line.find(" tbhits 0 "), std::string::npos) << line;
        }
    }
    EXPECT_EQ(closeSession(&session), 0);
}

// A directory without tables turns probing off again: one "###" line in
// the log, and no hits.
TEST(TablebasePlay, EmptyDirectoryEndsProbing) {
    Session session;
    // Starts with working tables, so that the later setoption has probing to turn off.
    ASSERT_TRUE(openSession(&session, enginePath, {"-e", generatedTableDirectory()}));
    // The session's own directory serves as the one without tables; its log is there too.
    say(&session, "setoption name NalimovPath value " + session.directory);
    say(&session, "position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1");
    say(&session, "go movetime 200");
    std::vector<std::string> before;
    awaitLine(&session, "bestmove .*", 10000 * TIME_SCALE, &before);
    for (const std::string& line : before) {
        if (line.rfind("info depth ", 0) == 0) {
            EXPECT_NE(line.find(" tbhits 0 "), std::string::npos) << line;
        }
    }
    expectReady(&session);
    EXPECT_NE(readFile(session.directory + "/corvane.log")
                  .find("### Error while looking for tablebases in " + session.directory + " ###"),
              std::string::npos);
    EXPECT_EQ(closeSession(&session), 0);
}

// The module self-test probes the registered tables (and passes).
TEST(TablebasePlay, SelfTestWithTables) {
    const std::string directory = makeTemporaryDirectory();
    RunResult result = runEngine(enginePath, {"-m", "-e", generatedTableDirectory()}, {}, directory,
                                 120000 * TIME_SCALE);
    EXPECT_NE(result.output.find("Module Tablebase tested successfully.\n"), std::string::npos) << result.output;
    // A damaged-file line would begin with these stars, so none of the generated tables may be
    // refused at registration.
    EXPECT_EQ(result.output.find("***"), std::string::npos);
    removeDirectory(directory);
}

TEST(SameOutput, TablebaseMates) {
    if (otherEnginePath == nullptr) {
        GTEST_SKIP() << "no second program given";
    }
    std::string outputs[2];
    const char* programs[2] = {enginePath, otherEnginePath};
    for (int i = 0; i < 2; i++) {
        Session session;
        ASSERT_TRUE(openSession(&session, programs[i], {"-e", generatedTableDirectory()}));
        // The returned lines are not needed: session.lines holds the output that is compared.
        searchTableMates(&session);
        EXPECT_EQ(closeSession(&session), 0);
        for (const std::string& line : session.lines) {
            // Times and speeds differ from run to run, so " time 12 nps 3400" becomes " time T nps
            // T". Everything else, node counts and hits included, has to agree.
            outputs[i] += std::regex_replace(line, std::regex(" (time|nps) \\d+"), " $1 T") + "\n";
        }
    }
    // Two programs that print nothing would otherwise count as equal.
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

} // namespace
