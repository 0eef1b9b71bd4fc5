// Transcripts of start-up, the command line and the UCI command loop.
#include "tests/blackbox/blackbox.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

// Runs before the program starts, so that the log has content which expectEmptyLog would report if
// it survived the run.
void writeOldLog(const std::string& directory) {
    writeFile(directory + "/corvane.log", "left over from an earlier run\n");
}

// ASSERT_EQ returns from the function it stands in, so this helper has to return void, and a
// failure here does not by itself stop the caller.
void makeLogUnwritable(const std::string& directory) {
    // A directory in place of the log file: it cannot be opened, even by root.
    ASSERT_EQ(mkdir((directory + "/corvane.log").c_str(), 0755), 0);
}

void expectEmptyLog(const std::string& directory) {
    EXPECT_EQ(readFile(directory + "/corvane.log"), "");
}

// Nothing but the (empty) log was written: no book files, for example.
void expectOnlyEmptyLog(const std::string& directory) {
    expectEmptyLog(directory);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives names in no fixed order. Comparing against a single name is
    // unaffected by that, but a check that expects two or more files would have to sort the names
    // first.
    EXPECT_EQ(names, std::vector<std::string>{"corvane.log"});
}

// The answers stand in the order of the commands, so this fits inputs that send uci before
// isready.
std::vector<ExpectedLine> uciAndReady() {
    return joinLines({uciAnswer(), {"readyok"}});
}

std::vector<Transcript> uciTranscripts() {
    // One row appends "isready" to these 8191 characters without a line break. Its readyok can
    // only come if a cut falls exactly after the last x, so that the rest of the line is read as a
    // command of its own.
    const std::string longLine(8191, 'x');
    // A row gives its name, the program's arguments, the input lines and the expected output
    // lines, then optionally the exit status, a step before the run and a check after it. The
    // fields are positional, so a row that needs only the last one writes 0 and nullptr to reach
    // it. The final row expects status 255 and no answer to uci, because the unreadable suite file
    // ends the program first.
    return {
        {"UciThenIsready", {}, {"uci", "isready"}, uciAndReady()},
        {"UciThenQuit", {}, {"uci", "isready", "quit"}, uciAndReady()},
        {"UnknownCommandsAndBlankLinesIgnored", {},
         {"foo", "", "   ", "\t", "xboard", "go{ }", "isready{ a }", "UCI", "isready"},
         {"readyok"}},
        {"LongLineIsTakenInPieces", {}, {longLine + "isready"}, {"readyok"}},
        {"VeryLongLineIgnored", {}, {std::string(50000, 'y'), "isready"}, {"readyok"}},
        {"SetoptionEdgeCasesPrintNothing", {},
         {"setoption name Number Of Threads value 0", "setoption name Number Of Threads value 9",
          "setoption name Value Knight Opening value 1000",
          "setoption name Value Knight Opening value 0", "setoption name Threat Limit value 900",
          "setoption name Threat Limit value 5000", "setoption name  Hash value 64",
          "setoption name Hash value 1", "setoption name value 5", "setoption name Hash value",
          "setoption name Hash", "setoption", "setoption name Ponder value false",
          "setoption name NalimovCache value 0", "setoption name NalimovPath value /a /b",
          "setoption name " + std::string(1000, 'n') + " value " + std::string(1000, 'v'),
          "isready"},
         {"readyok"}},
        {"UciDefaultsUnchangedBySetoption", {},
         {"setoption name Value Pawn Opening value 90", "setoption name Threat Limit value 50",
          "uci"},
         uciAnswer()},
        {"StopWhenIdleAnswersReadyok", {}, {"stop"}, {"readyok"}},
        {"UcinewgameAndPonderhitWhenIdleAreSilent", {}, {"ucinewgame", "ponderhit", "isready"},
         {"readyok"}},
        {"QuitEndsAtOnce", {}, {"quit", "isready", "uci"}, {}},
        {"EndOfInputWithoutCommands", {}, {}, {}, 0, nullptr, expectEmptyLog},
        {"LogEmptiedAtStart", {}, {"isready", "quit"}, {"readyok"}, 0, writeOldLog,
         expectEmptyLog},
        {"UnwritableLogKeepsUciChannelClean", {}, {"uci", "isready"}, uciAndReady(), 0,
         makeLogUnwritable},
        {"SuiteSwitchLastStaysInUciMode", {"-t"}, {"isready"}, {"readyok"}},
        {"BookSwitchAloneStaysInUciMode", {"-b", "games.pgn"}, {"uci"}, uciAnswer(), 0, nullptr,
         expectOnlyEmptyLog},
        {"TablebasePathAloneStaysInUciMode", {"-e", "/nonexistent"}, {"uci"}, uciAnswer()},
        {"EvaluationOnlyAloneStaysInUciMode", {"-d"}, {"uci"}, uciAnswer()},
        {"MissingSuiteFileFails", {"-t", "/nonexistent.pgn"}, {"uci"},
         {"### Could not read PGN file '/nonexistent.pgn'. ###"}, 255},
    };
}

// Each row becomes a test of its own, so one failing transcript does not hide the results of the
// others.
INSTANTIATE_TEST_SUITE_P(Uci, TranscriptTest, testing::ValuesIn(uciTranscripts()),
                         transcriptName);

// Both builds answer with the same bytes.
TEST(SameOutput, UciTranscript) {
    // Skipping ends the test here and reports it as skipped, not as passed, when there is nothing
    // to compare with.
    if (otherEnginePath == nullptr) {
        GTEST_SKIP() << "no second program given";
    }
    const std::vector<std::string> input = {
        "uci", "setoption name Threat Limit value 900", "isready", "stop", "quit"};
    std::string results[2];
    const char* programs[2] = {enginePath, otherEnginePath};
    for (int i = 0; i < 2; i++) {
        // Each program gets a fresh directory, so files left by the first run cannot influence the
        // second.
        std::string directory = makeTemporaryDirectory();
        RunResult result = runEngine(programs[i], {}, input, directory, 20000);
        // A non-fatal check: after a bad status the loop still stores the output, removes the
        // directory and runs the other program.
        EXPECT_EQ(result.status, 0) << programs[i];
        results[i] = result.output;
        removeDirectory(directory);
    }
    // Two programs that both print nothing would compare equal, so empty output has to fail
    // separately.
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

} // namespace
