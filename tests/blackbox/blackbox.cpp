// The transcript harness and the program entry of the black-box tests.
#include "tests/blackbox/blackbox.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Runs a chess engine as a child process, talks to it through pipes and checks what it prints.
// startEngine creates the process, pump moves all data between the pipes and the buffers of
// EngineProcess, and finishEngine drains the output and collects the exit status. On top of these,
// runEngine feeds a whole input at once for the transcript tests, while the session functions hold
// a dialogue line by line. A session gathers protocol faults as lines arrive and reports them in
// closeSession. Both program paths are set by main before the tests start and stay null when not
// given.
const char* enginePath = nullptr;
const char* otherEnginePath = nullptr;

// The flag makes lineMatches treat the text as a regular expression that must cover the whole
// line, not just part of it.
ExpectedLine matching(const char* pattern) {
    return ExpectedLine(std::string(pattern), true);
}

std::vector<ExpectedLine> joinLines(std::initializer_list<std::vector<ExpectedLine>> parts) {
    std::vector<ExpectedLine> lines;
    for (const std::vector<ExpectedLine>& part : parts) {
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

// The first line is a pattern so that a new version number does not break the tests; the other
// lines must match to the letter, in this order.
std::vector<ExpectedLine> uciAnswer() {
    return {
        matching("id name Corvane [0-9][0-9.]*"),
        "id author the Corvane developers",
        "option name Hash type spin default 16 min 8 max 4096",
        "option name NalimovPath type string default <empty>",
        "option name NalimovCache type spin default 4 min 1 max 64",
        "option name Ponder type check default true",
        "option name Number Of Threads type spin default 1 min 1 max 4",
        "option name Value Pawn Opening type spin default 88 min 79 max 96",
        "option name Value Pawn Endgame type spin default 112 min 100 max 123",
        "option name Value Knight Opening type spin default 338 min 304 max 371",
        "option name Value Knight Endgame type spin default 352 min 316 max 387",
        "option name Value Bishop Opening type spin default 352 min 316 max 387",
        "option name Value Bishop Endgame type spin default 352 min 316 max 387",
        "option name Value Rook Opening type spin default 528 min 475 max 580",
        "option name Value Rook Endgame type spin default 560 min 504 max 616",
        "option name Value Queen Opening type spin default 1078 min 970 max 1185",
        "option name Value Queen Endgame type spin default 1108 min 997 max 1218",
        "option name Value Bishop pair Opening type spin default 52 min 46 max 57",
        "option name Value Bishop pair Endgame type spin default 67 min 60 max 73",
        "option name Threat Limit type spin default 20 min 1 max 600",
        "uciok",
    };
}

// GoogleTest builds the test's name from this, so transcript names must be unique and consist of
// letters, digits and underscores.
std::string transcriptName(const testing::TestParamInfo<Transcript>& info) {
    return info.param.name;
}

// GoogleTest finds this overload by argument lookup and prints the name in failure messages
// instead of the raw bytes of the structure.
void PrintTo(const Transcript& transcript, std::ostream* out) {
    *out << transcript.name;
}

// ---------------------------------------------------------------- files

std::string makeTemporaryDirectory() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/corvane-blackbox-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        return "";
    }
    return name;
}

void removeDirectory(const std::string& directory) {
    std::error_code error;
    // The overload with an error code does not throw, so a failed removal leaves files behind but
    // does not disturb the test.
    std::filesystem::remove_all(directory, error);
}

// Empty lines are kept, and a last line without a line break counts like any other: "a\n\nb" gives
// "a", "" and "b". Compare splitLines, which marks such a last line.
std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------- processes

