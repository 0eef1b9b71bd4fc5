// Dialogues of play over UCI with the real program: "position", "go" in all
// its kinds, "stop", "ponderhit", options during a search, and the bytes of
// both builds compared.
#include "tests/blackbox/blackbox.h"
#include "tests/blackbox/referee.h"
#include "bench/bench_positions.h"

#include <regex>
#include <string>
#include <vector>

namespace {

// Sanitizer builds run several times slower: their time limits are longer
// and the tests of tiny clocks are left out.
#ifdef CORVANE_SANITIZER_BUILD
constexpr int TIME_SCALE = 8;
constexpr bool optimisedBuild = false;
#else
constexpr int TIME_SCALE = 1;
constexpr bool optimisedBuild = true;
#endif

// A dialogue is a list of steps:
//   "> line"       send the line
//   "< regex"      the next line that is not an "info" line matches (10 s)
//   "<N regex"     the same within N ms (scaled in sanitizer builds)
//   "~N"           only "info" lines for N ms
//   "pause N"      the same for N ms scaled like the time limits: time for
//                  a search to end by itself
//   "legal P"      the last line awaited is a legal "bestmove" in the
//                  position P (the text after "position")
//   "log N"        the log file holds N "###" lines
// The session ends with "quit" and must exit with status 0; every line must
// be a protocol line and every "bestmove" follow an "info depth" line.
struct Dialogue {
    const char* name;
    std::vector<std::string> steps;
};

void PrintTo(const Dialogue& dialogue, std::ostream* out) {
    *out << dialogue.name;
}

int32_t countLogRefusals(const std::string& directory) {
    std::string log = readFile(directory + "/corvane.log");
    int32_t count = 0;
    for (size_t at = log.find("###"); at != std::string::npos; at = log.find("\n###", at + 1)) {
        count++;
    }
    return count;
}

void runDialogue(const std::vector<std::string>& steps, const std::vector<std::string>& arguments = {}) {
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath, arguments));
    std::string last;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        if (step.rfind("> ", 0) == 0) {
            say(&session, step.substr(2));
        } else if (step.rfind("<", 0) == 0) {
            size_t blank = step.find(' ');
            int timeout = blank > 1 ? std::stoi(step.substr(1, blank - 1)) * TIME_SCALE : 10000 * TIME_SCALE;
            last = awaitLine(&session, step.substr(blank + 1), timeout);
        } else if (step.rfind("~", 0) == 0) {
            expectOnlyInfoFor(&session, std::stoi(step.substr(1)));
        } else if (step.rfind("pause ", 0) == 0) {
            expectOnlyInfoFor(&session, std::stoi(step.substr(6)) * TIME_SCALE);
        } else if (step.rfind("legal ", 0) == 0) {
            std::string why;
            EXPECT_TRUE(isLegalBestMoveIn(step.substr(6), last, &why)) << why;
        } else if (step.rfind("log ", 0) == 0) {
            EXPECT_EQ(countLogRefusals(session.directory), std::stoi(step.substr(4)));
        } else {
            ADD_FAILURE() << "unknown step";
        }
        if (testing::Test::HasFatalFailure()) {
            break;
        }
    }
    EXPECT_EQ(closeSession(&session), 0);
}

class DialogueTest : public testing::TestWithParam<Dialogue> {};

TEST_P(DialogueTest, Runs) {
    runDialogue(GetParam().steps);
}

std::string dialogueName(const testing::TestParamInfo<Dialogue>& info) {
    return info.param.name;
}

const std::string BESTMOVE = std::string("bestmove ") + MOVE_PATTERN + "( ponder " + MOVE_PATTERN + ")?";
const std::string PV_LINE = "info depth .*";

// The position command of a FEN text.
std::string at(const char* fen) {
    return std::string("> position fen ") + fen;
}

