// Random sequences of searches and the commands around them, with four
// threads: "go" of every kind, also while a search runs or holds its best
// move back, "stop", "ponderhit", the options that replace a search,
// "position" and "isready". Every "go" is answered by exactly one
// "bestmove", in the order of the "go" lines and legal in the position of
// its "go"; "quit" ends the program with status 0.
//
//   CORVANE_SEQUENCES=N      sequences to run (default 300, 120 in the
//                            sanitizer builds)
//   CORVANE_SEQUENCE_SEED=S  the seed (default printed)
#include "tests/blackbox/blackbox.h"
#include "tests/blackbox/referee.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t DEFAULT_SEED = 20240921;

#ifdef CORVANE_SANITIZER_BUILD
constexpr uint64_t DEFAULT_SEQUENCES = 120;
constexpr int BESTMOVE_TIMEOUT_MS = 60000;
#else
constexpr uint64_t DEFAULT_SEQUENCES = 300;
constexpr int BESTMOVE_TIMEOUT_MS = 10000;
#endif

uint64_t environmentNumber(const char* name, uint64_t defaultValue) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0' ? strtoull(value, nullptr, 10) : defaultValue;
}

// The positions, as the text after "position": ordinary ones, roots
// without a legal move, a mate in one (a search without clock ends by
// itself and holds its move), one legal move, and six queens a side (the
// first iteration takes seconds: only a stop or the clock ends it).
const char* const POSITIONS[] = {
    "startpos",
    "startpos moves e2e4 e7e5 g1f3",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1",
    "fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
    "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "fen 7k/8/8/8/8/8/6q1/7K w - - 0 1",
    "fen k7/2P5/1K6/8/8/8/8/8 w - - 0 1",
    "fen 1r1B2R1/1n3P2/1RR1r3/N2bqr2/2Q3K1/1Qqpr3/Bq2p1k1/1Q6 w - - 0 1",
};

const char* const GO_LINES[] = {
    "go infinite",
    "go ponder wtime 2000 btime 2000",
    "go ponder infinite",
    "go movetime 1",
    "go movetime 20",
    "go movetime 60",
    "go wtime 200 btime 200",
    "go wtime 3000 btime 3000 winc 100 binc 100",
    "go depth 1",
    "go depth 4",
    "go depth 6",
    "go nodes 1",
    "go nodes 30000",
    "go depth 5 nodes 20000",
    "go mate 1",
    "go mate 2",
    "go",
};

const char* const OTHER_LINES[] = {
    "stop",
    "stop",
    "ponderhit",
    "isready",
    "ucinewgame",
    "setoption name Hash value 8",
    "setoption name Hash value 16",
    "setoption name Number Of Threads value 1",
    "setoption name Number Of Threads value 3",
    "setoption name Number Of Threads value 4",
    "setoption name Number Of Threads value 4",
    "setoption name NalimovCache value 2",
    "setoption name NalimovPath value /nonexistent",
    "setoption name Threat Limit value 30",
    "setoption name Value Pawn Endgame value 115",
};

struct Run {
    Session session;
    std::deque<std::string> pending; // positions of the "go" lines not yet answered
    std::string position = "startpos";
    int uciokSent = 0;
    int uciokSeen = 0;
    uint64_t searches = 0;
};

// Takes one line within the timeout; a "bestmove" answers the oldest "go".
bool takeLine(Run* run, int timeoutMs) {
    bool got = false;
    std::string line = nextLine(&run->session, timeoutMs, &got);
    if (!got) {
        return false;
    }
    run->uciokSeen += line == "uciok";
    if (line.rfind("bestmove", 0) == 0) {
        if (run->pending.empty()) {
            ADD_FAILURE() << "\"" << line << "\" without a \"go\"";
        } else {
            std::string why;
            EXPECT_TRUE(isLegalBestMoveIn(run->pending.front(), line, &why))
                << why << " in " << run->pending.front();
            run->pending.pop_front();
        }
    }
    return true;
}

void send(Run* run, const std::string& line) {
    if (line.rfind("go", 0) == 0) {
        run->pending.push_back(run->position);
        run->searches++;
    } else if (line.rfind("position ", 0) == 0) {
        run->position = line.substr(9);
    }
    say(&run->session, line);
    while (takeLine(run, 0)) {
    }
}

// "stop" ends the last search or prints its held-back move; then every
// "go" has its answer, and "uci" shows that nothing else follows.
void endSequence(Run* run) {
    send(run, "stop");
    int64_t deadline = steadyNowMs() + BESTMOVE_TIMEOUT_MS;
    while (!run->pending.empty() && steadyNowMs() < deadline) {
        takeLine(run, static_cast<int>(deadline - steadyNowMs()));
    }
    EXPECT_TRUE(run->pending.empty()) << run->pending.size() << " \"go\" without \"bestmove\"";
    say(&run->session, "uci");
    run->uciokSent++;
    while (run->uciokSeen < run->uciokSent) {
        if (!takeLine(run, BESTMOVE_TIMEOUT_MS)) {
            ADD_FAILURE() << "no uciok";
            return;
        }
    }
    EXPECT_TRUE(run->pending.empty());
}

void runSequences(const char* program) {
    uint64_t seed = environmentNumber("CORVANE_SEQUENCE_SEED", DEFAULT_SEED);
    uint64_t count = environmentNumber("CORVANE_SEQUENCES", DEFAULT_SEQUENCES);
    printf("sequence seed %" PRIu64 ", %" PRIu64 " sequences\n", seed, count);
    fflush(stdout);
    std::mt19937_64 random(seed);
    auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };

    Run run;
    ASSERT_TRUE(openSession(&run.session, program));
    send(&run, "setoption name Number Of Threads value 4");
    for (uint64_t sequence = 0; sequence < count && !testing::Test::HasFailure(); sequence++) {
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        send(&run, std::string("position ") + POSITIONS[below(std::size(POSITIONS))]);
        size_t length = 2 + below(8);
        for (size_t i = 0; i < length; i++) {
            switch (below(8)) {
            case 0: case 1: case 2:
                send(&run, GO_LINES[below(std::size(GO_LINES))]);
                break;
            case 3:
                send(&run, std::string("position ") + POSITIONS[below(std::size(POSITIONS))]);
                break;
            default:
                send(&run, OTHER_LINES[below(std::size(OTHER_LINES))]);
                break;
            }
            if (below(3) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(below(40)));
            }
        }
        endSequence(&run);
    }
    printf("%" PRIu64 " searches\n", run.searches);
    EXPECT_EQ(closeSession(&run.session), 0);
}

} // namespace

TEST(Sequences, EveryGoHasOneBestMove) {
    ASSERT_NE(enginePath, nullptr);
    runSequences(enginePath);
}