static int64_t nowMs() {
    // The steady clock is not moved by changes of the system time, so deadlines computed from it
    // hold.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The value -1 stands for closed throughout EngineProcess. Storing it here makes a second call
// harmless and keeps a reused descriptor number from being closed by mistake.
static void closeDescriptor(int* descriptor) {
    if (*descriptor >= 0) {
        close(*descriptor);
        *descriptor = -1;
    }
}

bool startEngine(EngineProcess* process, const char* program,
                 const std::vector<std::string>& arguments, const std::string& directory) {
    int toChild[2], fromChild[2], errorsFromChild[2];
    // In each pair, element 0 is the reading end and element 1 the writing end.
    if (pipe(toChild) != 0 || pipe(fromChild) != 0 || pipe(errorsFromChild) != 0) {
        return false;
    }
    std::vector<char*> argv;
    // The array borrows the strings' memory, so program and arguments must stay alive until the
    // child has called execv. The null pointer at the end is required by execv.
    argv.push_back(const_cast<char*>(program));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        dup2(errorsFromChild[1], STDERR_FILENO);
        // The standard streams now hold their own copies. If the child kept toChild[1] open, it
        // would never see the end of its input after the parent closes its end.
        for (int descriptor : {toChild[0], toChild[1], fromChild[0], fromChild[1],
                               errorsFromChild[0], errorsFromChild[1]}) {
            close(descriptor);
        }
        // main ignores SIGPIPE, and an ignored signal stays ignored across execv, so the default
        // is restored for the engine.
        signal(SIGPIPE, SIG_DFL);
        // "quit" and the end of input end the program without joining its
        // search threads, by design: under ThreadSanitizer that is no fault.
        std::string sanitizerOptions = getenv("TSAN_OPTIONS") != nullptr ? getenv("TSAN_OPTIONS") : "";
        // Options already set are kept: "a=1" becomes "a=1:report_thread_leaks=0".
        sanitizerOptions += (sanitizerOptions.empty() ? "" : ":") + std::string("report_thread_leaks=0");
        setenv("TSAN_OPTIONS", sanitizerOptions.c_str(), 1);
        // The working directory changes before execv, so a relative program path would be looked
        // up in the new directory; main passes absolute ones.
        if (chdir(directory.c_str()) == 0) {
            execv(program, argv.data());
        }
        // Leaves without running the exit handlers or flushing the output buffers copied from the
        // parent. A program that cannot be started thus shows up as status 127, not as a false
        // result of startEngine.
        _exit(127);
    }
    // The parent must give up the child's ends: while it held a writing end of the output pipes,
    // reading them would never report the end.
    close(toChild[0]);
    close(fromChild[1]);
    close(errorsFromChild[1]);
    process->pid = pid;
    process->input = toChild[1];
    // Writes never block, so a long input cannot deadlock against output.
    fcntl(process->input, F_SETFL, fcntl(process->input, F_GETFL) | O_NONBLOCK);
    process->output = fromChild[0];
    process->errors = errorsFromChild[0];
    return true;
}

// Reads what is available on the two output pipes, waiting at most
// timeoutMs for something; also writes pending input when the pipe takes
// it. Returns false when nothing can happen any more.
static bool pump(EngineProcess* process, int timeoutMs, std::string* pendingInput) {
    // The reading pipes fill the front of the array, with sources and buffers in the same order;
    // the input pipe, if it is polled, comes last, at index readers. Closed pipes are left out.
    pollfd descriptors[3];
    int* sources[2];
    std::string* buffers[2];
    int count = 0;
    if (process->output >= 0) {
        descriptors[count] = {process->output, POLLIN, 0};
        sources[count] = &process->output;
        buffers[count++] = &process->outputBuffer;
    }
    if (process->errors >= 0) {
        descriptors[count] = {process->errors, POLLIN, 0};
        sources[count] = &process->errors;
        buffers[count++] = &process->errorBuffer;
    }
    const int readers = count;
    if (pendingInput != nullptr && !pendingInput->empty() && process->input >= 0) {
        descriptors[count++] = {process->input, POLLOUT, 0};
    }
    if (count == 0) {
        return false;
    }
    int ready = poll(descriptors, count, timeoutMs);
    if (ready < 0) {
        // An interrupted wait counts as progress, so the caller works out the time left and tries
        // again.
        return errno == EINTR;
    }
    for (int i = 0; i < readers; i++) {
        // Any event leads to a read, also a hang-up without POLLIN: read then returns what is left
        // or 0, and 0 closes the pipe below.
        if (descriptors[i].revents == 0) {
            continue;
        }
        char buffer[4096];
        ssize_t got = read(*sources[i], buffer, sizeof(buffer));
        if (got > 0) {
            buffers[i]->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            closeDescriptor(sources[i]);
        }
    }
    if (count > readers && descriptors[readers].revents != 0) {
        // The pipe may take just a part, and the rest waits for the next call. If 3 bytes of
        // "go\nquit\n" are written, "quit\n" remains.
        ssize_t written = write(process->input, pendingInput->data(), pendingInput->size());
        if (written > 0) {
            pendingInput->erase(0, static_cast<size_t>(written));
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            pendingInput->clear(); // the engine no longer reads (EPIPE)
        }
    }
    return true;
}

