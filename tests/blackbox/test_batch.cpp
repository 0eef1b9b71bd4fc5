// The batch runs of the real program: module self-tests (-m) and test
// suites (-t), in a fresh directory with standard input closed.
#include "tests/blackbox/blackbox.h"

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/unusable_files.h"

namespace {

const std::string DATA = CORVANE_TEST_DATA;
// Built from DATA, so it has to stay below it: constants of one file are initialised in the order
// they are written.
const std::string REPOSITORY = DATA + "/../..";

// The pattern has to fit the whole line, not a part of it, so extra text before or after is a
// mismatch.
bool matches(const std::string& line, const char* pattern) {
    return std::regex_match(line, std::regex(pattern));
}

// Depth, time, moves, the score in parentheses, then the node count in groups of three. The score
// is either a number with two decimals or a mate, so "2: 00:00:01 1. Ra8# (#1) 1,234" fits, and so
// do "(-0.35)" and "(-#1)".
const char* const PROGRESS_LINE =
    R"(\d+: \d\d:\d\d:\d\d .+ \((-?\d+\.\d\d|-?#\d+)\) \d{1,3}(,\d{3})*)";
// The count here is plain digits, without the commas of the progress lines and the final line.
const char* const NODES_LINE = R"(\d+ nodes in \d+ msec)";
const char* const KNPS_LINE = R"(\d+ knps)";
// One rank of the board, with "*" for an empty square. Only the form is checked: a wrong piece on
// a square would still match.
const char* const DIAGRAM_LINE = R"([*KkRrNnBbPpQq]{8})";

// The line of the Test module is left out, because its suite report is printed before it, or a
// failure message takes its place. The passing and the failing run can therefore share this list.
std::vector<std::string> moduleLinesUpToTablebase() {
    return {
        "Module Io tested successfully.",
        "Module Tools tested successfully.",
        "Module Coordination tested successfully.",
        "Module Bitboard tested successfully.",
        "Module Position tested successfully.",
        "Module Fen tested successfully.",
        "Module Movegeneration tested successfully.",
        "Module Hash tested successfully.",
        "Module Matesearch tested successfully.",
        "Module Search tested successfully.",
        "Module Pgn tested successfully.",
        "Module Evaluation tested successfully.",
        "Module Xboard tested successfully.",
        "Module Tablebase tested successfully.",
    };
}

// The range constructor converts each string to an ExpectedLine, which lets the module lines be
// joined with literal lines in a transcript.
std::vector<ExpectedLine> asExpected(const std::vector<std::string>& lines) {
    return std::vector<ExpectedLine>(lines.begin(), lines.end());
}

// How a game shows in a suite report.
enum class Shows {
    Search,       // header, diagram, progress lines, the node count line
    Evaluation,   // header and diagram only (-d)
    Refusal,      // one "###" line, no header
};

// The header carries the number of games in the whole file, so adding a game to a suite changes
// the header of each of its games. For a refusal the header is not read.
struct ExpectedGame {
    Shows shows;
    std::string header;   // "i (N): White-Black"
    bool blackToMove = false;
};

// Reads a suite report from lines[*at] on: its header, the games as
// expected, then the two final lines. Returns the progress lines of each
// game.
std::vector<std::vector<std::string>> readSuiteReport(const std::vector<std::string>& lines,
                                                      size_t* at, const std::string& path,
                                                      const std::vector<ExpectedGame>& games,
                                                      const std::string& solved,
                                                      const std::string& notSolved) {
    // Sized before reading, so each game has its entry even if it is refused, only evaluated or
    // never reached. Callers may index by game number minus one.
    std::vector<std::vector<std::string>> progress(games.size());
    // Takes one line and moves *at on. Past the end it records a failure and returns a marker, so
    // a report that is cut short never reads outside the vector. *at therefore never exceeds
    // lines.size(), and callers can use it as an iterator offset.
    auto next = [&]() -> std::string {
        EXPECT_LT(*at, lines.size());
        return *at < lines.size() ? lines[(*at)++] : std::string("<end of output>");
    };
    EXPECT_EQ(next(), "");
    // The game count comes from the expected list, so that list has to name the refused games too.
    EXPECT_EQ(next(), "Processing file '" + path + "' [" + std::to_string(games.size()) +
                          " game(s)]");
    // After a failure the position in the output can no longer be trusted, and each later game
    // would fail as well, so the loop stops. HasFailure() looks at the whole test: a failure
    // before this call also skips the games.
    for (size_t g = 0; g < games.size() && !testing::Test::HasFailure(); g++) {
        const ExpectedGame& game = games[g];
        if (game.shows == Shows::Refusal) {
            std::string line = next();
            // Searching backwards from position 0 can only find the text at the very start, which
            // makes this a prefix test.
            EXPECT_EQ(line.rfind("### ", 0), 0u) << line;
            continue;
        }
        EXPECT_EQ(next(), "");
        EXPECT_EQ(next(), game.header);
        for (int rank = 0; rank < 8; rank++) {
            std::string line = next();
            EXPECT_TRUE(matches(line, DIAGRAM_LINE)) << line;
        }
        EXPECT_EQ(next(), game.blackToMove ? "Black to move" : "White to move");
        if (game.shows == Shows::Evaluation) {
            continue;
        }
        // The number of progress lines differs from run to run, so each line is looked at before
        // it is taken. The first that does not fit, normally the node count, is left for next().
        while (*at < lines.size() && matches(lines[*at], PROGRESS_LINE)) {
            progress[g].push_back(lines[(*at)++]);
        }
        EXPECT_FALSE(progress[g].empty()) << game.header;
        std::string line = next();
        EXPECT_TRUE(matches(line, NODES_LINE)) << line;
        // The speed line may be absent; it is taken only if it is there, otherwise it stays for
        // the next check.
        if (*at < lines.size() && matches(lines[*at], KNPS_LINE)) {
            (*at)++;
        }
    }
    EXPECT_EQ(next(), "");
    std::string total = next();
    // For "5/7" this accepts "5/7 solved, 12,345 nodes". The solved count has to be exact, the
    // node total only well formed.
    EXPECT_TRUE(matches(total, ("Testsuite '" + path + "': " + solved +
                                R"( solved, \d{1,3}(,\d{3})* nodes)")
                                   .c_str()))
        << total;
    // Each number in the list is followed by a blank, so callers pass "5 " for one game and "" for
    // none.
    EXPECT_EQ(next(), "Not solved: " + notSolved);
    return progress;
}

// A batch run in a fresh directory that holds the given files.
struct BatchRun {
    // The directory is made before the constructor body runs and lives as long as the object, so
    // results have to be read before the object goes out of scope.
    std::string directory = makeTemporaryDirectory();
    RunResult result;
    std::vector<std::string> lines;