const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const char* const MATE_IN_TWO = "4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 16";
const char* const MATED = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
const char* const STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
const char* const ONE_LEGAL_MOVE = "7k/8/8/8/8/8/6q1/7K w - - 0 1";
const char* const PROMOTION = "k7/2P5/1K6/8/8/8/8/8 w - - 0 1";
const char* const NO_MATE_IN_ONE = "k7/8/1Q6/8/8/8/8/7K w - - 0 1";
const char* const BARE_KINGS = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
const char* const PERPETUAL = "6k1/6p1/8/7Q/8/r7/q4PPP/6K1 w - - 0 1";
const char* const ROOK_PAWN_DRAW = "k7/8/K7/P7/8/8/8/8 w - - 0 1";
const char* const FIFTY_MOVES_PLAYED = "8/8/8/4k3/8/8/8/3QK3 w - - 100 80";
// White mates in one (Qf8 or Qg7); a search that is not timed ends after
// iteration 1.
const char* const MATE_FOUND = "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1";
const std::string MATE_FOUND_MOVE = "bestmove f7(f8|g7)";
// Six queens a side: the quiescence search of the first iteration alone
// runs for many seconds.
const char* const CROWDED = "1r1B2R1/1n3P2/1RR1r3/N2bqr2/2Q3K1/1Qqpr3/Bq2p1k1/1Q6 w - - 0 1";
// The final line of a root without legal moves.
const std::string MATED_LINE = "info depth \\d+ seldepth \\d+ time \\d+ nodes 0 score mate 0 tbhits 0";
const std::string STALEMATED_LINE = "info depth \\d+ seldepth \\d+ time \\d+ nodes 0 score cp 0 tbhits 0";