// Works on its own copy of the text, which pump shortens as it is sent. Output is read in the same
// loop, so an engine that prints a lot while it receives input does not stall on a full pipe. True
// means that nothing is left to send, which is also the case after the engine has stopped reading.
static bool writeAll(EngineProcess* process, std::string text, int timeoutMs) {
    int64_t deadline = nowMs() + timeoutMs;
    while (!text.empty() && process->input >= 0) {
        int64_t left = deadline - nowMs();
        if (left <= 0 || !pump(process, static_cast<int>(left), &text)) {
            return false;
        }
    }
    return text.empty();
}

bool sendLine(EngineProcess* process, const std::string& line) {
    return writeAll(process, line + "\n", 10000);
}

// Returns the next line without its line break. The buffer is searched before the deadline is
// tested, so a line that has already arrived is delivered even when the pipe is closed or no time
// is left. An unfinished line stays in the buffer, where finishEngine finds it.
bool readLine(EngineProcess* process, std::string* line, int timeoutMs) {
    int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        size_t end = process->outputBuffer.find('\n');
        if (end != std::string::npos) {
            *line = process->outputBuffer.substr(0, end);
            process->outputBuffer.erase(0, end + 1);
            return true;
        }
        int64_t left = deadline - nowMs();
        if (process->output < 0 || left <= 0) {
            return false;
        }
        pump(process, static_cast<int>(left), nullptr);
    }
}

void closeInput(EngineProcess* process) {
    closeDescriptor(&process->input);
}

RunResult finishEngine(EngineProcess* process, int timeoutMs) {
    RunResult result;
    // Many programs end at the end of their input, so this has to come before the wait for the
    // output to close.
    closeInput(process);
    int64_t deadline = nowMs() + timeoutMs;
    // Both pipes are drained before waitpid, since an engine blocked on a full pipe could not
    // exit. The loop ends when both report their end.
    while (process->output >= 0 || process->errors >= 0) {
        int64_t left = deadline - nowMs();
        if (left <= 0) {
            result.timedOut = true;
            // After the kill, the waitpid below still collects the process, so no zombie remains;
            // the status is then normally 128 + 9 = 137.
            kill(process->pid, SIGKILL);
            break;
        }
        pump(process, static_cast<int>(left), nullptr);
    }
    closeDescriptor(&process->output);
    closeDescriptor(&process->errors);
    int status = 0;
    while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Follows the shell's convention, so a crash differs from an ordinary small exit code:
        // signal 11 gives 139.
        result.status = 128 + WTERMSIG(status);
    }
    // Holds just the output that readLine has not taken already.
    result.output = process->outputBuffer;
    result.errors = process->errorBuffer;
    process->pid = -1;
    return result;
}

// The time limit is applied twice, once to sending the input and once to the wait for the end, so
// a call can take up to about double timeoutMs.
RunResult runEngine(const char* program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& input, const std::string& directory,
                    int timeoutMs) {
    EngineProcess process;
    if (!startEngine(&process, program, arguments, directory)) {
        RunResult failed;
        failed.errors = "could not start the program";
        return failed;
    }
    std::string text;
    for (const std::string& line : input) {
        text += line + "\n";
    }
    // The result is not needed: finishEngine has to run in either case, and a timeout or an early
    // end appears in what it returns.
    writeAll(&process, text, timeoutMs);
    return finishEngine(&process, timeoutMs);
}

// ---------------------------------------------------------------- protocol

const char* const MOVE_PATTERN = "[a-h][1-8][a-h][1-8][qrbn]?";

// Covers three kinds of line: a result with its score and up to 1 + 7 = 8 moves, the move being
// searched, and running statistics. The expression is built on the first call and kept, as
// building one is slow.
static const std::regex& infoPattern() {
    static const std::string move = MOVE_PATTERN;
    static const std::regex pattern(
        "info depth \\d+ seldepth \\d+ time \\d+ nodes \\d+ score (cp -?\\d+|mate -?\\d+) "
        "tbhits \\d+( pv " + move + "( " + move + "){0,7})?"
        "|info depth \\d+ seldepth \\d+ currmove " + move + " currmovenumber \\d+"
        "|info time \\d+ nodes \\d+ nps \\d+ hashfull \\d+ tbhits \\d+");
    return pattern;
}

bool isInfoLine(const std::string& line) {
    // The cheap prefix test spares other lines the regular expression.
    return line.rfind("info ", 0) == 0 && std::regex_match(line, infoPattern());
}