    BatchRun(const std::vector<std::pair<std::string, std::string>>& files,
             const std::vector<std::string>& arguments, const char* program = enginePath,
             int timeoutMs = 120000) {
        // The files have to be in place before the program starts, since it looks for them in its
        // working directory.
        for (const auto& file : files) writeFile(directory + "/" + file.first, file.second);
        result = runEngine(program, arguments, {}, directory, timeoutMs);
        lines = outputLines(result.output);
    }
    ~BatchRun() { removeDirectory(directory); }
    std::string read(const char* name) const { return readFile(directory + "/" + name); }
};

std::string moduleTestFile() {
    return readFile(REPOSITORY + "/moduletest.pgn");
}

// The newline between the files keeps the last line of the first apart from the first tag of the
// second. The mate problems come after the five searched games, so they get the numbers 6 and 7.
std::string tacticsSuite() {
    return readFile(DATA + "/suite_searched.pgn") + "\n" + readFile(DATA + "/suite_mates.pgn");
}

// The given move is legal, but Ra8 mates at once, so the search never agrees with it. The blank
// line at the end lets copies be joined into one suite.
const char* const WRONG_SOLUTION_GAME =
    "[White \"Wrong solution\"]\n[Black \"Back rank\"]\n[SetUp \"1\"]\n"
    "[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n1. Kf2 *\n\n";

// The games of moduletest.pgn as the report shows them.
std::vector<ExpectedGame> moduleTestGames() {
    // The order is that of the file: the module test picks out games 1 and 4 by their index.
    return {
        {Shows::Search, "1 (5): Back rank, two rooks-?"},
        {Shows::Search, "2 (5): Mate in one [#1]-?"},
        {Shows::Search, "3 (5): Mate in two [#2]-?"},
        {Shows::Search, "4 (5): ?-Back rank, Black to move", true},
        {Shows::Search, "5 (5): Winning the queen-?"},
    };
}

// The count is the number of games in the whole suite, not the length of this list. The tactics
// test passes 7 and then adds two games itself.
std::vector<ExpectedGame> searchedGames(Shows shows, int count) {
    return {
        {shows, "1 (" + std::to_string(count) + "): Mate on f7-Scholar"},
        {shows, "2 (" + std::to_string(count) + "): Skewer-Queen behind the king"},
        {shows, "3 (" + std::to_string(count) + "): Queen behind the king-Skewer", true},
        {shows, "4 (" + std::to_string(count) + "): Free queen-Hanging"},
        {shows, "5 (" + std::to_string(count) + "): Wrong solution-Back rank"},
    };
}

// The progress line of a mate found at the first iteration: depth 1, the
// mating move, the mate from White's side.
void expectMateInOneLine(const std::vector<std::string>& progress, const char* variation,
                         const char* score) {
    // This leaves only the helper, not the calling test, but it keeps back() from being used on an
    // empty vector.
    ASSERT_FALSE(progress.empty());
    // Variation and score go into the pattern as they are, so callers have to escape dots: "1\\.
    // Ra8#" with "#1" fits "1: 00:00:00 1. Ra8# (#1) 25".
    std::string pattern = std::string(R"(1: \d\d:\d\d:\d\d )") + variation + " \\(" + score +
                          R"(\) \d{1,3}(,\d{3})*)";
    // Since the last line has to begin with depth 1, this also shows that no deeper iteration was
    // printed after the mate.
    EXPECT_TRUE(matches(progress.back(), pattern.c_str())) << progress.back();
}

// The report part of the output: from its first line to "Not solved".
std::string reportText(const std::string& output) {
    // The search starts with the newline, so the blank line before the report belongs to the
    // result, as it does in the log. Only the first report of an output is found.
    size_t start = output.find("\nProcessing file");
    size_t end = output.find("Not solved: ");
    if (start == std::string::npos || end == std::string::npos) return "<no report>";
    end = output.find('\n', end);
    // One is added to include the newline that ends the "Not solved" line; without it the text
    // would be one character shorter than the log.
    return output.substr(start, end + 1 - start);
}

std::vector<Transcript> batchTranscripts() {
    return {
        // Without moduletest.pgn the Test module fails and the run ends.
        {"ModuleTestWithoutItsFileFails", {"-m"}, {},
         joinLines({asExpected(moduleLinesUpToTablebase()),
                    {"### Could not read PGN file 'moduletest.pgn'. ###", "",
                     "##### Moduletest failed! #####"}}),
         255, nullptr,
         [](const std::string& directory) {
             EXPECT_EQ(readFile(directory + "/corvane.log"),
                       "### Could not read PGN file 'moduletest.pgn'. ###\n");
         }},
        {"MissingSuiteFileIsNamed", {"-t", "missing.pgn"}, {},
         {"### Could not read PGN file 'missing.pgn'. ###"}, 255, nullptr,
         [](const std::string& directory) {
             EXPECT_EQ(readFile(directory + "/corvane.log"),
                       "### Could not read PGN file 'missing.pgn'. ###\n");
         }},
        // A log that cannot be written: its failure line follows every
        // logged message as a line of its own.
        {"UnwritableLogKeepsEveryMessageOnItsLine", {"-t", "empty.pgn"}, {},
         {"", "Processing file 'empty.pgn' [0 game(s)]", "Could not open file 'corvane.log'.", "",
          "Testsuite 'empty.pgn': 0/0 solved, 0 nodes", "Could not open file 'corvane.log'.",
          "Not solved: ", "Could not open file 'corvane.log'.", "Main thread terminated."},
         0,
         [](const std::string& directory) {
             EXPECT_EQ(mkdir((directory + "/corvane.log").c_str(), 0755), 0);
             writeFile(directory + "/empty.pgn", "");
         }},
        // Games that cannot be tested are reported with one "###" line; all
        // but the mate problem are listed.
        {"GamesThatCannotBeTested", {"-t", "refused.pgn"}, {},
         {"", "Processing file 'refused.pgn' [5 game(s)]",
          "### Invalid FEN tag: 8/8/8/8/8/8/8/8 w - - 0 1 ###", "### Game 2 has no moves. ###", "",
          "3 (5): Too long [#40]-?", "******k*", "*****ppp", "********", "********", "********",
          "********", "********", "R*****K*", "White to move",
          "### Game 3: a mate in 40 moves cannot be searched (1 to 32). ###",
          "### Illegal move: Rh8 *", "### Invalid FEN tag:  ###", "",
          "Testsuite 'refused.pgn': 0/5 solved, 0 nodes", "Not solved: 1 2 4 5 ",
          "Main thread terminated."},
         0,
         [](const std::string& directory) {
             writeFile(directory + "/refused.pgn", readFile(DATA + "/suite_refused.pgn"));
         }},
    };
}

} // namespace