std::vector<Dialogue> playDialogues() {
    const std::string longFen = "position fen " + std::string(300, '1') + " w - - 0 1";
    std::vector<Dialogue> dialogues = {
        // "position" and "go" with the board alone.
        {"IllegalSecondMoveEndsTheList",
         {"> position startpos moves e2e4 e2e4 e7e5", "> go movetime 200", "<3000 " + BESTMOVE,
          "legal startpos moves e2e4"}},
        {"GoWithoutPositionSearchesTheStartPosition",
         {"> go", "<1500 " + BESTMOVE, "legal startpos"}},
        {"BothPromotionLettersAccepted",
         {"> position fen 8/4P1k1/8/8/8/8/8/K7 w - - 0 1 moves e7e8Q g7h6", "> go movetime 100",
          "< " + BESTMOVE, "legal fen 4Q3/8/7k/8/8/8/8/K7 w - - 1 2",
          "> position fen 8/4P1k1/8/8/8/8/8/K7 w - - 0 1 moves e7e8q g7h6", "> go movetime 100",
          "< " + BESTMOVE, "legal fen 4Q3/8/7k/8/8/8/8/K7 w - - 1 2"}},
        {"OnlyLegalMoveAtOnce",
         {at(ONE_LEGAL_MOVE), "> go wtime 60000 btime 60000", "<1000 bestmove h1g2( ponder .*)?"}},
        {"PromotionInLowerCase",
         {at(PROMOTION), "> go movetime 1000", "<3000 bestmove c7c8q"}},
        // No legal move: the final line scores the board, mate 0 when mated.
        {"MatedRoot",
         {at(MATED), "> go movetime 100", "< " + MATED_LINE, "< bestmove 0000", "> go mate 3",
          "< " + MATED_LINE, "< bestmove 0000", "> go infinite", "pause 300", "> stop",
          "< " + MATED_LINE, "< bestmove 0000", "> isready", "< readyok"}},
        {"StalematedRoot",
         {at(STALEMATE), "> go wtime 1000 btime 1000", "< " + STALEMATED_LINE, "< bestmove 0000",
          "> go mate 1", "< " + STALEMATED_LINE, "< bestmove 0000", "> go infinite", "pause 300",
          "> stop", "< " + STALEMATED_LINE, "< bestmove 0000"}},
        {"MateSearchWithoutMateGivesALegalMove",
         {at(NO_MATE_IN_ONE), "> go mate 1", "< " + BESTMOVE,
          std::string("legal fen ") + NO_MATE_IN_ONE}},
        {"MateSearchOnBareKingsEnds",
         {at(BARE_KINGS), "> go mate 40", "<60000 " + BESTMOVE,
          std::string("legal fen ") + BARE_KINGS}},
        {"HalfMoveClockBeyondFifty",
         {"> position fen 8/8/8/4k3/8/8/8/3QK3 w - - 150 80", "> go movetime 200",
          "< " + BESTMOVE}},
        // Refused lines leave the game as it was, with one log line each.
        {"RefusedPositionsKeepTheGame",
         {at(ONE_LEGAL_MOVE), "> position fen 8/8/8/8/8/8/8/8 w - - 0 1", "> " + longFen,
          "> position moves e2e4 fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "> isready", "< readyok",
          "log 3", "> go movetime 100", "< bestmove h1g2( ponder .*)?"}},
        {"RefusedFenWithoutEarlierPosition",
         {"> position fen 8/8/8/8/8/8/8/8 w - - 0 1", "> go", "< " + BESTMOVE, "legal startpos",
          "log 1"}},
        {"NegativeClockMovesAtOnce",
         {"> go wtime -5 btime -5", "<1000 " + BESTMOVE, "> isready", "< readyok"}},
        // "ponderhit" only ends pondering; it never adds a second best move.
        {"PonderhitInAnOrdinarySearchAddsNothing",
         {"> go movetime 300", "> ponderhit", "< " + BESTMOVE, "> ponderhit", "> isready",
          "< readyok", "> stop", "< readyok"}},
        {"PonderSearchHoldsItsMoveUntilStop",
         {"> position startpos moves e2e4", "> go ponder wtime 60000 btime 60000", "~2000",
          "> isready", "< readyok", "> stop", "< " + BESTMOVE, "legal startpos moves e2e4",
          "> isready", "< readyok"}},
        {"PonderSearchThenPonderhit",
         {"> position startpos moves e2e4", "> go ponder wtime 3000 btime 3000", "~500",
          "> ponderhit", "<5000 " + BESTMOVE, "legal startpos moves e2e4", "> isready",
          "< readyok"}},
        // A held-back best move is printed before the next "go" or option
        // that replaces its search: every "go" has its own "bestmove".
        {"GoInTheHeldBackStatePrintsItFirst",
         {at(STALEMATE), "> go ponder wtime 1000 btime 1000", "pause 300", at(ONE_LEGAL_MOVE),
          "> go movetime 100", "<1000 bestmove 0000", "< bestmove h1g2( ponder .*)?", "> isready",
          "< readyok"}},
        {"HeldMateBeforeTheNextGo",
         {at(MATE_FOUND), "> go infinite", "<2000 info depth .* score mate 1 .*", "pause 300",
          "> position startpos", "> go movetime 300", "<1000 " + MATE_FOUND_MOVE,
          std::string("legal fen ") + MATE_FOUND, "<3000 " + BESTMOVE, "legal startpos",
          "> isready", "< readyok", "> stop", "< readyok"}},
        {"HeldPonderMateBeforeTheNextGo",
         {at(MATE_FOUND), "> go ponder wtime 60000 btime 60000", "<2000 info depth .* score mate 1 .*",
          "pause 300", "> position startpos", "> go movetime 300", "<1000 " + MATE_FOUND_MOVE,
          "<3000 " + BESTMOVE, "legal startpos", "> ponderhit", "> isready", "< readyok"}},
        {"HeldNullMoveBeforeTheNextGo",
         {at(MATED), "> go infinite", "pause 300", "> go movetime 100", "<1000 " + MATED_LINE,
          "< bestmove 0000", "< " + MATED_LINE, "< bestmove 0000", "> isready", "< readyok"}},
        {"HeldMateBeforeAnOption",
         {at(MATE_FOUND), "> go infinite", "<2000 info depth .* score mate 1 .*", "pause 300",
          "> setoption name Hash value 8", "<1000 " + MATE_FOUND_MOVE, "> isready", "< readyok",
          "> stop", "< readyok"}},

        // What the search finds.
        {"MateInOneWithMovetime",
         {at(MATE_IN_ONE), "> go movetime 5000", "<2000 info depth .* score mate 1 .*",
          "<2000 bestmove a1a8"}},
        {"MateInOneInfiniteWaitsForStop",
         {at(MATE_IN_ONE), "> go infinite", "<2000 info depth .* score mate 1 .*", "~2000",
          "> isready", "< readyok", "> stop", "<1000 bestmove a1a8"}},
        {"StopEndsAMateSearch",
         {"> position startpos", "> isready", "< readyok", "> go mate 12", "~300", "> stop",
          "<100 " + BESTMOVE,
          "legal startpos"}},
        {"MateInTwoWithPonderMove",
         {at(MATE_IN_TWO), "> go mate 2", "< info depth .* score mate 2 .* pv b3b8 d7b8( .*)?",
          "< bestmove b3b8 ponder d7b8"}},
        {"PerpetualCheckIsADraw",
         {at(PERPETUAL), "> go movetime 1000", "<3000 info depth .* score cp 0 .*",
          "<3000 bestmove h5e8( ponder .*)?"}},
        {"FiftyMovesDrawScoresZero",
         {at(FIFTY_MOVES_PLAYED), "> go movetime 1000", "<3000 info depth .* score cp 0 .*"}},
        {"PonderSearchThatEndsHoldsItsMove",
         {at(MATE_IN_ONE), "> go ponder wtime 60000 btime 60000",
          "<2000 info depth .* score mate 1 .*", "~1500", "> ponderhit", "<1000 bestmove a1a8"}},
        {"RookPawnWithTheKingInTheCornerIsADraw",
         {at(ROOK_PAWN_DRAW), "> go depth 64", "<10000 info depth 64 .* score cp 0 .*",
          "<1000 " + BESTMOVE, std::string("legal fen ") + ROOK_PAWN_DRAW}},
        // A mate search without a mate plays the first legal root move, and
        // its final line shows that move (every session checks it).
        {"MateSearchWithoutAMateShowsTheMovePlayed",
         {"> position startpos", "> go mate 2", "< info depth .* pv g1h3", "< bestmove g1h3"}},
        // The first iteration of a crowded position takes a long time: "stop"
        // and the clock end it at once.
        {"StopInTheFirstIteration",
         {at(CROWDED), "> isready", "< readyok", "> go infinite", "~100", "> stop",
          "<1000 " + BESTMOVE, std::string("legal fen ") + CROWDED}},
        {"MovetimeInTheFirstIteration",
         {at(CROWDED), "> isready", "< readyok", "> go movetime 50", "<1000 " + BESTMOVE,
          std::string("legal fen ") + CROWDED, "> go movetime 1", "<1000 " + BESTMOVE,
          std::string("legal fen ") + CROWDED}},
        {"StopInTheFirstIterationOfFourThreads",
         {"> setoption name Number Of Threads value 4", at(CROWDED), "> isready", "< readyok",
          "> go ponder wtime 60000 btime 60000", "~100", "> stop", "<1000 " + BESTMOVE,
          std::string("legal fen ") + CROWDED, "> go wtime 100 btime 100", "<1000 " + BESTMOVE,
          std::string("legal fen ") + CROWDED}},
        {"HugeClocksDoNotMoveAtOnce",
         {"> go wtime 3000000000 btime 3000000000", "~2000", "> stop", "< " + BESTMOVE,
          "legal startpos"}},
    };
    // Searches without a time limit wait for "stop"; "isready" is answered
    // meanwhile; "stop" gives the final line and one best move.
    const struct {
        const char* name;
        const char* go;
    } unlimited[] = {{"InfiniteUntilStop", "> go infinite"},
                     {"DepthWithoutANumberUntilStop", "> go depth"},
                     {"NodesWithoutANumberUntilStop", "> go nodes x"}};
    for (const auto& search : unlimited) {
        dialogues.push_back({search.name,
                             {"> position startpos moves d2d4", search.go, "~2000", "> isready",
                              "<5000 readyok", "~100", "> stop", "<2000 " + BESTMOVE,
                              "legal startpos moves d2d4", "> isready", "< readyok"}});
    }
    return dialogues;
}