// Tells whether the line shown last begins with the moves played. For "bestmove e2e4 ponder e7e5",
// played is "e2e4 e7e5 ", so " pv e2e4 e7e5 g1f3" passes and " pv e2e4 c7c5" does not.
bool isShownLineOf(const std::string& bestMoveLine, const std::string& infoLine) {
    std::istringstream words(bestMoveLine);
    std::string word, best, ponder;
    words >> word >> best >> word >> ponder;
    size_t at = infoLine.find(" pv ");
    // The added space closes the last move. Without it, "e7e8" would count as the beginning of
    // "e7e8q".
    std::string shown = at == std::string::npos ? "" : infoLine.substr(at + 4) + " ";
    if (best == "0000") {
        // With no move to play, the info line must not show any moves either.
        return shown.empty();
    }
    std::string played = best + " " + (ponder.empty() ? "" : ponder + " ");
    return shown.rfind(played, 0) == 0;
}

bool isProtocolLine(const std::string& line) {
    static const std::string move = MOVE_PATTERN;
    static const std::regex other("id name Corvane [0-9][0-9.]*|id author .+|option name .+|uciok|"
                                  "readyok|bestmove (" + move + "( ponder " + move + ")?|0000)");
    return isInfoLine(line) || std::regex_match(line, other);
}

// ---------------------------------------------------------------- sessions

int64_t steadyNowMs() {
    return nowMs();
}

bool openSession(Session* session, const char* program, const std::vector<std::string>& arguments) {
    session->directory = makeTemporaryDirectory();
    // The engine is not started without a directory. The started flag decides later whether
    // closeSession has a process to end.
    session->started = !session->directory.empty() &&
                       startEngine(&session->process, program, arguments, session->directory);
    return session->started;
}

void say(Session* session, const std::string& line) {
    EXPECT_TRUE(sendLine(&session->process, line)) << "could not send: " << line;
}

// Reads one line and checks it against the protocol. Faults are stored and not reported at once,
// so the dialogue can go on. The flag got is needed because an empty string can be either a
// missing line or an empty one.
std::string nextLine(Session* session, int timeoutMs, bool* got) {
    std::string line;
    *got = readLine(&session->process, &line, timeoutMs);
    if (!*got) {
        return "";
    }
    if (!isProtocolLine(line)) {
        session->faults.push_back("not a protocol line: \"" + line + "\"");
    }
    if (line.rfind("bestmove", 0) == 0) {
        // session->lines still ends with the line before this one, because the new line is added
        // at the very end. A bestmove must directly follow an info depth line that shows the same
        // moves.
        if (session->lines.empty() || session->lines.back().rfind("info depth ", 0) != 0) {
            session->faults.push_back("bestmove without an info depth line before it: " + line);
        } else if (!isShownLineOf(line, session->lines.back())) {
            session->faults.push_back("\"" + line + "\" after the line \"" + session->lines.back() +
                                      "\"");
        }
    }
    session->lines.push_back(line);
    return line;
}

// Waits for a line that the pattern covers completely. Info lines may come first and are put into
// before, if given; any other line fails the test. The pattern is tried first, so an info line can
// itself be awaited. After a failure the result is empty.
std::string awaitLine(Session* session, const std::string& pattern, int timeoutMs,
                      std::vector<std::string>* before) {
    std::regex expected(pattern);
    int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        int64_t left = deadline - nowMs();
        bool got = false;
        std::string line = left > 0 ? nextLine(session, static_cast<int>(left), &got) : "";
        if (!got) {
            ADD_FAILURE() << "no line matching \"" << pattern << "\" within " << timeoutMs << " ms";
            return "";
        }
        if (std::regex_match(line, expected)) {
            return line;
        }
        if (!isInfoLine(line)) {
            ADD_FAILURE() << "\"" << line << "\" while waiting for \"" << pattern << "\"";
            return "";
        }
        if (before != nullptr) {
            before->push_back(line);
        }
    }
}

// Listens for the whole duration. Here a wait that ends without a line is no failure, and a line
// that is not an info line is reported without ending the loop.
void expectOnlyInfoFor(Session* session, int durationMs, std::vector<std::string>* collected) {
    int64_t deadline = nowMs() + durationMs;
    for (int64_t left = durationMs; left > 0; left = deadline - nowMs()) {
        bool got = false;
        std::string line = nextLine(session, static_cast<int>(left), &got);
        if (!got) {
            continue;
        }
        EXPECT_TRUE(isInfoLine(line)) << "\"" << line << "\" came within " << durationMs << " ms";
        if (collected != nullptr) {
            collected->push_back(line);
        }
    }
}

// Can be used while a search is running, since awaitLine lets info lines pass before "readyok".
void expectReady(Session* session, int timeoutMs) {
    say(session, "isready");
    awaitLine(session, "readyok", timeoutMs);
}

