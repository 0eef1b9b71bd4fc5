// Tablebase registration: the directory list, the names tried, extents,
// size checks, the number of men found and the failures that end the
// program. Files of the right size serve: no chess content is needed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tablebase/emd_encoder.h"
#include "tests/tablebase/tablebase_fixtures.h"

namespace {

// The number of kpk entries with White to move. At one byte per entry it is also the exact length
// of a raw kpk.nbw, so it serves as bytes for raw files and as entries for compressed ones.
constexpr uint64_t KPK_WHITE = 81664;

struct NamingCase {
    const char* name;
    // The size is in bytes for a raw file, but in table entries for a name containing "emd".
    // makeFiles makes that distinction.
    std::vector<std::pair<std::string, uint64_t>> files; // relative path, size
    std::string pathList;
    int32_t result;                                      // men of the largest table
    // The path is compared character by character with the stored one, so it keeps the spelling of
    // the list: "." gives "./kqkr.nbw", while an empty element gives plain "kpk.nbw".
    std::vector<std::pair<std::string, std::string>> registered; // "table side extent", path
    std::vector<std::string> absent;                     // "table side extent"
};

// "kpk 0 0": table kpk, side 0, extent 0.
struct ExtentName {
    int32_t id, side, extent;
};

// Fields missing from the text stay 0, because the result of sscanf is not checked. The width 15
// leaves room in name for the terminating zero.
ExtentName extentOf(const std::string& text) {
    char name[16] = {};
    int32_t side = 0, extent = 0;
    sscanf(text.c_str(), "%15s %d %d", name, &side, &extent);
    return {tableIdOf(name), side, extent};
}

// A compressed file that registration accepts for a side of the given
// number of entries: its header, and blocks of 100 zero bytes (they are
// read only when probed).
void writeCompressedFileFor(const std::string& path, uint64_t entries) {
    // The function returns void because the ASSERT macros need it. A failed ASSERT leaves only
    // this function, and the caller carries on with the failure recorded.
    EmdHeaderFields fields;
    // Rounds up to whole blocks of 8192 entries. For 81664 entries, (81664 + 8191) / 8192 gives 10
    // blocks.
    fields.blockCount = int32_t((entries + 8191) / 8192);
    fields.numbers.assign(size_t(fields.blockCount), 100);
    // The entries left for the last block: 81664 - 9 * 8192 = 7936. A full last block is written
    // as 0, which is what the case of 2^31 entries meets: 262144 blocks with nothing left over.
    const uint64_t last = entries - 8192 * uint64_t(fields.blockCount - 1);
    fields.numbers.push_back(last == 8192 ? 0 : uint32_t(last));
    fields.numbers.insert(fields.numbers.end(), 24, 1);
    // 1024 codes of 10 bits each fill the code space exactly, as 1024 / 2^10 = 1, so the lengths
    // form a complete prefix code.
    fields.codeLengthStream = writeBlockCodeLengths(std::vector<uint8_t>(1024, 10));
    const std::vector<uint8_t> header = writeCompressedHeader(fields);
    // The file gets its full length first, and the header is then written over its start. The mode
    // must be "r+b": "wb" would cut the file back to nothing and lose the blocks.
    ASSERT_TRUE(writeSparse(path, header.size() + 100 * uint64_t(fields.blockCount)));
    FILE* file = fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fwrite(header.data(), 1, header.size(), file), header.size());
    EXPECT_EQ(fclose(file), 0);
}

class Registration : public TablebaseFilesTest {
protected:
    // Creates the files below the test directory together with their parent directories. A
    // directory that is in a case's list but holds none of its files is therefore not created, and
    // registration has to pass over it.
    void makeFiles(const std::vector<std::pair<std::string, uint64_t>>& files) {
        for (const auto& [name, size] : files) {
            const std::string full = path(name);
            std::filesystem::create_directories(std::filesystem::path(full).parent_path());
            // The test is for "emd" without a dot, so that it also catches the form kqkr_nbw_emd.
            if (name.find("emd") != std::string::npos) {
                writeCompressedFileFor(full, size);
            } else {
                ASSERT_TRUE(writeSparse(full, size));
            }
        }
    }
};