INSTANTIATE_TEST_SUITE_P(Play, DialogueTest, testing::ValuesIn(playDialogues()), dialogueName);

// ---------------------------------------------------------------- searches that are interrupted

// "go" or a search option during a search: that search's one best move,
// then the next search works.
TEST(PlayInterrupted, GoAndSetoptionDuringASearch) {
    runDialogue({"> position startpos", "> go infinite", "~500", "> go movetime 300",
                 "< " + BESTMOVE, "legal startpos", "< " + BESTMOVE, "legal startpos",
                 "> go infinite", "~300", "> setoption name Hash value 32", "< " + BESTMOVE,
                 "> go movetime 200", "< " + BESTMOVE, "> go infinite", "~200",
                 "> setoption name Number Of Threads value 2", "< " + BESTMOVE,
                 "> setoption name NalimovCache value 8", "> go movetime 200", "< " + BESTMOVE,
                 "> isready", "< readyok"});
}

// The evaluation and search options may change while four threads search:
// the search goes on with the new values (the sanitizer build checks that
// the threads read them safely) and ends at "stop".
TEST(PlayInterrupted, ValueOptionsDuringASearch) {
    runDialogue({"> setoption name Number Of Threads value 4", "> position startpos moves e2e4",
                 "> go infinite", "~300", "> setoption name Value Bishop pair Opening value 80",
                 "> setoption name Value Bishop pair Endgame value 10",
                 "> setoption name Value Pawn Endgame value 120",
                 "> setoption name Threat Limit value 40", "~300", "> stop", "< " + BESTMOVE,
                 "legal startpos moves e2e4", "> isready", "< readyok"});
}