// The list is built when the tests are registered. Test data is read later, inside the callbacks.
INSTANTIATE_TEST_SUITE_P(Batch, TranscriptTest, testing::ValuesIn(batchTranscripts()),
                         transcriptName);

// The module self-tests with their file: the fifteen lines, the suite
// report between the Tablebase line and the Test line; the log holds the
// report.
TEST(BatchModuleTest, WithItsFileAllModulesPass) {
    BatchRun run({{"moduletest.pgn", moduleTestFile()}}, {"-m"});
    EXPECT_EQ(run.result.status, 0) << run.result.output;
    std::vector<std::string> head = moduleLinesUpToTablebase();
    // Without this check, begin() + head.size() could point past the end of a short output.
    ASSERT_GT(run.lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + head.size()), head);
    size_t at = head.size();
    auto progress =
        readSuiteReport(run.lines, &at, "moduletest.pgn", moduleTestGames(), "5/5", "");
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + at, run.lines.end()),
              (std::vector<std::string>{"Module Test tested successfully.", "",
                                        "Moduletest finished successfully.",
                                        "Main thread terminated."}));
    // Either rook can give the mate, so both moves are accepted.
    expectMateInOneLine(progress[0], "1\\. R[ab]8#", "#1");
    // Scores are given from White's side, so a mate by Black has a minus sign.
    expectMateInOneLine(progress[3], "1\\.\\.\\. Ra1#", "-#1");
    EXPECT_EQ(run.read("corvane.log"), reportText(run.result.output));
}