// Ends the engine with "quit", or by the end of its input alone when quit is false, and reports
// all stored faults. Returns the exit status, or -1 for a session that did not start or is closed
// already.
int closeSession(Session* session, bool quit, int timeoutMs) {
    if (!session->started) {
        return -1;
    }
    if (quit) {
        sendLine(&session->process, "quit");
    }
    RunResult result = finishEngine(&session->process, timeoutMs);
    // Lines that came after the last one read.
    size_t start = 0;
    while (start < result.output.size()) {
        size_t end = result.output.find('\n', start);
        // A remainder without a line break is taken as a line too. These late lines are checked
        // for their form but not for the pairing of bestmove and info.
        std::string line = result.output.substr(start, end == std::string::npos ? end : end - start);
        if (!isProtocolLine(line)) {
            session->faults.push_back("not a protocol line: \"" + line + "\"");
        }
        session->lines.push_back(line);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    EXPECT_FALSE(result.timedOut) << "the program did not end";
    EXPECT_EQ(result.errors, "") << "standard error";
    for (const std::string& fault : session->faults) {
        ADD_FAILURE() << fault;
    }
    session->faults.clear();
    removeDirectory(session->directory);
    // Makes a second call return -1 at once instead of waiting for a process that is gone.
    session->started = false;
    return result.status;
}

// ---------------------------------------------------------------- transcripts

static std::vector<std::string> splitLines(const std::string& text) {
    // The mark added to an unfinished last line makes an exact comparison fail: "a\nb" gives "a"
    // and "b<no line break>". A program that forgets its final line break is noticed this way.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line break>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

static bool lineMatches(const ExpectedLine& expected, const std::string& line) {
    if (expected.isPattern) {
        return std::regex_match(line, std::regex(expected.text));
    }
    return line == expected.text;
}

// Runs one transcript in a fresh directory: prepare may put files there before the start, and
// check may look at them before the directory is removed. The assertions at the top stop the test,
// while the later comparisons all run, so one failure shows as much as possible.
TEST_P(TranscriptTest, Answers) {
    const Transcript& transcript = GetParam();
    ASSERT_NE(enginePath, nullptr) << "no program given";
    std::string directory = makeTemporaryDirectory();
    ASSERT_FALSE(directory.empty());
    if (transcript.prepare != nullptr) {
        transcript.prepare(directory);
    }
    RunResult result = runEngine(enginePath, transcript.arguments, transcript.input, directory,
                                 transcript.timeoutMs);
    std::vector<std::string> lines = splitLines(result.output);
    // Standard error is not compared, just shown, so that a failure message carries the engine's
    // own complaints.
    std::string shown = "output:\n" + result.output + "\nstandard error:\n" + result.errors;

    EXPECT_FALSE(result.timedOut) << shown;
    EXPECT_EQ(result.status, transcript.status) << shown;
    EXPECT_EQ(lines.size(), transcript.output.size()) << shown;
    // Compares as far as both lists reach, so the first differing line is named even when the
    // number of lines is wrong.
    for (size_t i = 0; i < lines.size() && i < transcript.output.size(); i++) {
        EXPECT_TRUE(lineMatches(transcript.output[i], lines[i]))
            << "line " << i + 1 << ": \"" << lines[i] << "\", expected "
            << (transcript.output[i].isPattern ? "a match of " : "") << "\""
            << transcript.output[i].text << "\"";
    }
    if (transcript.check != nullptr) {
        transcript.check(directory);
    }
    removeDirectory(directory);
}

// ---------------------------------------------------------------- entry

int main(int argc, char** argv) {
    // Has to come first: it removes GoogleTest's own flags from argv, which leaves the program
    // paths as arguments 1 and 2.
    testing::InitGoogleTest(&argc, argv);
    // A write to an engine that has ended must fail with EPIPE, which pump handles, instead of
    // killing the test program.
    signal(SIGPIPE, SIG_IGN);
    // Static, because enginePath and otherEnginePath point into it for the whole run.
    static char programs[2][4096];
    for (int i = 1; i < argc && i <= 2; i++) {
        // Makes the path absolute, as the child changes its directory before it starts the
        // program. A path that does not exist ends the run with status 2 before any test.
        if (realpath(argv[i], programs[i - 1]) == nullptr) {
            fprintf(stderr, "cannot find the program %s\n", argv[i]);
            return 2;
        }
    }
    if (argc > 1) {
        enginePath = programs[0];
    }
    if (argc > 2) {
        otherEnginePath = programs[1];
    }
    return RUN_ALL_TESTS();
}