TEST_F(Registration, DirectoriesNamesAndExtents) {
    const int32_t kqkr = tableIdOf("kqkr");
    ASSERT_GT(kqkr, 0);
    // The sizes come from the descriptors, so the raw files written below have the length that
    // registration compares with.
    const uint64_t kqkrWhite = tablebaseDescriptors[kqkr].entryCount[0];
    const uint64_t kqkrBlack = tablebaseDescriptors[kqkr].entryCount[1];
    const uint64_t knknCount = tablebaseDescriptors[tableIdOf("knkn")].entryCount[0];
    const uint64_t kppkpWhite = tablebaseDescriptors[tableIdOf("kppkp")].entryCount[0];
    const uint64_t kbnkpWhite = tablebaseDescriptors[tableIdOf("kbnkp")].entryCount[0];
    // Each case starts from an empty directory. In the split cases the files have length 0 and are
    // still expected to register, but the search for extents stops at the first gap: with extent 2
    // missing, extent 3 stays unregistered although its file exists.
    const std::vector<NamingCase> cases = {
        {"comma", {{"b/kpk.nbw", KPK_WHITE}}, "a,b", 3, {{"kpk 0 0", "b/kpk.nbw"}}, {"kpk 1 0"}},
        {"semicolon", {{"b/kpk.nbw", KPK_WHITE}}, "a;b", 3, {{"kpk 0 0", "b/kpk.nbw"}}, {}},
        {"colon", {{"b/kpk.nbw", KPK_WHITE}}, "a:b", 3, {{"kpk 0 0", "b/kpk.nbw"}}, {}},
        {"two commas: the current directory between", {{"kpk.nbw", KPK_WHITE}, {"b/kpk.nbw", KPK_WHITE}},
         "a,,b", 3, {{"kpk 0 0", "kpk.nbw"}}, {}},
        {"empty list: the current directory", {{"kpk.nbw", KPK_WHITE}}, "", 3, {{"kpk 0 0", "kpk.nbw"}}, {}},
        {"leading separator", {{"kpk.nbw", KPK_WHITE}}, ":a", 3, {{"kpk 0 0", "kpk.nbw"}}, {}},
        {"trailing separator", {{"kpk.nbw", KPK_WHITE}}, "a:", 3, {{"kpk 0 0", "kpk.nbw"}}, {}},
        {"trailing slash", {{"a/kpk.nbw", KPK_WHITE}}, "a/", 3, {{"kpk 0 0", "a/kpk.nbw"}}, {}},
        {"first directory wins", {{"a/kpk.nbw", KPK_WHITE}, {"b/kpk.nbw", KPK_WHITE}}, "b:a", 3,
         {{"kpk 0 0", "b/kpk.nbw"}}, {}},
        {"both sides from two directories", {{"a/kpk.nbw", KPK_WHITE}, {"b/kpk.nbb", 84012}}, "a:b", 3,
         {{"kpk 0 0", "a/kpk.nbw"}, {"kpk 1 0", "b/kpk.nbb"}}, {}},
        {"kqkr raw", {{"kqkr.nbw", kqkrWhite}, {"kqkr.nbb", kqkrBlack}}, ".", 4,
         {{"kqkr 0 0", "./kqkr.nbw"}, {"kqkr 1 0", "./kqkr.nbb"}}, {}},
        {"kqkr name 2", {{"kqkr.nbw.emd", kqkrWhite}}, ".", 4, {{"kqkr 0 0", "./kqkr.nbw.emd"}}, {}},
        {"kqkr name 3", {{"kqkr_nbw.emd", kqkrWhite}}, ".", 4, {{"kqkr 0 0", "./kqkr_nbw.emd"}}, {}},
        {"kqkr name 4", {{"kqkr_nbw_emd", kqkrWhite}}, ".", 4, {{"kqkr 0 0", "./kqkr_nbw_emd"}}, {}},
        {"kqkr name 5", {{"kqkrnbw.emd", kqkrWhite}}, ".", 4, {{"kqkr 0 0", "./kqkrnbw.emd"}}, {}},
        {"raw before compressed", {{"kqkr.nbw", kqkrWhite}, {"kqkr.nbw.emd", kqkrWhite}}, ".", 4,
         {{"kqkr 0 0", "./kqkr.nbw"}}, {}},
        {"one file serves both sides", {{"knkn.nbw", knknCount}, {"knkn.nbb", knknCount}}, ".", 4,
         {{"knkn 0 0", "./knkn.nbw"}, {"knkn 1 0", "./knkn.nbw"}}, {}},
        {"five men", {{"kpk.nbw", KPK_WHITE}, {"kppkp.nbw", kppkpWhite}}, "", 5,
         {{"kppkp 0 0", "kppkp.nbw"}}, {}},
        {"five men, compressed", {{"kbnkp.nbw.emd", kbnkpWhite}}, "", 5, {{"kbnkp 0 0", "kbnkp.nbw.emd"}},
         {}},
        {"split: extent 2 missing", {{"s/krbkbn.0.nbw", 0}, {"s/krbkbn.1.nbw", 0}, {"s/krbkbn.3.nbw", 0}},
         "s", 6, {{"krbkbn 0 0", "s/krbkbn.0.nbw"}, {"krbkbn 0 1", "s/krbkbn.1.nbw"}},
         {"krbkbn 0 2", "krbkbn 0 3"}},
        {"split: extents from two directories", {{"a/krbkbn.0.nbw", 0}, {"b/krbkbn.1.nbw", 0}}, "a:b", 6,
         {{"krbkbn 0 0", "a/krbkbn.0.nbw"}, {"krbkbn 0 1", "b/krbkbn.1.nbw"}}, {}},
        {"split, compressed extent", {{"s/krbkbn.0.nbw.emd", uint64_t(1) << 31}}, "s", 6,
         {{"krbkbn 0 0", "s/krbkbn.0.nbw.emd"}}, {}},
        {"nothing found", {{"kpk.nbx", KPK_WHITE}}, "a:b:.", 0, {}, {"kpk 0 0"}},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left from the case before could satisfy a lookup in this one, so the directory is
        // made anew. The chdir has to be repeated each time, because the old working directory has
        // just been removed and the lists hold relative paths.
        removeTableDirectory(directory);
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
        ASSERT_EQ(chdir(directory.c_str()), 0);
        makeFiles(c.files);
        // Each call must also replace what the previous case registered; the checks for absent
        // extents depend on that.
        EXPECT_EQ(registerTablebasePath(c.pathList.c_str()), c.result);
        for (const auto& [extent, expected] : c.registered) {
            const ExtentName e = extentOf(extent);
            ASSERT_TRUE(isExtentRegistered(e.id, e.side, e.extent)) << extent;
            // A table with TABLEBASE_ONE_FILE keeps its path under side 0 only. For "knkn 1 0" the
            // path is therefore read from side 0, though the extent counts as registered for both
            // sides.
            const int32_t side = (tablebaseDescriptors[e.id].flags & TABLEBASE_ONE_FILE) ? 0 : e.side;
            EXPECT_STREQ(tablebaseDescriptors[e.id].extentPath[side][e.extent], expected.c_str());
            EXPECT_TRUE(isTablebasePresent(e.id, e.side));
        }
        for (const std::string& extent : c.absent) {
            const ExtentName e = extentOf(extent);
            EXPECT_FALSE(isExtentRegistered(e.id, e.side, e.extent)) << extent;
        }
        // Registration never leaves a stream open.
        for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
            for (int32_t side = 0; side < 2; side++) {
                // Goes through all stream slots of the side, whether or not an extent was
                // registered there.
                for (FILE* stream : tablebaseDescriptors[id].extentFile[side]) EXPECT_EQ(stream, nullptr);
            }
        }
    }
}