// Four threads, started and stopped again and again: one legal best move
// each time.
TEST(PlayInterrupted, RepeatedStopsWithFourThreads) {
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    say(&session, "setoption name Number Of Threads value 4");
    const char* positions[] = {"startpos", "startpos moves e2e4 c7c5 g1f3",
                               "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"};
    for (int32_t run = 0; run < 30; run++) {
        const char* position = positions[run % 3];
        say(&session, std::string("position ") + position);
        say(&session, run % 2 == 0 ? "go infinite" : "go ponder wtime 10000 btime 10000");
        if (run % 4 == 3) {
            expectOnlyInfoFor(&session, 50);
        }
        say(&session, "stop");
        std::string line = awaitLine(&session, BESTMOVE, 10000 * TIME_SCALE);
        std::string why;
        EXPECT_TRUE(isLegalBestMoveIn(position, line, &why)) << why;
        expectReady(&session);
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(closeSession(&session), 0);
}

// ---------------------------------------------------------------- depth, nodes and the table

// The number after the word in an "info" line, or -1.
int64_t infoField(const std::string& line, const char* word) {
    std::smatch match;
    if (!std::regex_search(line, match, std::regex(std::string(" ") + word + " (\\d+)"))) {
        return -1;
    }
    return std::stoll(match[1]);
}

// "go depth N" and "go nodes N" end by themselves: after iteration N, or
// at the first clock poll (every 4096 nodes of a thread) that finds N nodes
// searched; both limits may stand in one line.
TEST(PlayLimits, DepthAndNodesEndTheSearch) {
    const struct {
        int32_t threads;
        const char* go;
        int32_t depth;  // the last iteration, or 0
        int64_t nodes;  // the least node count of the final line, or 0
    } cases[] = {
        {1, "go depth 5", 5, 0},
        {1, "go depth 1", 1, 0},
        {1, "go depth 3 nodes 100000000", 3, 0},
        {1, "go nodes 30000", 0, 30000},
        {1, "go depth 40 nodes 30000", 0, 30000},
        {1, "go nodes 1", 0, 1},
        {4, "go depth 5", 5, 0},
        {4, "go nodes 30000", 0, 0}, // the final line counts slot 0's nodes only
    };
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        say(&session, "setoption name Number Of Threads value " + std::to_string(c.threads));
        say(&session, "position startpos moves d2d4");
        std::vector<std::string> before;
        say(&session, c.go);
        std::string line = awaitLine(&session, BESTMOVE, 10000 * TIME_SCALE, &before);
        std::string why;
        EXPECT_TRUE(isLegalBestMoveIn("startpos moves d2d4", line, &why)) << why;
        ASSERT_FALSE(before.empty());
        const std::string& last = before.back();
        if (c.depth > 0) {
            EXPECT_EQ(last.rfind("info depth " + std::to_string(c.depth) + " ", 0), 0u) << last;
            for (const std::string& info : before) {
                EXPECT_NE(info.rfind("info depth " + std::to_string(c.depth + 1) + " ", 0), 0u) << info;
            }
        }
        if (c.nodes > 0) {
            int64_t nodes = infoField(last, "nodes");
            EXPECT_GE(nodes, c.nodes) << last;
            EXPECT_LE(nodes, c.nodes + 4096 + 200) << last;
        }
        expectReady(&session);
    }
    EXPECT_EQ(closeSession(&session), 0);
}

