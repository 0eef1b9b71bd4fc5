// The opening book of "-b" in batch runs of the real program. The batch
// run is "-t" with an empty suite file; the book's lines and the end of the
// run are the last lines of the output.
#include "tests/blackbox/blackbox.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

#include "tests/book_files.h"
#include "tests/unusable_files.h"

namespace {

// BookRun writes this file without content. The suite has to exist, because a run whose suite
// cannot be opened ends before the book.
const char* const EMPTY_SUITE = "suite.pgn";

// The blank line at the end separates the games, so the texts can simply be joined.
std::string game(const char* white, const char* black, const char* result, const char* moves) {
    return std::string("[White \"") + white + "\"]\n[Black \"" + black + "\"]\n[Result \"" +
           result + "\"]\n\n" + moves + "\n\n";
}

// The two wins share their first move and then part, which gives one entry with two games and
// several with one. The unfinished game must leave no trace in the book.
const std::string TWO_WINS_AND_ONE_UNFINISHED = game("A", "B", "1-0", "1. e4 e5 2. Nf3 1-0") +
                                                game("C", "D", "1-0", "1. e4 c5 1-0") +
                                                game("E", "F", "*", "1. d4 *");

// The last lines of the output are these.
void expectLastLines(const RunResult& result, const std::vector<std::string>& expected) {
    std::vector<std::string> lines = outputLines(result.output);
    // A short output ends the helper here; otherwise the start of the range would lie before
    // begin().
    ASSERT_GE(lines.size(), expected.size()) << result.output;
    std::vector<std::string> last(lines.end() - static_cast<std::ptrdiff_t>(expected.size()),
                                  lines.end());
    EXPECT_EQ(last, expected) << result.output;
}

std::vector<std::string> fileNames(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives names in no fixed order, so they are sorted before a
    // comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// A batch run in a fresh directory holding the empty suite and the files.
struct BookRun {
    // The directory is removed with the object, so files have to be read while it lives.
    std::string directory = makeTemporaryDirectory();
    RunResult result;

    BookRun(const std::vector<std::pair<std::string, std::string>>& files,
            const std::vector<std::string>& arguments, const char* program = enginePath) {
        writeFile(directory + "/" + EMPTY_SUITE, "");
        for (const auto& file : files) writeFile(directory + "/" + file.first, file.second);
        result = runEngine(program, arguments, {}, directory, 20000);
    }
    ~BookRun() { removeDirectory(directory); }
    std::string read(const char* name) const { return readFile(directory + "/" + name); }
};

std::string emptyIndex() {
    // The length is given because the text begins with zero bytes: without it the string would end
    // at the first one and be empty.
    std::string record("\0\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff", 16);
    std::string index;
    for (int32_t i = 0; i < 10007; i++) index += record;
    return index;
}

// The new book replaces the old one; no other file is left.
TEST(BookBatch, EmptyPgnGivesFreeHomeSlots) {
    BookRun run({{"games.pgn", ""}, {"games.pgn.idx", "old index"}, {"games.pgn.mov", "old moves"}},
                {"-t", EMPTY_SUITE, "-b", "games.pgn"});
    EXPECT_EQ(run.result.status, 0);
    expectLastLines(run.result,
                    {"", "Processing book file 'games.pgn' [0 game(s)]", "Main thread terminated."});
    EXPECT_EQ(run.read("games.pgn.idx").size(), 160112u);
    EXPECT_TRUE(run.read("games.pgn.idx") == emptyIndex());
    EXPECT_EQ(run.read("games.pgn.mov"), "");
    EXPECT_NE(run.read("corvane.log").find("\nProcessing book file 'games.pgn' [0 game(s)]\n"),
              std::string::npos);
    EXPECT_EQ(fileNames(run.directory),
              (std::vector<std::string>{"corvane.log", "games.pgn", "games.pgn.idx", "games.pgn.mov",
                                        EMPTY_SUITE}));
}

// An input that names no readable regular file is refused before any book
// file is made: one line naming it, status 1, and the book of that name
// stays as it was. A FIFO or /dev/zero read as a file would hold the run up
// (the timeout then fails the test).
TEST(BookBatch, UnusableInputKeepsTheOldBook) {
    std::string directory = makeTemporaryDirectory();
    writeFile(directory + "/" + EMPTY_SUITE, "");
    std::vector<UnusableFile> files = makeUnusableFiles(directory);
    files.push_back({"missing directory", "/nonexistent/good.pgn", "good.pgn"});
    for (const UnusableFile& f : files) {
        writeFile(directory + "/" + f.base + ".idx", "old index of " + f.base);
        writeFile(directory + "/" + f.base + ".mov", "old moves of " + f.base);
    }
    const std::vector<std::string> names = fileNames(directory);
    for (const UnusableFile& f : files) {
        RunResult result =
            runEngine(enginePath, {"-t", EMPTY_SUITE, "-b", f.path}, {}, directory, 20000);
        EXPECT_FALSE(result.timedOut) << f.kind;
        EXPECT_EQ(result.status, 1) << f.kind;
        expectLastLines(result, {"Not solved: ", "### Could not read PGN file '" + f.path + "'. ###"});
        EXPECT_EQ(readFile(directory + "/" + f.base + ".idx"), "old index of " + f.base) << f.kind;
        EXPECT_EQ(readFile(directory + "/" + f.base + ".mov"), "old moves of " + f.base) << f.kind;
        std::vector<std::string> now = fileNames(directory);
        now.erase(std::remove(now.begin(), now.end(), "corvane.log"), now.end());
        EXPECT_EQ(now, names) << f.kind;
    }
    removeDirectory(directory);
}

// A write that fails (here at a file size limit, below the size of the
// index) stops the book with one line and status 1; what was written is
// removed and the old book stays as it was.
TEST(BookBatch, FailedWriteKeepsTheOldBook) {
    std::string directory = makeTemporaryDirectory();
    writeFile(directory + "/" + EMPTY_SUITE, "");
    writeFile(directory + "/games.pgn", TWO_WINS_AND_ONE_UNFINISHED);
    writeFile(directory + "/games.pgn.idx", "old index");
    writeFile(directory + "/games.pgn.mov", "old moves");
    // The limit is in blocks of 512 bytes; the signal that would end the
    // program at the limit is ignored, so that the write fails instead.
    RunResult result = runEngine("/bin/sh",
                                 {"-c", "trap '' XFSZ; ulimit -f 100 && exec \"$0\" \"$@\"",
                                  enginePath, "-t", EMPTY_SUITE, "-b", "games.pgn"},
                                 {}, directory, 20000);
    EXPECT_EQ(result.status, 1) << result.output << result.errors;
    expectLastLines(result, {"### Could not write opening book file 'games.pgn.idx'. ###"});
    EXPECT_EQ(readFile(directory + "/games.pgn.idx"), "old index");
    EXPECT_EQ(readFile(directory + "/games.pgn.mov"), "old moves");
    EXPECT_EQ(fileNames(directory),
              (std::vector<std::string>{"corvane.log", "games.pgn", "games.pgn.idx", "games.pgn.mov",
                                        EMPTY_SUITE}));
    removeDirectory(directory);
}

// The files are written in the current directory, named after the PGN
// file's base name.
TEST(BookBatch, TwoGamesFromAnotherDirectory) {
    // BookRun puts its files side by side, so this test builds its directory, with a subdirectory,
    // by hand and removes it itself at the end.
    std::string directory = makeTemporaryDirectory();
    ASSERT_EQ(mkdir((directory + "/games").c_str(), 0755), 0);
    writeFile(directory + "/games/a.pgn", TWO_WINS_AND_ONE_UNFINISHED);
    writeFile(directory + "/" + EMPTY_SUITE, "");
    RunResult result = runEngine(enginePath, {"-d", "-t", EMPTY_SUITE, "-b", "games/a.pgn"}, {},
                                 directory, 20000);
    EXPECT_EQ(result.status, 0);
    expectLastLines(result, {"", "Processing book file 'games/a.pgn' [3 game(s)]",
                             "Processing book game #1.", "Processing book game #2.",
                             "Processing book game #3.", "Skipping book game E-F.",
                             "Main thread terminated."});
    // Nothing may be written beside the PGN file.
    EXPECT_EQ(fileNames(directory + "/games"), std::vector<std::string>{"a.pgn"});
    std::string index = readFile(directory + "/a.pgn.idx");
    std::string moves = readFile(directory + "/a.pgn.mov");
    EXPECT_EQ(index.size(), 160112u);
    // Four entries of 16 bytes: e2e4 once for both games, e7e5, c7c5 and g1f3. The d2d4 of the
    // skipped game is not among them.
    EXPECT_EQ(moves.size(), 64u);
    // Keys are the program's own: the entries are found by their moves.
    std::vector<bookfiles::Entry> entries = bookfiles::walkBook(index, moves);
    ASSERT_EQ(entries.size(), 4u);
    std::map<uint16_t, std::pair<int32_t, int32_t>> byMove;
    std::set<uint64_t> keys;
    for (const bookfiles::Entry& entry : entries) {
        byMove[entry.move] = {entry.games, entry.score};
        keys.insert(entry.key);
    }
    // Three positions have a move: the start, the one after e2e4, and the one after e2e4 e7e5. The
    // replies e7e5 and c7c5 share the second key.
    EXPECT_EQ(keys.size(), 3u);
    using Counts = std::pair<int32_t, int32_t>;
    // The score is seen by the side that moves: White won both games, so e2e4 has 2 and each reply
    // of Black has -1. A move that is absent would read as (0, 0) and fail.
    EXPECT_EQ(byMove[1804], Counts(2, 2)); // e2e4
    EXPECT_EQ(byMove[bookfiles::moveWord("e7e5")], Counts(1, -1));
    EXPECT_EQ(byMove[bookfiles::moveWord("c7c5")], Counts(1, -1));
    EXPECT_EQ(byMove[bookfiles::moveWord("g1f3")], Counts(1, 1));
    removeDirectory(directory);
}

// A directory where a book file should go: the run fails before the book
// is built, and the other old book file stays as it was.
TEST(BookBatch, DirectoryInTheWayFailsTheRun) {
    for (auto [blocked, other] : {std::pair{"games.pgn.idx", "games.pgn.mov"},
                                  std::pair{"games.pgn.mov", "games.pgn.idx"}}) {
        std::string directory = makeTemporaryDirectory();
        ASSERT_EQ(mkdir((directory + "/" + blocked).c_str(), 0755), 0);
        writeFile(directory + "/" + other, "old book file");
        writeFile(directory + "/games.pgn", TWO_WINS_AND_ONE_UNFINISHED);
        writeFile(directory + "/" + EMPTY_SUITE, "");
        RunResult result =
            runEngine(enginePath, {"-t", EMPTY_SUITE, "-b", "games.pgn"}, {}, directory, 20000);
        EXPECT_EQ(result.status, 1) << blocked;
        expectLastLines(result,
                        {std::string("### Could not write opening book file '") + blocked + "'. ###"});
        EXPECT_EQ(result.output.find("Main thread terminated."), std::string::npos);
        EXPECT_EQ(result.output.find("Processing book"), std::string::npos);
        EXPECT_EQ(readFile(directory + "/" + other), "old book file") << blocked;
        EXPECT_EQ(fileNames(directory).size(), 5u) << blocked;
        removeDirectory(directory);
    }
}

TEST(BookBatch, NoBookWhenTheSuiteCannotBeOpened) {
    BookRun run({{"games.pgn", TWO_WINS_AND_ONE_UNFINISHED}},
                {"-t", "missing.pgn", "-b", "games.pgn"});
    EXPECT_EQ(run.result.status, 255);
    EXPECT_EQ(run.result.output, "### Could not read PGN file 'missing.pgn'. ###\n");
    EXPECT_EQ(fileNames(run.directory),
              (std::vector<std::string>{"corvane.log", "games.pgn", "suite.pgn"}));
}

// Both builds write the same bytes and print the same lines.
TEST(SameOutput, BookFiles) {
    if (otherEnginePath == nullptr) {
        GTEST_SKIP() << "no second program given";
    }
    std::string pgn = readFile(std::string(CORVANE_TEST_DATA) + "/book_games.pgn");
    // Without this, both programs would get the text "<missing>" as their games and could agree on
    // an empty book.
    ASSERT_NE(pgn, "<missing>");
    BookRun first({{"games.pgn", pgn}}, {"-t", EMPTY_SUITE, "-b", "games.pgn"}, enginePath);
    BookRun second({{"games.pgn", pgn}}, {"-t", EMPTY_SUITE, "-b", "games.pgn"}, otherEnginePath);
    EXPECT_EQ(first.result.status, 0);
    EXPECT_EQ(second.result.status, 0);
    EXPECT_EQ(first.result.output, second.result.output);
    std::string index = first.read("games.pgn.idx");
    std::string moves = first.read("games.pgn.mov");
    // The book needs more than 1000 entries, so that the comparison covers more than a few moves.
    EXPECT_GT(moves.size(), 1000u * 16);
    // Compared with == inside EXPECT_TRUE, so that a failure does not print the binary contents.
    EXPECT_TRUE(index == second.read("games.pgn.idx"));
    EXPECT_TRUE(moves == second.read("games.pgn.mov"));
    int64_t overflow = 0;
    // Each 16-byte record of the moves file has to be reached from the index; a lost record would
    // make the walk come out shorter than the file.
    EXPECT_EQ(bookfiles::walkBook(index, moves, &overflow).size() * 16, moves.size());
    EXPECT_GT(overflow, 0);
}

} // namespace