TEST_F(Registration, ExtentCountsAndNames) {
    const int32_t kbnpkb = tableIdOf("kbnpkb");
    const int32_t krbknp = tableIdOf("krbknp");
    // The count belongs to a table and a side. A side with one extent uses the plain name, such as
    // krbnkn.nbw, without an extent character.
    EXPECT_EQ(tablebaseExtentCount(kbnpkb, 1), 9);
    EXPECT_EQ(tablebaseExtentCount(krbknp, 0), 17);
    EXPECT_EQ(tablebaseExtentCount(tableIdOf("krbnkn"), 0), 1);
    // Extents from 10 on are named with letters.
    for (int32_t extent = 0; extent < 17; extent++) {
        // Extent 9 gives '9', extent 10 gives 'a' and extent 16 gives 'a' + 6 = 'g', the letter in
        // the path checked at the end.
        const char letter = char(extent < 10 ? '0' + extent : 'a' + extent - 10);
        ASSERT_TRUE(writeSparse(path(std::string("krbknp.") + letter + ".nbw"), 0));
    }
    EXPECT_EQ(registerTablebasePath("."), 6);
    for (int32_t extent = 0; extent < 17; extent++) {
        // Since a gap ends the search, one name that is not recognised would make every later
        // extent fail here too.
        EXPECT_TRUE(isExtentRegistered(krbknp, 0, extent)) << extent;
    }
    EXPECT_STREQ(tablebaseDescriptors[krbknp].extentPath[0][16], "./krbknp.g.nbw");
}