// With four threads claiming entries at once, "hashfull" still stays within
// the table.
TEST(PlayLimits, HashFullAtMostAThousand) {
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    say(&session, "setoption name Number Of Threads value 4");
    say(&session, "setoption name Hash value 8");
    say(&session, "position startpos");
    say(&session, "go infinite");
    expectOnlyInfoFor(&session, 3000);
    say(&session, "stop");
    awaitLine(&session, BESTMOVE, 5000 * TIME_SCALE);
    int32_t statistics = 0;
    for (const std::string& line : session.lines) {
        int64_t fill = infoField(line, "hashfull");
        if (fill >= 0) {
            statistics++;
            EXPECT_LE(fill, 1000) << line;
        }
    }
    // Only slot 0 prints the statistics of every 160th poll: the slow
    // sanitizer builds may not reach one in the time.
    if (optimisedBuild) {
        EXPECT_GT(statistics, 0);
    }
    EXPECT_EQ(closeSession(&session), 0);
}

// A GUI that sends no "setoption name Hash" gets the 16 MB that "uci"
// advertises: the same search fills the table as with "Hash" 16, and half
// as much as with "Hash" 8 (the statistics line of the 160th clock poll).
TEST(PlayLimits, DefaultTableSizeIsTheAdvertisedOne) {
    const char* settings[] = {nullptr, "setoption name Hash value 16", "setoption name Hash value 8"};
    int64_t fill[3] = {-1, -1, -1};
    for (int32_t i = 0; i < 3; i++) {
        Session session;
        ASSERT_TRUE(openSession(&session, enginePath));
        if (settings[i] != nullptr) {
            say(&session, settings[i]);
        }
        say(&session, "go nodes 700000");
        awaitLine(&session, BESTMOVE, 20000 * TIME_SCALE);
        for (const std::string& line : session.lines) {
            if (line.rfind("info time ", 0) == 0 && infoField(line, "nodes") >= 655360) {
                fill[i] = infoField(line, "hashfull");
            }
        }
        EXPECT_EQ(closeSession(&session), 0);
    }
    EXPECT_GT(fill[0], 0);
    EXPECT_EQ(fill[0], fill[1]);
    EXPECT_GT(fill[2], fill[1] * 3 / 2);
}

// Tiny clocks in every bench position: the answer comes within 50 ms (with
// "0000" in the positions without a legal move). A busy machine can delay
// one answer: each position has three tries.
TEST(PlayTiming, TinyClocksAnswerAtOnce) {
    if (!optimisedBuild) {
        GTEST_SKIP() << "timing is checked in the optimised builds";
    }
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    expectReady(&session);
    for (const BenchPosition& position : benchPositions) {
        SCOPED_TRACE(position.name);
        say(&session, std::string("position fen ") + position.fen);
        int64_t fastest = INT64_MAX;
        for (int32_t attempt = 0; attempt < 3 && fastest > 50; attempt++) {
            expectReady(&session);
            int64_t start = steadyNowMs();
            say(&session, "go wtime 50 btime 50");
            std::string line = awaitLine(&session, "bestmove 0000|" + BESTMOVE, 1000);
            fastest = std::min(fastest, steadyNowMs() - start);
            std::string why;
            EXPECT_TRUE(isLegalBestMoveIn(std::string("fen ") + position.fen, line, &why)) << why;
        }
        EXPECT_LE(fastest, 50);
    }
    EXPECT_EQ(closeSession(&session), 0);
}

