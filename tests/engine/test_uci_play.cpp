// "position", "go", the time allocation and the driver's states.
#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/position.h"
#include "engine/coordination.h"
#include "engine/search.h"
#include "engine/uci.h"
#include "tests/log_directory.h"
#include "tests/support.h"

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The FEN of the position that "go" would search now.
std::string gamePositionFen() {
    // A temporary context is set up from uciGameRecord at each call, so the text follows the game
    // as it stands now and uciSearchContext is not used for it.
    SearchContext* context = new SearchContext();
    setupPositionFromGame(context, &uciGameRecord);
    char fen[FEN_TEXT_SIZE];
    writeFen(&context->position, fen);
    delete context;
    // The return value is a std::string, so the characters are copied out before the local array
    // goes away.
    return fen;
}

// Counts single moves of either side, not move pairs: after "e2e4 e7e5" the result is 2.
int32_t gameMoveCount() {
    int32_t count = 0;
    for (const MoveNode* node = uciGameRecord.firstMove; node != nullptr; node = node->next) {
        count++;
    }
    return count;
}

uint8_t loadNewGameFlag() {
    // The flag is a plain byte, and atomic_ref makes this one access atomic. Relaxed order says
    // nothing about other data, so a set flag must not be taken as a sign that other writes have
    // become visible.
    return std::atomic_ref<uint8_t>(newGameFlag).load(std::memory_order_relaxed);
}

// Runs command lines through the dispatcher as the loop does (the output
// mutex held per command) and returns what they print. Commands that start
// a search return at once; finish() stops and waits for it.
class UciPlay : public LogDirectoryTest {
protected:
    // The base class comes first, because refusalCount reads the log it provides. A search left
    // over from before is ended before the game record is reset, since the record must not change
    // under it. NewGameRule depends on initXboardModule here: its first case expects the state of
    // a fresh start.
    void SetUp() override {
        LogDirectoryTest::SetUp();
        ensureModulesInitialized();
        commandLineOptions.uciMode = 1;
        finish();
        resetGameRecord(&uciGameRecord);
        initXboardModule();
        std::atomic_ref<uint8_t>(newGameFlag).store(0, std::memory_order_relaxed);
    }

    void TearDown() override {
        finish();
        resetGameRecord(&uciGameRecord);
        initXboardModule();
        // Some tests raise the number of threads through "setoption", and the next test should not
        // inherit that.
        setNumberOfThreads(1);
        std::atomic_ref<uint8_t>(newGameFlag).store(0, std::memory_order_relaxed);
        LogDirectoryTest::TearDown();
    }

    // The mutex is held for the one command only. It is free again between two lines, so a running
    // search can print in the meantime.
    static void send(const char* line) {
        lockOutput();
        handleUciCommand(line);
        unlockOutput();
    }

    // As a GUI ends a search: "stop" while it runs or holds its best move
    // back; then waits until its threads have ended.
    static void finish() {
        lockOutput();
        // The test for a search or an unsent best move is needed because an idle "stop" prints
        // "readyok", which would end up in the output that a test compares.
        if (engineStatus.searching || !engineStatus.bestMoveSent) {
            handleUciCommand("stop");
        }
        // The mutex has to be released before the wait. A search thread that needs it to print its
        // best move could otherwise never end, and the wait would last forever.
        unlockOutput();
        waitForSearchThreads();
    }