TEST_F(Registration, LongDirectoryNames) {
    // A directory of 1006 characters is used, one of 1007 skipped.
    std::string deep = directory;
    // Each pass adds a slash and at most 200 characters, which keeps every component below the
    // usual limit of 255 for a file name. From a start of 20 characters the length goes 221, 422,
    // 623, 824, and a last part of 181 brings it to 1006.
    while (deep.size() < 1006) {
        const size_t length = std::min<size_t>(200, 1006 - deep.size() - 1);
        deep += '/';
        deep.append(length, 'd');
    }
    ASSERT_EQ(deep.size(), 1006u);
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(writeSparse(deep + "/kpk.nbw", KPK_WHITE));
    EXPECT_EQ(registerTablebasePath(deep.c_str()), 3);
    // Dropping one character and adding two gives 1005 + 2 = 1007. The result is a different
    // directory beside the last component of deep, so it needs its own kpk.nbw: a result of 0 then
    // comes from the length and not from a missing file.
    std::string longer = deep.substr(0, deep.size() - 1) + "/e";
    ASSERT_EQ(longer.size(), 1007u);
    std::filesystem::create_directories(longer);
    ASSERT_TRUE(writeSparse(longer + "/kpk.nbw", KPK_WHITE));
    EXPECT_EQ(registerTablebasePath(longer.c_str()), 0);
    ASSERT_TRUE(writeSparse(path("kpk.nbw"), KPK_WHITE));
    // A directory that is too long is passed over without ending the list, so the one after it
    // still supplies the table.
    const std::string both = longer + ":" + directory;
    EXPECT_EQ(registerTablebasePath(both.c_str()), 3);
    EXPECT_EQ(std::string(tablebaseDescriptors[1].extentPath[0][0]), directory + "/kpk.nbw");
}