// End of input during a search ends the program at once, status 0.
TEST(PlayExit, EndOfInputDuringASearch) {
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    say(&session, "setoption name Number Of Threads value 4");
    say(&session, "go infinite");
    expectOnlyInfoFor(&session, 100);
    EXPECT_EQ(closeSession(&session, false, 5000 * TIME_SCALE), 0);
}

TEST(PlayExit, QuitDuringASearch) {
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    say(&session, "go ponder wtime 100000 btime 100000");
    expectOnlyInfoFor(&session, 100);
    EXPECT_EQ(closeSession(&session, true, 5000 * TIME_SCALE), 0);
}

// ---------------------------------------------------------------- both builds alike

// Mate searches and refusals print the same bytes in both builds, apart
// from the times.
TEST(SameOutput, MateSearches) {
    if (otherEnginePath == nullptr) {
        GTEST_SKIP() << "no second program given";
    }
    const std::vector<std::string> input = {
        at(MATE_IN_TWO).substr(2), "go mate 2",        at(NO_MATE_IN_ONE).substr(2), "go mate 1",
        at(BARE_KINGS).substr(2),  "go mate 40",       at(MATE_IN_ONE).substr(2),    "go mate 3",
        at(PROMOTION).substr(2),   "go mate 1",        at(MATED).substr(2),          "go mate 2",
        "position fen 3r1r1k/1p3p1p/p2p4/4n1NN/6bQ/1BPq4/P3p1PP/1R5K w - - 0 1", "go mate 3",
    };
    std::string outputs[2];
    const char* programs[2] = {enginePath, otherEnginePath};
    for (int i = 0; i < 2; i++) {
        Session session;
        ASSERT_TRUE(openSession(&session, programs[i]));
        int32_t searches = 0;
        for (const std::string& line : input) {
            say(&session, line);
            if (line.rfind("go", 0) == 0) {
                awaitLine(&session, "bestmove .*", 60000 * TIME_SCALE);
                searches++;
            }
        }
        EXPECT_EQ(closeSession(&session), 0);
        for (const std::string& line : session.lines) {
            outputs[i] += std::regex_replace(line, std::regex(" time \\d+"), " time T") + "\n";
        }
        EXPECT_EQ(searches, 7);
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

// Searches with depth and node limits, the held-back best move and roots
// without legal moves print the same bytes in both builds, apart from the
// times.
TEST(SameOutput, LimitedSearchesAndHeldMoves) {
    if (otherEnginePath == nullptr) {
        GTEST_SKIP() << "no second program given";
    }
    // Each line with the number of "bestmove" lines it brings.
    const std::vector<std::pair<std::string, int32_t>> input = {
        {"position startpos moves e2e4", 0}, {"go depth 6", 1}, {"go nodes 30000", 1},
        {at(MATE_FOUND).substr(2), 0}, {"go infinite", 0}, {"position startpos", 0},
        {"go depth 4 nodes 20000", 2}, {at(MATED).substr(2), 0}, {"go depth 3", 1},
        {at(STALEMATE).substr(2), 0}, {"go ponder depth 2", 0}, {"stop", 1},
        {"position startpos", 0}, {"go mate 2", 1},
    };
    std::string outputs[2];
    const char* programs[2] = {enginePath, otherEnginePath};
    for (int i = 0; i < 2; i++) {
        Session session;
        ASSERT_TRUE(openSession(&session, programs[i]));
        for (const auto& [line, bestMoves] : input) {
            say(&session, line);
            // Wait for what each line prints, so that no output depends on
            // the timing of the next line.
            for (int32_t k = 0; k < bestMoves; k++) {
                awaitLine(&session, "bestmove .*", 60000 * TIME_SCALE);
            }
            if (line.rfind("go", 0) == 0 && bestMoves == 0) {
                // Time to end by itself and hold its best move back.
                expectOnlyInfoFor(&session, 300 * TIME_SCALE);
            }
            expectReady(&session);
        }
        EXPECT_EQ(closeSession(&session), 0);
        for (const std::string& line : session.lines) {
            std::string text = std::regex_replace(line, std::regex(" time \\d+"), " time T");
            outputs[i] += std::regex_replace(text, std::regex(" nps \\d+"), " nps N") + "\n";
        }
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

} // namespace