// Seven positions: a mate, two skewers (one of Black), a capture, a wrong
// solution (listed), a mate in two, and a mate in one whose second mate the
// file does not give (not solved, not listed).
TEST(BatchTestSuite, TacticsSuite) {
    BatchRun run({{"tactics.pgn", tacticsSuite()}}, {"-t", "tactics.pgn"});
    EXPECT_EQ(run.result.status, 0);
    size_t at = 0;
    std::vector<ExpectedGame> games = searchedGames(Shows::Search, 7);
    games.push_back({Shows::Search, "6 (7): Queen sacrifice [#2]-Back rank"});
    games.push_back({Shows::Search, "7 (7): Two mates, one given [#1]-Back rank"});
    // Two of the seven stay unsolved, but only game 5 is listed, as the missed mate problem is
    // left out of the list.
    auto progress = readSuiteReport(run.lines, &at, "tactics.pgn", games, "5/7", "5 ");
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + at, run.lines.end()),
              std::vector<std::string>{"Main thread terminated."});
    expectMateInOneLine(progress[0], "4\\. Qxf7#", "#1");
    // The mate is found in game 5 too; the game counts as unsolved because its file gives another
    // move.
    expectMateInOneLine(progress[4], "1\\. Ra8#", "#1");
    ASSERT_FALSE(progress[2].empty());
    EXPECT_NE(progress[2].back().find(" 1... Bg7+ "), std::string::npos) << progress[2].back();
    // The minus sign shows that the skewer wins for Black.
    EXPECT_NE(progress[2].back().find(" (-"), std::string::npos) << progress[2].back();
    EXPECT_EQ(run.read("corvane.log"), reportText(run.result.output));
}