TEST_F(Registration, AvailabilityAndTheCache) {
    ASSERT_TRUE(writeSparse(path("kpk.nbw"), KPK_WHITE));
    // The result is 0 for success and -1 when no table is found, unlike registerTablebasePath,
    // which returns the number of men.
    EXPECT_EQ(initializeTablebases(directory.c_str()), 0);
    EXPECT_EQ(tablebasesAvailable, 1);
    EXPECT_EQ(cacheBlockCount, 506u);
    // A directory without tables turns probing off again.
    const std::string empty = path("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    EXPECT_EQ(initializeTablebases(empty.c_str()), -1);
    EXPECT_EQ(tablebasesAvailable, 0);
    EXPECT_NE(logText().find("### Error while looking for tablebases in " + empty + " ###\n"),
              std::string::npos);
    // The kpk.nbw registered first still exists in the parent directory, but the second call has
    // dropped it.
    EXPECT_FALSE(isTablebasePresent(1, 0));
    // A null list is accepted and registers nothing.
    EXPECT_EQ(registerTablebasePath(nullptr), 0);
}

TEST_F(Registration, TwoByteAndLargeRawFilesAreNotSizeChecked) {
    // krnknn has two-byte entries; krbnkn more than 2^31 one-byte entries.
    ASSERT_TRUE(writeSparse(path("krnknn.nbw"), 12345));
    ASSERT_TRUE(writeSparse(path("krbnkn.nbw"), 10));
    EXPECT_EQ(registerTablebasePath("."), 6);
    EXPECT_TRUE(isExtentRegistered(tableIdOf("krnknn"), 0, 0));
    EXPECT_TRUE(isExtentRegistered(tableIdOf("krbnkn"), 0, 0));
}

TEST_F(Registration, CompressedFilesHoldTheirBlocks) {
    // A file that ends with its last block, or after it, registers; one
    // that ends before it is refused (see the failures below).
    EmdEncodedFile encoded = encodeCompressedTable(patternBytes(0, KPK_WHITE));
    ASSERT_TRUE(encoded.ok);
    for (size_t extra : {0, 3}) {
        // Works on a copy, so that each pass starts from the intact encoding and differs only in
        // the zero bytes appended.
        std::vector<uint8_t> bytes = encoded.bytes;
        bytes.resize(bytes.size() + extra, 0);
        ASSERT_TRUE(writeBytes(path("kpk.nbw.emd"), bytes));
        EXPECT_EQ(registerTablebasePath("."), 3) << extra;
        EXPECT_TRUE(isExtentRegistered(1, 0, 0)) << extra;
    }
}

// ---------------------------------------------------------------- names of other kinds of file

// Registers the list in a child process that an alarm ends should
// registration block, and tells on standard error the number of men and
// what was registered for kpk, White to move ("none" for nothing).
void registerWithAlarm(const std::string& list) {
    // Opening a FIFO for reading normally waits for a writer, and here there is none. SIGALRM then
    // kills the child, which does not count as an exit with code 0, so the test fails instead of
    // hanging.
    alarm(20);
    const int32_t men = registerTablebasePath(list.c_str());
    const char* registered = tablebaseDescriptors[1].extentPath[0][0];
    // Standard error is used because EXPECT_EXIT matches its pattern against that stream.
    fprintf(stderr, "men %d kpk %s\n", men, registered != nullptr ? registered : "none");
    exit(0);
}

TEST_F(Registration, OtherKindsOfFileCountAsAbsent) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare; // into the directory
        const char* outcome;                              // a regular expression
    };
    // The last two cases fix the order of the search after a name is rejected: first the other
    // names in the same directory, then the next directory.
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/a/kpk.nbw").c_str(), 0644), 0); },
         "men 0 kpk none\n"},
        {"a directory", [](const std::string& d) { ASSERT_EQ(mkdir((d + "/a/kpk.nbw").c_str(), 0755), 0); },
         "men 0 kpk none\n"},
        {"a device", [](const std::string& d) { ASSERT_EQ(symlink("/dev/null", (d + "/a/kpk.nbw").c_str()), 0); },
         "men 0 kpk none\n"},
        {"a FIFO, then the compressed name",
         [](const std::string& d) {
             ASSERT_EQ(mkfifo((d + "/a/kpk.nbw").c_str(), 0644), 0);
             writeCompressedFileFor(d + "/a/kpk.nbw.emd", KPK_WHITE);
         },
         "men 3 kpk .*/a/kpk.nbw.emd\n"},
        {"a directory, then the file in the next directory",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/a/kpk.nbw").c_str(), 0755), 0);
             ASSERT_TRUE(writeSparse(d + "/b/kpk.nbw", KPK_WHITE));
         },
         "men 3 kpk .*/b/kpk.nbw\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index comes from the address of c, so the loop must take its elements by reference;
        // a copy would not lie inside the vector.
        const std::string d = path(std::string("case") + std::to_string(&c - cases.data()));
        // create_directories returns true only if it made something new, so this also checks that
        // the case starts with fresh directories.
        ASSERT_TRUE(std::filesystem::create_directories(d + "/a"));
        ASSERT_TRUE(std::filesystem::create_directories(d + "/b"));
        c.prepare(d);
        // Registration runs in a child process, so the tables of the test process are left as they
        // were.
        EXPECT_EXIT(registerWithAlarm(d + "/a:" + d + "/b"), testing::ExitedWithCode(0), c.outcome);
    }
}

// ---------------------------------------------------------------- failures that end the program

struct FailureCase {
    const char* name;
    std::function<void(const std::string&)> prepare; // writes the files into the directory
    std::string line;                                // the "***" line, a regular expression
};

// The damage is applied to the finished encoding, just before it is written, so everything else in
// the file stays consistent. The options serve the case whose file is well formed but has another
// block size.
void writeCompressedKpk(const std::string& directory, std::function<void(std::vector<uint8_t>&)> damage,
                        const EmdEncoderOptions& options = {}) {
    std::vector<uint8_t> data = patternBytes(0, KPK_WHITE);
    EmdEncodedFile encoded = encodeCompressedTable(data, options);
    ASSERT_TRUE(encoded.ok);
    damage(encoded.bytes);
    ASSERT_TRUE(writeBytes(directory + "/kpk.nbw.emd", encoded.bytes));
}

