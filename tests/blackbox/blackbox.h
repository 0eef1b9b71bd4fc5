// Black-box tests: the real engine binary, started with pipes in a
// temporary working directory.
//
// The program under test is the first argument after GoogleTest's own flags:
//   blackbox_tests [gtest flags] PROGRAM [OTHER_PROGRAM]
// OTHER_PROGRAM, when given, is compared with PROGRAM byte for byte.
//
// A transcript is one table entry: command-line arguments, the lines sent
// on standard input (then standard input is closed), the lines expected on
// standard output (exact text, or a regular expression made with
// `matching`), and the exit status. Add an entry to a table and it runs:
//   {"name", {"-d"}, {"isready"}, {"readyok"}},
// A table file instantiates TranscriptTest with its table, for example:
//   INSTANTIATE_TEST_SUITE_P(Uci, TranscriptTest, testing::ValuesIn(uciTranscripts()),
//                            transcriptName);
// EngineProcess gives step-by-step control (send a line, wait for an answer)
// for tests that a fixed transcript cannot express.
#ifndef CORVANE_TESTS_BLACKBOX_H
#define CORVANE_TESTS_BLACKBOX_H

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/files.h"

extern const char* enginePath;      // absolute path of the program under test
extern const char* otherEnginePath; // absolute path of a program to compare with, or null

// One expected output line: the exact text or a regular expression.
struct ExpectedLine {
    std::string text;
    bool isPattern = false;

    ExpectedLine(const char* exact) : text(exact) {}
    ExpectedLine(std::string exact) : text(std::move(exact)) {}
    ExpectedLine(std::string pattern, bool) : text(std::move(pattern)), isPattern(true) {}
};

// A line that must match the regular expression (ECMAScript, whole line).
ExpectedLine matching(const char* pattern);

// The concatenation of several lists of lines.
std::vector<ExpectedLine> joinLines(std::initializer_list<std::vector<ExpectedLine>> parts);

// The 21 lines of the answer to "uci", "uciok" last.
std::vector<ExpectedLine> uciAnswer();

struct Transcript {
    const char* name;                   // letters, digits and '_' only
    std::vector<std::string> arguments; // after the program name
    std::vector<std::string> input;     // lines; each is sent with '\n'
    std::vector<ExpectedLine> output;   // every line of standard output
    int status = 0;                     // exit status (-1 as 255)
    // Called with the working directory before the start and after the end.
    void (*prepare)(const std::string& directory) = nullptr;
    void (*check)(const std::string& directory) = nullptr;
    int timeoutMs = 20000;
};

std::string transcriptName(const testing::TestParamInfo<Transcript>& info);
// Shows a transcript by its name in test reports.
void PrintTo(const Transcript& transcript, std::ostream* out);

class TranscriptTest : public testing::TestWithParam<Transcript> {};

// What a finished run left: its output and how it ended.
struct RunResult {
    std::string output;  // standard output
    std::string errors;  // standard error
    int status = -1;     // exit status; 128 + signal when killed by one
    bool timedOut = false;
};

// A running engine with pipes to its standard input, output and error.
struct EngineProcess {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
    std::string outputBuffer; // read but not yet taken by readLine
    std::string errorBuffer;
};

// A fresh temporary directory; removeDirectory deletes it with its files.
std::string makeTemporaryDirectory();
void removeDirectory(const std::string& directory);

// Starts program with the arguments in the working directory.
bool startEngine(EngineProcess* process, const char* program,
                 const std::vector<std::string>& arguments, const std::string& directory);
// Writes the line and a line break (while draining the engine's output).
bool sendLine(EngineProcess* process, const std::string& line);
// The next output line (without its line break); false at the end of
// output or when none arrives within the timeout.
bool readLine(EngineProcess* process, std::string* line, int timeoutMs);
void closeInput(EngineProcess* process);
// Closes the input, collects the remaining output and waits for the exit;
// a process still running after the timeout is killed.
RunResult finishEngine(EngineProcess* process, int timeoutMs);

// Starts the program, sends all input lines, closes the input, and collects
// everything until the program ends.
RunResult runEngine(const char* program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& input, const std::string& directory,
                    int timeoutMs);

// ---------------------------------------------------------------- protocol

// Coordinate move text as the engine writes it (promotions in lower case).
extern const char* const MOVE_PATTERN;
// True when the line is one the engine may write on standard output in UCI
// mode: "id", "option", "uciok", "readyok", the three "info" lines and
// "bestmove".
bool isProtocolLine(const std::string& line);
bool isInfoLine(const std::string& line);
// True when the final "info depth" line before a "bestmove" line shows the
// move played as the start of its variation, followed by the ponder move
// when there is one; "bestmove 0000" comes after a line without "pv".
bool isShownLineOf(const std::string& bestMoveLine, const std::string& infoLine);

// ---------------------------------------------------------------- sessions

// A conversation with a running engine, step by step. Every line read is
// kept and checked: it must be a protocol line, and a "bestmove" must come
// directly after an "info depth" line that shows the move played (see
// isShownLineOf).
struct Session {
    EngineProcess process;
    std::string directory;
    std::vector<std::string> lines; // everything read so far
    std::vector<std::string> faults; // protocol faults seen
    bool started = false;
};

// Starts the program in a fresh temporary directory.
bool openSession(Session* session, const char* program,
                 const std::vector<std::string>& arguments = {});
void say(Session* session, const std::string& line);
// The next line within the timeout ("" with *got false when none came).
std::string nextLine(Session* session, int timeoutMs, bool* got);
// Reads until a line matches the pattern (whole line) and returns it; lines
// before it must be "info" lines. A test failure when another line comes
// first or none matches within the timeout (then "" is returned).
std::string awaitLine(Session* session, const std::string& pattern, int timeoutMs,
                      std::vector<std::string>* before = nullptr);
// For the whole duration only "info" lines arrive (they are collected).
void expectOnlyInfoFor(Session* session, int durationMs,
                       std::vector<std::string>* collected = nullptr);
// Sends "isready" and expects "readyok" next, with only "info" lines before.
void expectReady(Session* session, int timeoutMs = 5000);
// Sends "quit" (unless quit is false), closes the input and returns the exit
// status; removes the directory. Adds the protocol faults as test failures.
int closeSession(Session* session, bool quit = true, int timeoutMs = 10000);

// Milliseconds of a steady clock.
int64_t steadyNowMs();

// The lines of an output text, without their line breaks.
std::vector<std::string> outputLines(const std::string& output);

#endif