// With -d the positions are only evaluated: no progress lines, nothing
// counted, nothing listed.
TEST(BatchTestSuite, EvaluationOnly) {
    BatchRun run({{"searched.pgn", readFile(DATA + "/suite_searched.pgn")}},
                 {"-d", "-t", "searched.pgn"});
    EXPECT_EQ(run.result.status, 0);
    size_t at = 0;
    readSuiteReport(run.lines, &at, "searched.pgn", searchedGames(Shows::Evaluation, 5), "0/5",
                    "");
    // The reader stops just behind "Not solved", so the total is two lines back. The reader
    // accepts any node count; here it has to be exactly 0.
    EXPECT_EQ(run.lines[at - 2], "Testsuite 'searched.pgn': 0/5 solved, 0 nodes");
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + at, run.lines.end()),
              std::vector<std::string>{"Main thread terminated."});
}

// Mate problems are still searched under -d.
TEST(BatchTestSuite, EvaluationOnlyStillSearchesMateProblems) {
    BatchRun run({{"mates.pgn", readFile(DATA + "/suite_mates.pgn")}}, {"-d", "-t", "mates.pgn"});
    EXPECT_EQ(run.result.status, 0);
    size_t at = 0;
    // One of the two is solved, yet the list is empty, because unsolved mate problems are not
    // listed.
    readSuiteReport(run.lines, &at, "mates.pgn",
                    {{Shows::Search, "1 (2): Queen sacrifice [#2]-Back rank"},
                     {Shows::Search, "2 (2): Two mates, one given [#1]-Back rank"}},
                    "1/2", "");
}

// Every unsolved number is listed, however long the list grows.
TEST(BatchTestSuite, ThreeHundredUnsolvedPositionsAreAllListed) {
    std::string suite;
    std::string listed;
    // The expected list grows to 1092 characters: 9 numbers of one digit, 90 of two and 201 of
    // three, each with its blank.
    for (int i = 1; i <= 300; i++) {
        suite += WRONG_SOLUTION_GAME;
        listed += std::to_string(i) + " ";
    }
    BatchRun run({{"wrong.pgn", suite}}, {"-t", "wrong.pgn"}, enginePath, 300000);
    EXPECT_EQ(run.result.status, 0);
    ASSERT_GE(run.lines.size(), 3u);
    // Counted from the end, the last three lines are the total, the list and the end of the run,
    // so the 300 game reports need not be read.
    EXPECT_TRUE(matches(run.lines[run.lines.size() - 3],
                        R"(Testsuite 'wrong\.pgn': 0/300 solved, \d{1,3}(,\d{3})* nodes)"))
        << run.lines[run.lines.size() - 3];
    EXPECT_EQ(run.lines[run.lines.size() - 2], "Not solved: " + listed);
    // The newline in the searched text shows that the list in the log ends after 300 and is not
    // cut.
    EXPECT_NE(run.read("corvane.log").find("Not solved: " + listed + "\n"), std::string::npos);
}

// A suite file that names no readable regular file ends the run at once
// with one line naming it: a FIFO or /dev/zero read as a file would block
// the run or never end it (the timeout then fails the test).
TEST(BatchFiles, UnusableSuiteFilesFailAtOnce) {
    std::string directory = makeTemporaryDirectory();
    for (const UnusableFile& f : makeUnusableFiles(directory)) {
        RunResult result = runEngine(enginePath, {"-t", f.path}, {}, directory, 20000);
        EXPECT_FALSE(result.timedOut) << f.kind;
        EXPECT_EQ(result.status, 255) << f.kind;
        EXPECT_EQ(result.output, "### Could not read PGN file '" + f.path + "'. ###\n") << f.kind;
    }
    removeDirectory(directory);
}