// The exit with 0 is reached only if registration accepts the files. The test expects code 1, so
// an accepted file shows up as a failure.
void registerAndExit(const std::string& directory) {
    registerTablebasePath(directory.c_str());
    exit(0);
}

TEST_F(Registration, DamagedFilesEndTheProgram) {
    // Encodes the same data with the same default options as writeCompressedKpk. Its length is
    // therefore the one expected for the files that are cut below.
    const EmdEncodedFile sound = encodeCompressedTable(patternBytes(0, KPK_WHITE));
    ASSERT_TRUE(sound.ok);
    EmdEncoderOptions blocks4096;
    // 2^12 = 4096 entries, the number that the message must name.
    blocks4096.blockBits = 12;
    // In the "corrupted" lines the expected size stands twice and the size found comes last. The
    // part "[^ ]*" stands for the directory, so its path must not contain a space.
    const std::vector<FailureCase> cases = {
        {"raw file one byte short",
         [](const std::string& d) { ASSERT_TRUE(writeSparse(d + "/kpk.nbw", KPK_WHITE - 1)); },
         "\\*\\*\\* [^ ]*/kpk.nbw corrupted 81664 81664 81663\n"},
        {"raw file one byte long",
         [](const std::string& d) { ASSERT_TRUE(writeSparse(d + "/kpk.nbw", KPK_WHITE + 1)); },
         "\\*\\*\\* [^ ]*/kpk.nbw corrupted 81664 81664 81665\n"},
        {"banner", [](const std::string& d) { writeCompressedKpk(d, [](std::vector<uint8_t>& b) { b[5] = 1; }); },
         "\\*\\*\\* Unable to read [^ ]*/kpk.nbw.emd - read error\n"},
        {"byte 71 is 23",
         [](const std::string& d) { writeCompressedKpk(d, [](std::vector<uint8_t>& b) { b[71] = 23; }); },
         "\\*\\*\\* Unable to read [^ ]*/kpk.nbw.emd - file broken\n"},
        {"block size 4096",
         [blocks4096](const std::string& d) { writeCompressedKpk(d, [](std::vector<uint8_t>&) {}, blocks4096); },
         "\\*\\*\\* [^ ]*/kpk.nbw.emd: Unsupported block size 4096\n"},
        {"decoded size",
         [](const std::string& d) {
             // A valid file for too few entries: 81664 - 8192 = 73472, one block less than the
             // table needs. Only the comparison with the table's entry count can refuse it.
             EmdEncodedFile encoded = encodeCompressedTable(patternBytes(0, KPK_WHITE - 8192));
             ASSERT_TRUE(writeBytes(d + "/kpk.nbw.emd", encoded.bytes));
         },
         "\\*\\*\\* [^ ]*/kpk.nbw.emd corrupted 81664 81664 73472\n"},
        // The size of the file, compared with the end of its last block.
        {"compressed file cut in its last block",
         [](const std::string& d) { writeCompressedKpk(d, [](std::vector<uint8_t>& b) { b.pop_back(); }); },
         "\\*\\*\\* [^ ]*/kpk.nbw.emd corrupted " + std::to_string(sound.bytes.size()) + " " +
             std::to_string(sound.bytes.size()) + " " + std::to_string(sound.bytes.size() - 1) + "\n"},
        {"compressed file without its blocks",
         [](const std::string& d) {
             // Keeps the header whole and removes all blocks, so the header can still be read and
             // the length of the file is what gives it away.
             writeCompressedKpk(d, [](std::vector<uint8_t>& b) { b.resize(compressedHeaderSize(b)); });
         },
         "\\*\\*\\* [^ ]*/kpk.nbw.emd corrupted " + std::to_string(sound.bytes.size()) + " " +
             std::to_string(sound.bytes.size()) + " " + std::to_string(sound.headerSize) + "\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string d = path(std::string("case") + std::to_string(&c - cases.data()));
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        c.prepare(d);
        EXPECT_EXIT(registerAndExit(d), testing::ExitedWithCode(1), c.line);
    }
}

} // namespace