    // The output of the lines, then of the end of the search they started.
    static std::vector<std::string> outputOf(const std::vector<std::string>& lines,
                                             int waitMs = 0) {
        testing::internal::CaptureStdout();
        for (const std::string& line : lines) {
            send(line.c_str());
        }
        // The pause lets the search work for a while. With 0 the stop follows at once, which is
        // enough when the search has already ended by itself.
        if (waitMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        // The search is ended while the capture is still on, so its last lines, "bestmove" among
        // them, belong to the result.
        finish();
        return capturedStdoutLines();
    }

    static std::vector<std::string> bestMoveLines(const std::vector<std::string>& output) {
        std::vector<std::string> lines;
        for (const std::string& line : output) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            if (line.rfind("bestmove", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The "###" lines of the log.
    static int32_t refusalCount() {
        std::string log = logContents();
        int32_t count = 0;
        // The first search goes without a newline because the log may begin with such a line;
        // later ones need the newline. In "### a\n### b" the hits are at 0 and 5, which makes 2.
        // Starting at + 1 keeps the loop from finding the same place again.
        for (size_t at = log.find("###"); at != std::string::npos; at = log.find("\n###", at + 1)) {
            count++;
        }
        return count;
    }
};

} // namespace

// "go" works with 95 percent of the given time: 60000 becomes 57000, a thirtieth of it is the
// target 1900 and a quarter the limit 14250. An increment of 1000 counts as 950 and adds twice
// that to the target and once to the limit. With 40 moves to go the target is 57000 / 40 = 1425
// and the limit five times as much; with 5 moves the limit stops at half the time, 28500.
TEST(TimeAllocation, TargetAndLimit) {
    ensureModulesInitialized();
    // The whole status is copied and put back at the end. The checks in between are EXPECT ones,
    // so a failed case does not skip the restore.
    EngineStatus saved = engineStatus;
    struct Case {
        const char* line;
        int32_t moveNumber;
        int32_t colour;
        int64_t target, limit;
    } cases[] = {
        {"go wtime 60000 btime 60000", 1, WHITE, 1900, 14250},
        {"go wtime 60000 btime 60000 winc 1000 binc 1000", 1, WHITE, 3800, 15200},
        {"go wtime 60000 btime 60000 movestogo 40", 1, WHITE, 1425, 7125},
        {"go wtime 60000 btime 60000 movestogo 5", 1, WHITE, 11400, 28500},
        {"go movetime 5000", 1, WHITE, 9500, 4750},
        {"go movetime 0", 1, WHITE, 1, 1},
        {"go movetime", 1, WHITE, 1, 1},
        {"go", 1, WHITE, 31, 95},
        {"go infinite movetime 1000", 1, WHITE, 1900, 950},
        {"go wtime 3000000000", 1, WHITE, 95000000, 712500000},
        {"go wtime -5", 1, WHITE, 1, 1},
        {"go wtime 50", 1, WHITE, 1, 4},
        {"go wtime 50 winc 100", 1, WHITE, 96, 4},
        // The colour to move decides which clock is used.
        {"go wtime 60000 btime 30000", 1, BLACK, 950, 7125},
        {"go wtime 60000 btime 60000 winc -1000", 1, WHITE, 1900, 14250},
        // "movestogo" counts from the move of "go": at move 21 it still
        // means 40 moves (the control ends at move 60, 20 are played).
        {"go wtime 60000 btime 60000 movestogo 40", 21, WHITE, 1425, 7125},
        {"go wtime 60000 btime 60000 movestogo 1", 30, WHITE, 28500, 28500},
        {"go wtime 60000 btime 60000 movestogo -3", 1, WHITE, 1900, 14250},
        // Any number fits: huge values saturate.
        {"go wtime 99999999999999999999999", 1, WHITE, 35653497050016, 267401227875123},
        {"go wtime 9223372036854775807 movestogo 9223372036854775807", 1, WHITE, 1, 4},
        // Without time limit.
        {"go depth 5", 1, WHITE, 0, 0},
        {"go nodes 1000 movetime 100", 1, WHITE, 0, 0},
        {"go mate 3 movetime 100", 1, WHITE, 0, 0},
        {"go infinite", 1, WHITE, 0, 0},
        {"go ponder infinite", 1, WHITE, 0, 0},
    };
    for (const Case& c : cases) {
        // The side is set directly, without a position, because it alone decides whether the
        // "wtime" or the "btime" group is read.
        engineStatus.engineColour = c.colour;
        readGoParameters(c.line, c.moveNumber);
        // Each case gets a new context, so no target or limit of the case before can be mistaken
        // for a result.
        SearchContext* context = new SearchContext();
        allocateSearchTime(context);
        EXPECT_EQ(context->timeTarget, c.target) << c.line;
        EXPECT_EQ(context->timeLimit, c.limit) << c.line;
        delete context;
    }
    engineStatus = saved;
}

// The bare formulas, without the 95 percent that "go" applies first: 60000 gives 2000 and 15000
// here. A time left of -1 stands for a fixed time per move, where the limit is that time and the
// target twice as much. The target may thus exceed the limit.
TEST(TimeAllocation, Formulas) {
    struct Case {
        TimeControl control;
        int64_t target, limit;
    } cases[] = {
        {{0, 0, 0, 60000}, 2000, 15000},
        {{0, 1000, 0, 60000}, 4000, 16000},
        {{40, 0, 0, 60000}, 1500, 7500},
        {{5, 0, 0, 60000}, 12000, 30000},
        {{0, 5000, 0, -1}, 10000, 5000},
        {{0, 0, 0, 1000}, 33, 100},
        {{0, 0, 0, 0}, 0, 0},
        // The control ends at move 40; at move 40 one move is left.
        {{40, 0, 39, 10000}, 5000, 5000},
        {{40, 0, 40, 10000}, 250, 1250},
    };
    // With control 40 and 39 moves played one move remains, and half of 10000 is the most it may
    // use. After 40 played a new control begins: 10000 / 40 = 250, and five times that is 1250.
    for (const Case& c : cases) {
        EXPECT_EQ(calculateTimeTarget(&c.control), c.target) << c.control.timeLeft;
        EXPECT_EQ(calculateTimeLimit(&c.control), c.limit) << c.control.timeLeft;
    }
}

// Depth is kept within 1 to 64 and nodes at 1 or more, so 0 is free to mean "no limit". That is
// also the result when no number follows the word, as in "go depth nodes". Both limits may apply
// together. Oversized node counts end at the largest signed 64-bit number.
TEST(GoParameters, DepthAndNodeLimits) {
    ensureModulesInitialized();
    EngineStatus saved = engineStatus;
    struct Case {
        const char* line;
        int32_t depth;
        uint64_t nodes;
    } cases[] = {
        {"go depth 5", 5, 0},
        {"go depth 64", 64, 0},
        {"go depth 65", 64, 0},
        {"go depth 99999999999999999999", 64, 0},
        {"go depth 0", 1, 0},
        {"go depth -3", 1, 0},
        {"go depth", 0, 0},
        {"go depth abc", 0, 0},
        {"go depth nodes", 0, 0},
        {"go nodes 30000", 0, 30000},
        {"go nodes 0", 0, 1},
        {"go nodes -7", 0, 1},
        {"go nodes 9223372036854775807", 0, UINT64_C(9223372036854775807)},
        {"go nodes 99999999999999999999", 0, UINT64_C(9223372036854775807)},
        {"go nodes x", 0, 0},
        {"go depth 7 nodes 5000", 7, 5000},
        {"go nodes 5000 wtime 100 depth 3", 3, 5000},
        // Limits only with "depth" or "nodes" first in the order of
        // precedence: the other kinds of search keep none.
        {"go infinite", 0, 0},
        {"go movetime 100", 0, 0},
        {"go mate 2", 0, 0},
        {"go wtime 1000 btime 1000", 0, 0},
    };
    for (const Case& c : cases) {
        // The 99 plays the part of limits left by an earlier "go". Each command has to overwrite
        // both, or an old limit would cut short a search that never asked for one.
        engineStatus.depthLimit = 99;
        engineStatus.nodeLimit = 99;
        readGoParameters(c.line, 1);
        EXPECT_EQ(engineStatus.depthLimit, c.depth) << c.line;
        EXPECT_EQ(engineStatus.nodeLimit, c.nodes) << c.line;
    }
    engineStatus = saved;
}

// When several kinds are named, their rank decides and not their order in the line: "depth" or
// "nodes" come first, then "mate", then "movetime", then "infinite". So "go infinite mate 2" is a
// mate search and "go movetime 100 infinite" is timed. Only a plain "go infinite" sets the
// analysing flag. The mate length is kept within 1 to 32.
TEST(GoParameters, KindOfSearch) {
    ensureModulesInitialized();
    EngineStatus saved = engineStatus;
    struct Case {
        const char* line;
        int32_t kind, mateMoves, timeMode;
        uint8_t analysing;
    } cases[] = {
        {"go", TASK_BEST_MOVE, -1, TIME_MODE_TIMED, 0},
        {"go depth 5 mate 3", TASK_BEST_MOVE, -1, TIME_MODE_UNLIMITED, 0},
        {"go nodes 1000 infinite", TASK_BEST_MOVE, -1, TIME_MODE_UNLIMITED, 0},
        {"go mate 3", TASK_MATE, 3, TIME_MODE_UNLIMITED, 0},
        {"go mate", TASK_MATE, 1, TIME_MODE_UNLIMITED, 0},
        {"go mate 0", TASK_MATE, 1, TIME_MODE_UNLIMITED, 0},
        {"go mate -7", TASK_MATE, 1, TIME_MODE_UNLIMITED, 0},
        {"go mate 40", TASK_MATE, 32, TIME_MODE_UNLIMITED, 0},
        {"go mate 99999999999999999999", TASK_MATE, 32, TIME_MODE_UNLIMITED, 0},
        {"go infinite mate 2", TASK_MATE, 2, TIME_MODE_UNLIMITED, 0},
        {"go movetime 100 infinite", TASK_BEST_MOVE, -1, TIME_MODE_TIMED, 0},
        {"go infinite", TASK_BEST_MOVE, -1, TIME_MODE_UNLIMITED, 1},
        {"go ponder wtime 1000 btime 1000", TASK_BEST_MOVE, -1, TIME_MODE_TIMED, 0},
        {"go checkmate 3", TASK_BEST_MOVE, -1, TIME_MODE_TIMED, 0},
    };
    for (const Case& c : cases) {
        // Cases that expect -1 show that the length is written for mate searches only; for the
        // other kinds it must not be read.
        uciSearchTask.mateMoves = -1;
        readGoParameters(c.line, 1);
        EXPECT_EQ(uciSearchTask.kind, c.kind) << c.line;
        EXPECT_EQ(uciSearchTask.mateMoves, c.mateMoves) << c.line;
        EXPECT_EQ(engineStatus.timeMode, c.timeMode) << c.line;
        EXPECT_EQ(engineStatus.analysing, c.analysing) << c.line;
    }
    // The task is not part of engineStatus, so restoring that would leave the last kind in place
    // for later tests.
    uciSearchTask.kind = TASK_BEST_MOVE;
    engineStatus = saved;
}

// Parsing looks only at the form: a1h8 is accepted although no rule is consulted. Squares must be
// in lower case, while the promotion letter may be in either. An unknown fifth character is
// ignored, and so is anything after it.
TEST(CoordinateMove, Parse) {
    struct Case {
        const char* token;
        Move move;
    } cases[] = {
        {"e2e4", packMove(E2, E4, 0)},
        {"a1h8", packMove(A1, H8, 0)},
        {"e7e8q", packMove(E7, E8, QUEEN)},
        {"e7e8Q", packMove(E7, E8, QUEEN)},
        {"e7e8r", packMove(E7, E8, ROOK)},
        {"e7e8R", packMove(E7, E8, ROOK)},
        {"e7e8b", packMove(E7, E8, BISHOP)},
        {"e7e8B", packMove(E7, E8, BISHOP)},
        {"e7e8n", packMove(E7, E8, KNIGHT)},
        {"e7e8N", packMove(E7, E8, KNIGHT)},
        {"e7e8k", packMove(E7, E8, 0)},
        {"e7e8qq", packMove(E7, E8, QUEEN)},
        {"e2e4x", packMove(E2, E4, 0)},
        {"e2e", NO_MOVE},
        {"", NO_MOVE},
        {"e2e9", NO_MOVE},
        {"i2e4", NO_MOVE},
        {"e0e4", NO_MOVE},
        {"E2E4", NO_MOVE},
        {"e2-e4", NO_MOVE},
        {"0000", NO_MOVE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCoordinateMove(c.token), c.move) << '"' << c.token << '"';
    }
}

// Each line replaces the game, so the cases need no reset between them. "e2e4q" parses as a move
// with a promotion and is turned down only because no legal move matches it. The expected texts
// name the en passant square after every double step that ends the list, even when no pawn could
// capture there.
TEST_F(UciPlay, PositionWithMoves) {
    struct Case {
        const char* line;
        const char* fen;
        int32_t moves;
    } cases[] = {
        {"position startpos", START_FEN, 0},
        {"position", START_FEN, 0},
        {"position startpos moves e2e4 e7e5",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 2},
        // The list stops at the first illegal or malformed move.
        {"position startpos moves e2e4 e2e4 e7e5",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1},
        {"position startpos moves e2e4 e7e9 d2d4",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1},
        {"position startpos moves e2e4 e7 d2d4",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1},
        {"position startpos moves E2E4", START_FEN, 0},
        {"position startpos moves e2e4q", START_FEN, 0},
        // Promotions in either letter case.
        {"position fen 8/4P1k1/8/8/8/8/8/K7 w - - 0 1 moves e7e8q g7h6",
         "4Q3/8/7k/8/8/8/8/K7 w - - 1 2", 2},
        {"position fen 8/4P1k1/8/8/8/8/8/K7 w - - 0 1 moves e7e8N g7h6",
         "4N3/8/7k/8/8/8/8/K7 w - - 1 2", 2},
        {"position fen 8/4P1k1/8/8/8/8/8/K7 w - - 0 1 moves e7e8", "8/4P1k1/8/8/8/8/8/K7 w - - 0 1",
         0},
        // The FEN text is trimmed; white space inside it may be any blanks.
        {"position   fen   8/8/8/4k3/8/8/8/3QK3 w - - 0 1   moves   d1d2",
         "8/8/8/4k3/8/8/3Q4/4K3 b - - 1 1", 1},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8d8",
         "3k4/8/8/8/8/8/8/5RK1 w - - 1 2", 2},
    };
    for (const Case& c : cases) {
        send(c.line);
        EXPECT_EQ(gamePositionFen(), c.fen) << c.line;
        EXPECT_EQ(gameMoveCount(), c.moves) << c.line;
    }
    // A move list that is cut short is not a refusal: the moves before the bad one stand and
    // nothing is logged with "###".
    EXPECT_EQ(refusalCount(), 0);
}

// A position is taken over completely or not at all. If a bad FEN had already cleared the record,
// the next "go" would search something other than the last accepted game.
TEST_F(UciPlay, RefusedPositionsKeepTheGame) {
    send("position startpos moves e2e4 c7c5");
    const std::string kept = gamePositionFen();
    const char* refused[] = {
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",                              // no kings
        "position fen 4k3/8/8/8/8/8/8/4KK2 w - - 0 1",                         // two kings
        "position fen 4k3/8/8/8/8/8/8/ppppppppp3K3 w - - 0 1",                 // nine on a rank
        "position fen 4k3/8/8/8/8/8/8/3K4/8 w - - 0 1",                        // nine ranks
        "position fen 3k4/8/8/8/8/8/8/3K3P w - - 0 1",                         // pawn on rank 1
        "position fen 3k4/8/8/8/8/8/8/3RK3 w - - 0 1",                         // not to move in check
        "position fen 3k4/3R4/8/8/8/8/8/3K4 w - - 0 1",
        "position fen  w - - 0 1",                                             // empty placement
        "position fen",
        "position fen moves e2e4",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - -",                              // clocks missing
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "position moves e2e4 fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",               // moves first
    };
    int32_t expected = 0;
    for (const char* line : refused) {
        send(line);
        // The count is compared after each line, so every refusal must log exactly one "###" line,
        // neither none nor two.
        expected++;
        EXPECT_EQ(gamePositionFen(), kept) << line;
        EXPECT_EQ(refusalCount(), expected) << line;
    }
    // A FEN text longer than the game's FEN tag.
    std::string line = "position fen " + std::string(300, '1') + " w - - 0 1";
    send(line.c_str());
    EXPECT_EQ(gamePositionFen(), kept);
    EXPECT_EQ(refusalCount(), ++expected);
    // The zero at the end keeps the blanks inside the text, where trimming the ends does not
    // remove them. The length alone therefore causes the refusal, although the fields before it
    // are well formed.
    std::string padded = "position fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1" + std::string(230, ' ') + "0";
    send(padded.c_str()); // 260 characters of text after trimming
    EXPECT_EQ(gamePositionFen(), kept);
    EXPECT_EQ(refusalCount(), ++expected);
    // A refused line does not count for the new-game rule either.
    std::atomic_ref<uint8_t>(newGameFlag).store(0, std::memory_order_relaxed);
    send("position moves e2e4 fen x");
    EXPECT_EQ(loadNewGameFlag(), 0);
    // 2 is the count of the accepted line at the start of the test, e2e4 and c7c5. Had the refused
    // line been counted, the next comparison would start from a wrong number.
    EXPECT_EQ(previousMoveCount, 2);
}

// A game counts as new when its move list is at least two moves shorter than the last one: 4 to 2
// and 3 to 1 qualify, 3 to 2 does not. Longer lists never do. The cases build on each other
// through previousMoveCount, so their order matters.
TEST_F(UciPlay, NewGameRule) {
    struct Case {
        const char* line;
        uint8_t newGame;
        int32_t count;
    } cases[] = {
        {"position startpos moves e2e4 e7e5 g1f3", 1, 3}, // the first after start
        {"position startpos moves e2e4 e7e5", 0, 2},       // 3 -> 2
        {"position startpos moves e2e4 e7e5 g1f3 b8c6", 0, 4},
        {"position startpos", 0, 4},                         // no "moves": nothing changes
        {"position startpos moves e2e4 e7e5", 1, 2},       // 4 -> 2
        {"position startpos moves e2e4", 0, 1},
        {"position startpos moves", 0, 0},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 e8e7 e2e3", 0, 3},
        {"position startpos moves e2e4", 1, 1},             // 3 -> 1
    };
    // 55 is a marker for the value remembered from the last move. A new game has to clear it to 0,
    // and a continued one has to leave it alone.
    uciSearchContext.previousMoveValue = 55;
    for (const Case& c : cases) {
        std::atomic_ref<uint8_t>(newGameFlag).store(0, std::memory_order_relaxed);
        int32_t valueBefore = uciSearchContext.previousMoveValue;
        send(c.line);
        EXPECT_EQ(loadNewGameFlag(), c.newGame) << c.line;
        EXPECT_EQ(previousMoveCount, c.count) << c.line;
        EXPECT_EQ(uciSearchContext.previousMoveValue, c.newGame ? 0 : valueBefore) << c.line;
        // The marker is set again because a new game has just cleared it; the check of
        // "ucinewgame" after the loop needs it too.
        uciSearchContext.previousMoveValue = 55;
    }
    send("ucinewgame");
    EXPECT_EQ(loadNewGameFlag(), 1);
    EXPECT_EQ(uciSearchContext.previousMoveValue, 0);
}

// Without a legal move, in mate or stalemate, the answer is "bestmove 0000" for all kinds of
// search tried here. "go mate 1" with a lone queen has no solution in its position, yet a move
// must still be given. Infinite and ponder searches answer when outputOf sends its "stop".
TEST_F(UciPlay, GoAnswersOnceWithALegalMove) {
    struct Case {
        std::vector<std::string> lines;
        const char* bestMove; // pattern
    } cases[] = {
        {{"go"}, "bestmove [a-h][1-8][a-h][1-8]( ponder .*)?"},
        {{"position startpos moves e2e4 e2e4 e7e5", "go movetime 100"},
         "bestmove [a-h][1-8][a-h][1-8]( ponder .*)?"},
        {{"position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1", "go wtime 60000 btime 60000"},
         "bestmove h1g2( ponder .*)?"},
        {{"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go movetime 100"}, "bestmove 0000"},
        {{"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go mate 2"}, "bestmove 0000"},
        {{"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite"}, "bestmove 0000"},
        {{"position fen k7/8/1Q6/8/8/8/8/7K w - - 0 1", "go mate 1"}, "bestmove [a-h][1-8][a-h][1-8]"},
        {{"position startpos", "go infinite"}, "bestmove [a-h][1-8][a-h][1-8]( ponder .*)?"},
        {{"position startpos", "go ponder wtime 1000 btime 1000"},
         "bestmove [a-h][1-8][a-h][1-8]( ponder .*)?"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> output = outputOf(c.lines, 50);
        std::vector<std::string> best = bestMoveLines(output);
        // This has to be an ASSERT, since best[0] is read right after it and would not exist in an
        // empty list.
        ASSERT_EQ(best.size(), 1u) << c.lines.back();
        EXPECT_TRUE(std::regex_match(best[0], std::regex(c.bestMove))) << best[0];
        // The final principal-variation line comes directly before it.
        ASSERT_GE(output.size(), 2u);
        EXPECT_EQ(output.back(), best[0]);
        // The index is valid only because of the size check above: with fewer than two lines the
        // unsigned subtraction would wrap around.
        EXPECT_EQ(output[output.size() - 2].rfind("info depth ", 0), 0u);
        EXPECT_EQ(engineStatus.bestMoveSent, 1);
        EXPECT_EQ(engineStatus.searching, 0);
    }
}

// The held-back state: a ponder or infinite search that ended by itself
// keeps its best move until "stop" (or "ponderhit"), or until a command
// that replaces the search prints it first.
TEST_F(UciPlay, HeldBackBestMove) {
    send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"); // stalemate: the search ends at once
    testing::internal::CaptureStdout();
    send("go infinite");
    // Only a wait, no "stop": the search has to end by itself for its best move to be held back.
    waitForSearchThreads();
    fflush(stdout);
    std::string held = testing::internal::GetCapturedStdout();
    EXPECT_EQ(held.find("bestmove"), std::string::npos) << held;
    EXPECT_EQ(engineStatus.searching, 0);
    // Not searching and not yet sent, both together, make up the held-back state. finish() tests
    // for the same pair, which is why it can release such a move.
    EXPECT_EQ(engineStatus.bestMoveSent, 0);
    // "isready" must not release the move, and its "readyok" is filtered out by bestMoveLines. The
    // "stop" then prints the move once.
    EXPECT_EQ(bestMoveLines(outputOf({"isready", "stop"})),
              std::vector<std::string>{"bestmove 0000"});
    // The move has been delivered by now, so a second "stop" finds the driver idle and gets
    // "readyok" in place of a repeated best move.
    EXPECT_EQ(outputOf({"stop"}), std::vector<std::string>{"readyok"});

    for (const char* release : {"ponderhit", "stop"}) {
        testing::internal::CaptureStdout();
        // The game is still the stalemate set at the start, so this search ends at once as well
        // and does not use its 100 ms.
        send("go ponder movetime 100");
        waitForSearchThreads();
        fflush(stdout);
        held = testing::internal::GetCapturedStdout();
        EXPECT_EQ(held.find("bestmove"), std::string::npos) << held;
        EXPECT_EQ(bestMoveLines(outputOf({release})), std::vector<std::string>{"bestmove 0000"})
            << release;
        // Idle: "ponderhit" adds nothing.
        EXPECT_TRUE(outputOf({"ponderhit"}).empty());
    }
}

// "go" and the options that a search uses print a held-back best move
// before they act: its final line and "bestmove", once.
TEST_F(UciPlay, HeldBackBestMoveBeforeTheNextCommand) {
    const char* commands[] = {"go movetime 50",
                              "setoption name Hash value 8",
                              "setoption name NalimovPath value /nonexistent",
                              "setoption name NalimovCache value 2",
                              "setoption name Number Of Threads value 2"};
    for (const char* held : {"go infinite", "go ponder wtime 1000 btime 1000"}) {
        for (const char* command : commands) {
            send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
            testing::internal::CaptureStdout();
            send(held);
            waitForSearchThreads();
            fflush(stdout);
            // The text is dropped on purpose: it holds at most what the search printed on its own.
            // Ending the capture here is also needed because outputOf starts a new one.
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(engineStatus.bestMoveSent, 0) << held;
            // The game is replaced while the old answer is still held. The old search can only say
            // "0000" and the new position has the single legal move h1g2, so each printed move
            // shows which search it came from.
            send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
            std::vector<std::string> output = outputOf({command}, 100);
            std::vector<std::string> best = bestMoveLines(output);
            bool go = strncmp(command, "go", 2) == 0;
            // A "go" prints the held move and later its own, which makes two; an option prints the
            // held one only.
            ASSERT_EQ(best.size(), go ? 2u : 1u) << held << " / " << command;
            EXPECT_TRUE(std::regex_match(
                output[0], std::regex("info depth 1 seldepth 1 time \\d+ nodes 0 score cp 0 tbhits 0")))
                << output[0];
            EXPECT_EQ(output[1], "bestmove 0000");
            if (go) {
                EXPECT_TRUE(std::regex_match(best[1], std::regex("bestmove h1g2( ponder .*)?")))
                    << best[1];
            }
        }
    }
    // The last command of the list sets 2 threads, so the option took effect and was not lost
    // while the held move was printed.
    EXPECT_EQ(numberOfThreads, 2);
}

// "go depth N" and "go nodes N" end by themselves and print their best move.
TEST_F(UciPlay, DepthAndNodeLimitsEndTheSearch) {
    struct Case {
        const char* go;
        int32_t depth; // the last iteration, or 0
        uint64_t nodes; // at least, or 0
    } cases[] = {
        {"go depth 1", 1, 0},
        {"go depth 4", 4, 0},
        {"go depth 0", 1, 0},
        {"go nodes 30000", 0, 30000},
        {"go depth 3 nodes 100000000", 3, 0},
        {"go nodes 1 depth 30", 0, 1},
        {"go ponder depth 2", 2, 0},
    };
    for (const Case& c : cases) {
        send("position startpos moves e2e4");
        testing::internal::CaptureStdout();
        send(c.go);
        // No "stop" is sent here. If a limit were ignored, this wait would not return, so a broken
        // limit shows as a hanging test and not as a failed check.
        waitForSearchThreads(); // ends by itself
        std::vector<std::string> output = capturedStdoutLines();
        bool ponder = strstr(c.go, "ponder") != nullptr;
        // A ponder search also ends at its depth, but keeps the move back until "stop" asks for
        // it.
        if (ponder) {
            EXPECT_TRUE(bestMoveLines(output).empty()) << c.go;
            output = outputOf({"stop"});
        }
        std::vector<std::string> best = bestMoveLines(output);
        ASSERT_EQ(best.size(), 1u) << c.go;
        const SearchContext* main = getMainSearchContext();
        if (c.depth > 0) {
            EXPECT_EQ(main->iterationDepth, c.depth) << c.go;
        }
        if (c.nodes > 0) {
            EXPECT_GE(getTotalNodeCount(), c.nodes) << c.go;
            // The count may run past the limit because it is compared only from time to time. One
            // CLOCK_POLL_INTERVAL and a small margin of 100 are allowed on top; for "go nodes
            // 30000" the total must lie from 30000 up to that sum.
            EXPECT_LT(getTotalNodeCount(), c.nodes + CLOCK_POLL_INTERVAL + 100) << c.go;
        }
    }
}

// Options that a search uses wait for it: the search reports its one best
// move, then the option applies and the next search works.
TEST_F(UciPlay, SetoptionDuringASearch) {
    send("position startpos");
    std::vector<std::string> output = outputOf(
        {"go infinite", "setoption name Number Of Threads value 3", "isready"}, 20);
    // One best move means that the search was ended by the option alone. finish() then finds it
    // already sent and adds no second "stop".
    EXPECT_EQ(bestMoveLines(output).size(), 1u);
    EXPECT_EQ(numberOfThreads, 3);
    output = outputOf({"go infinite", "setoption name Hash value 8", "go movetime 50"}, 200);
    // The first move comes from the infinite search that the Hash option ends, the second from "go
    // movetime 50", which has 200 ms to finish.
    EXPECT_EQ(bestMoveLines(output).size(), 2u);
    // Three threads are in use since the first half of the test, so all three slots are looked at;
    // none may still be waiting to run or to end.
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_FALSE(isSearchThreadPending(i));
    }
}