// A moduletest.pgn that is no regular file fails the Test module the same
// way, at once.
TEST(BatchFiles, ModuleTestFileThatIsNoRegularFile) {
    struct {
        const char* kind;
        int (*make)(const std::string& path);
    } cases[] = {
        {"directory", [](const std::string& path) { return mkdir(path.c_str(), 0755); }},
        {"FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0644); }},
        {"device", [](const std::string& path) { return symlink("/dev/zero", path.c_str()); }},
    };
    for (auto& c : cases) {
        std::string directory = makeTemporaryDirectory();
        ASSERT_EQ(c.make(directory + "/moduletest.pgn"), 0) << c.kind;
        RunResult result = runEngine(enginePath, {"-m"}, {}, directory, 60000);
        EXPECT_FALSE(result.timedOut) << c.kind;
        EXPECT_EQ(result.status, 255) << c.kind;
        std::vector<std::string> expected = moduleLinesUpToTablebase();
        expected.insert(expected.end(), {"### Could not read PGN file 'moduletest.pgn'. ###", "",
                                         "##### Moduletest failed! #####"});
        EXPECT_EQ(outputLines(result.output), expected) << c.kind;
        removeDirectory(directory);
    }
}

// Self-tests, suite and book run in this order.
TEST(BatchOrder, ModulesThenSuiteThenBook) {
    BatchRun run({{"moduletest.pgn", moduleTestFile()},
                  {"mates.pgn", readFile(DATA + "/suite_mates.pgn")},
                  {"games.pgn", "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n"}},
                 {"-m", "-t", "mates.pgn", "-b", "games.pgn"});
    EXPECT_EQ(run.result.status, 0);
    const std::string& output = run.result.output;
    size_t modules = output.find("Moduletest finished successfully.");
    // The file name keeps this from matching the report of the module test, which comes earlier in
    // the same output.
    size_t suite = output.find("Testsuite 'mates.pgn': 1/2 solved");
    size_t book = output.find("Processing book file 'games.pgn' [1 game(s)]");
    // These checks come before the comparisons because npos is the largest value: a missing book
    // line would otherwise count as coming last.
    ASSERT_NE(modules, std::string::npos) << output;
    ASSERT_NE(suite, std::string::npos) << output;
    ASSERT_NE(book, std::string::npos) << output;
    EXPECT_LT(modules, suite);
    EXPECT_LT(suite, book);
    EXPECT_EQ(run.lines.back(), "Main thread terminated.");
    EXPECT_NE(run.read("games.pgn.idx"), "<missing>");
}

// Both builds print the same report; only the times differ.
TEST(SameOutput, TestSuiteReports) {
    if (otherEnginePath == nullptr) {
        GTEST_SKIP() << "no second program given";
    }
    // The depth is kept and only the time is replaced: "3: 00:00:01 1. e4" becomes "3: hh:mm:ss 1.
    // e4".
    const std::regex time(R"(^(\d+: )\d\d:\d\d:\d\d )");
    std::string masked[2];
    const char* programs[2] = {enginePath, otherEnginePath};
    for (int i = 0; i < 2; i++) {
        BatchRun run({{"moduletest.pgn", moduleTestFile()}, {"tactics.pgn", tacticsSuite()}},
                     {"-m", "-t", "tactics.pgn"}, programs[i]);
        EXPECT_EQ(run.result.status, 0) << programs[i];
        for (const std::string& line : run.lines) {
            // These lines hold measured times and speeds. The node counts in the progress lines
            // and in the total are still compared.
            if (matches(line, NODES_LINE) || matches(line, KNPS_LINE)) continue;
            masked[i] += std::regex_replace(line, time, "$1hh:mm:ss ") + "\n";
        }
    }
    // Two runs that failed in the same way would also be equal, so one of them has to show the
    // real result.
    EXPECT_NE(masked[0].find("Testsuite 'tactics.pgn': 5/7 solved"), std::string::npos);
    EXPECT_EQ(masked[0], masked[1]);
}
