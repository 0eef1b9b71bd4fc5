// The fuzz test: random, broken and hostile command lines, with searches
// started and stopped among them. Every "isready" is answered within 5 s,
// every "go" by exactly one "bestmove", nothing but protocol lines appear,
// and "quit" ends the program with status 0.
//
//   CORVANE_FUZZ_LINES=N   lines to send (default 20000)
//   CORVANE_FUZZ_SEED=S    the seed (default printed)
#include "tests/blackbox/blackbox.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t DEFAULT_SEED = 20240611;
constexpr size_t ENGINE_LINE_PIECE = 8191; // characters the engine reads at once

#ifdef CORVANE_SANITIZER_BUILD
constexpr int BESTMOVE_TIMEOUT_MS = 60000;
#else
constexpr int BESTMOVE_TIMEOUT_MS = 10000;
#endif

// An unset or empty variable gives the default. Text that does not start with a number gives 0, as
// strtoull does.
uint64_t environmentNumber(const char* name, uint64_t defaultValue) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0' ? strtoull(value, nullptr, 10) : defaultValue;
}

// Comparing characters directly also works for the negative char values that binary() can produce,
// which isspace does not accept.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// For blank text first runs to the end and last stops there too, so the result is empty.
std::string trim(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && isWhiteSpace(text[first])) first++;
    size_t last = text.size();
    while (last > first && isWhiteSpace(text[last - 1])) last--;
    return text.substr(first, last - first);
}

// The command words the engine sees in one line sent: the line is read in
// pieces of at most 8191 characters, each ends at a NUL byte, is trimmed,
// and its first word reaches to white space outside braces.
std::vector<std::string> commandWords(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    // The body runs at least once, so an empty line gives one empty word. A line of 10000
    // characters gives pieces of 8191 and 1809. One of exactly 8191 gives a second, empty piece,
    // while one of 8190 ends after the first. The test start <= line.size() also keeps substr from
    // throwing.
    do {
        std::string piece = line.substr(start, ENGINE_LINE_PIECE);
        start += ENGINE_LINE_PIECE;
        // Without a NUL, find returns npos and substr keeps the whole piece.
        piece = trim(piece.substr(0, piece.find('\0')));
        std::string word;
        // Braces do not nest, and the state starts afresh with each piece. "isready{ x }" is
        // therefore one word and does not count as "isready", and "go{ }" does not count as "go".
        bool insideBraces = false;
        for (char c : piece) {
            if (c == '{') {
                insideBraces = true;
            } else if (c == '}') {
                insideBraces = false;
            } else if (!insideBraces && isWhiteSpace(c)) {
                break;
            }
            word += c;
        }
        words.push_back(trim(word));
    } while (start <= line.size() && line.size() >= ENGINE_LINE_PIECE);
    return words;
}

int countWord(const std::vector<std::string>& words, const char* word) {
    int count = 0;
    for (const std::string& w : words) {
        count += w == word;
    }
    return count;
}

// Makes the random command lines. All choices come from one generator, so a seed repeats them as
// long as the calls come in the same order; an added or removed draw changes everything after it.
class LineMaker {
public:
    explicit LineMaker(uint64_t seed) : random(seed) {}

    // Gives 0 to n - 1; n must not be 0, which is why callers pass size() + 1 or test for an empty
    // line first.
    size_t below(size_t n) { return static_cast<size_t>(random() % n); }
    // With percent 4, the values 0 to 3 out of 0 to 99 count as a hit.
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }

    // The array length is deduced, so a table can grow without a change to the range of the draw.
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) { return items[below(N)]; }

    // The values probe number parsing: missing, negative, not decimal, one above the signed 32-bit
    // maximum (2147483648), at the signed 64-bit maximum, and far beyond 64 bits.
    std::string number() {
        static const char* const numbers[] = {
            "",   "0",    "1",   "2",     "7",     "-1",      "-5",         "100",
            "50", "1000", "60000", "3000000000", "2147483648", "99999999999999999999",
            "-99999999999999999999", "abc", "1e9", "0x10", "+3", "-0", "007", "9223372036854775807"};
        return pick(numbers);
    }

    // The readable positions include a mate, a stalemate and a half-move clock already at 100, so
    // that "go" is also tried where the game is over.
    std::string fen() {
        static const char* const fens[] = {
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
            "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
            "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
            "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
            "8/8/8/4k3/8/8/8/3QK3 w - - 100 80",
            "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
            "8/P6k/8/8/8/8/8/K7 w - - 0 1",
            "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
            // Refused: nine files, nine ranks, no king, pawns on the back
            // ranks, the side not to move in check, bad fields.
            "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            "8/8/8/8/8/8/8/8 w - - 0 1",
            "4k3/8/8/8/8/8/8/8 w - - 0 1",
            "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
            "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",
            "3k4/8/8/8/8/8/8/3RK3 w - - 0 1",
            "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",
            "4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1",
            "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
            "4k3/8/8/8/8/8/8/4K3 w - -",
            "4k3/8/8/8/8/8/8/4K3 w KQkq z9 -5 -7",
            "kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w - - 0 1",
            "9/9/9/9/9/9/9/9 w - - 0 1",
            "",
        };
        return pick(fens);
    }

    // Picks 0 to 11 texts without looking at the position, so many are illegal there. Zero picks
    // leave a bare "moves", and the empty text leaves a double space.
    std::string moves() {
        static const char* const moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "d2d4", "e5d4",
                                            "e7e8q", "e7e8Q", "a7a8N", "e1g1", "e2e5", "z9z9",
                                            "a1", "", "0000", "e2e4e2e4", "h7h8x", "E2E4"};
        std::string text = " moves";
        for (size_t n = below(12); n > 0; n--) {
            text += std::string(" ") + pick(moves);
        }
        return text;
    }

    std::string position() {
        switch (below(6)) {
        case 0: return "position startpos";
        case 1: return "position startpos" + moves();
        case 2: return "position fen " + fen();
        case 3: return "position fen " + fen() + moves();
        case 4: return "position" + moves() + " fen " + fen();
        // A first field of up to 399 digits, far longer than a board needs, or an empty one when
        // the draw is 0.
        default: return "position fen " + std::string(below(400), '1') + " w - - 0 1";
        }
    }

    std::string setoption() {
        static const char* const names[] = {"Hash", "NalimovPath", "NalimovCache", "Ponder",
                                            "Number Of Threads", "Value Pawn Opening",
                                            "Value Queen Endgame", "Value Bishop pair Endgame",
                                            "Threat Limit", "Unknown Option", " Hash", ""};
        // Hash values stay small: every size from 8 MB up is cleared in full.
        static const char* const hashValues[] = {"", "0", "1", "8", "16", "32", "-5", "abc"};
        static const char* const paths[] = {"", "/nonexistent", "/nonexistent/a /b", "-"};
        std::string name = pick(names);
        std::string value = name == "Hash" ? pick(hashValues)
                            : name == "NalimovPath" ? pick(paths)
                                                    : number();
        // Two of the five draws give the usual order; the others leave out the value, put it
        // before the name, or leave out the name.
        switch (below(5)) {
        case 0: return "setoption name " + name;
        case 1: return "setoption value " + value + " name " + name;
        case 2: return "setoption name value " + value;
        default: return "setoption name " + name + " value " + value;
        }
    }

    std::string go() {
        static const char* const words[] = {"wtime", "btime", "winc", "binc", "movestogo",
                                            "movetime", "depth", "nodes", "infinite", "ponder",
                                            "searchmoves e2e4"};
        std::string text = "go";
        if (chance(15)) {
            // Mate searches only for a few moves.
            static const char* const mates[] = {"", "0", "1", "2", "3", "-3"};
            text += std::string(" mate ") + pick(mates);
        }
        for (size_t n = below(6); n > 0; n--) {
            std::string word = pick(words);
            text += ' ';
            text += word;
            // "infinite" and "ponder" take no number. The other words lose theirs in about one
            // case in ten, so that the next keyword stands where a number is expected. After
            // "searchmoves e2e4" the number lands in the move list.
            if (word != "infinite" && word != "ponder" && !chance(10)) {
                text += " " + number();
            }
        }
        return text;
    }

    std::string binary(size_t length) {
        std::string text;
        for (size_t i = 0; i < length; i++) {
            char c = static_cast<char>(below(256));
            // A newline would split the text into two lines for the engine, while commandWords
            // counts it as one. NUL bytes stay in, since commandWords cuts at them.
            text += c == '\n' ? ' ' : c;
        }
        return text;
    }

    // A command, often broken: cut, with flipped characters, reversed.
    std::string mutate(std::string line) {
        // Half of the draws, 4 to 7, return the line unchanged.
        switch (below(8)) {
        // The length runs from 0 to the full size, so the cut can leave nothing or everything.
        case 0: return line.substr(0, below(line.size() + 1));
        case 1:
            for (size_t n = below(3) + 1; n > 0 && !line.empty(); n--) {
                char& c = line[below(line.size())];
                c = static_cast<char>(c ^ (1 << below(8)));
                // A flipped bit can make a newline, for example '*' (0x2A) with bit 5 cleared is
                // 0x0A, and that would break the line in two.
                if (c == '\n') c = '?';
            }
            return line;
        case 2: return std::string(line.rbegin(), line.rend());
        case 3: return "  \t" + line + " \r";
        default: return line;
        }
    }

    // Any line outside a search.
    std::string anyLine() {
        // The cases are weighted: 6 to 8 and 16 to 19 make seven of twenty lines a position
        // command. Mutation can turn a line into another command, so callers check the finished
        // line with commandWords.
        switch (below(20)) {
        case 0: return "uci";
        case 1: case 2: return "isready";
        case 3: return "ucinewgame";
        case 4: return "stop";
        case 5: return "ponderhit";
        case 6: case 7: case 8: return mutate(position());
        case 9: case 10: return mutate(setoption());
        case 11: return binary(below(200));
        // One repeated character, longer than a piece of 8191, so the line reaches the engine in
        // two parts.
        case 12: return std::string(10000, "xz {}"[below(5)]);
        // 8184 spaces and the 7 letters of "isready" fill one piece exactly. With 8191 spaces the
        // word starts the second piece instead.
        case 13: return std::string(below(3) == 0 ? 8191 - 7 : 8191, ' ') + "isready";
        case 14: {
            static const char* const words[] = {"xboard", "go{ }", "isready{ x }", "UCI", "Go",
                                                "quit{}", "register", "debug on", "position{",
                                                "}stop"};
            return mutate(pick(words));
        }
        case 15: return "";
        default: return mutate(position());
        }
    }

    std::mt19937_64 random;
};

// Reading state: how many "uciok" and "bestmove" lines came.
struct Counts {
    // The number of "uci" commands sent, from sendCounted and barrier. The barrier waits until
    // uciokSeen has caught up with it.
    int uciokSent = 0;
    int uciokSeen = 0;
    int bestMoves = 0;
};

// Reads one line and does the counting for the whole test. Other code must read through this
// function, or a best move would go missing from the totals.
void readOne(Session* session, Counts* counts, int timeoutMs, bool* got, bool* readyok) {
    std::string line = nextLine(session, timeoutMs, got);
    *readyok = *got && line == "readyok";
    if (*got) {
        counts->uciokSeen += line == "uciok";
        // rfind with position 0 is a prefix test, so a best move counts with or without a ponder
        // move.
        counts->bestMoves += line.rfind("bestmove", 0) == 0;
    }
}

// Sends "isready" and waits up to 5 s for a "readyok".
void checkReady(Session* session, Counts* counts) {
    say(session, "isready");
    // One deadline for the whole wait: a stream of search output cannot prolong it, as a fresh
    // timeout for each line would.
    int64_t deadline = steadyNowMs() + 5000;
    for (;;) {
        int64_t left = deadline - steadyNowMs();
        bool got = false, ready = false;
        // Once the time is used up nothing is read, got stays false and the failure below is
        // reported. A best move that arrives during the wait is still counted.
        if (left > 0) readOne(session, counts, static_cast<int>(left), &got, &ready);
        if (ready) return;
        if (!got) {
            ADD_FAILURE() << "no readyok within 5 s";
            return;
        }
    }
}

// Sends "uci" and reads until every "uciok" asked for has come: all output of
// the earlier lines is in then.
void barrier(Session* session, Counts* counts) {
    say(session, "uci");
    counts->uciokSent++;
    // Random lines may have asked for "uciok" too, so the first one seen need not be the answer to
    // this call; only equal counts show that it has come. The 10 s limit applies to each line
    // read.
    while (counts->uciokSeen < counts->uciokSent) {
        bool got = false, ready = false;
        readOne(session, counts, 10000, &got, &ready);
        if (!got) {
            ADD_FAILURE() << "no uciok";
            return;
        }
    }
}

void sendCounted(Session* session, Counts* counts, const std::string& line) {
    // A long line can hold a command in each of its pieces, so the words are counted instead of
    // comparing the whole line. A missed "uci" would let a later barrier end too early.
    counts->uciokSent += countWord(commandWords(line), "uci");
    say(session, line);
}

} // namespace

// Each round makes a line, drops it if the test could not account for its answers, and sends it. A
// line that starts a search is followed through to its best move before the next round, so no two
// searches overlap.
TEST(Fuzz, RandomLines) {
    ASSERT_NE(enginePath, nullptr);
    uint64_t seed = environmentNumber("CORVANE_FUZZ_SEED", DEFAULT_SEED);
    uint64_t lines = environmentNumber("CORVANE_FUZZ_LINES", 20000);
    printf("fuzz seed %" PRIu64 ", %" PRIu64 " lines\n", seed, lines);
    fflush(stdout);
    LineMaker maker(seed);
    Session session;
    ASSERT_TRUE(openSession(&session, enginePath));
    Counts counts;
    uint64_t goCount = 0;
    // The counter moves only when something is sent, so dropped lines do not use up the quota. The
    // first failure ends the loop.
    for (uint64_t sent = 0; sent < lines && !testing::Test::HasFailure();) {
        std::string line = maker.anyLine();
        if (maker.chance(4)) {
            // Mate searches are not broken up, so that their number stays small.
            line = maker.go();
            if (line.find(" mate") == std::string::npos) {
                line = maker.mutate(line);
            }
        }
        std::vector<std::string> words = commandWords(line);
        int goWords = countWord(words, "go");
        // "quit" would end the program in the middle of the test, and two "go" words in one line
        // would make the expected number of best moves unclear.
        if (countWord(words, "quit") > 0 || goWords > 1) {
            continue;
        }
        sendCounted(&session, &counts, line);
        sent++;
        if (goWords == 1) {
            // A search: a few other lines while it runs, then "stop", and
            // exactly one best move for it.
            goCount++;
            // Taken after sending but before anything more is read, so even an instant answer
            // counts as belonging to this search.
            int bestMovesBefore = counts.bestMoves;
            for (size_t n = maker.below(4); n > 0 && sent < lines; n--) {
                std::string other = maker.anyLine();
                std::vector<std::string> otherWords = commandWords(other);
                // A second "go" or a "quit" during the search would spoil the count of one best
                // move. A dropped line still uses up one of the at most three turns.
                if (countWord(otherWords, "quit") > 0 || countWord(otherWords, "go") > 0) {
                    continue;
                }
                // Half of the time the line is replaced by a timed check that "isready" is
                // answered while the search runs. Otherwise the line goes out as made, and its
                // "readyok" is skipped by later reads.
                if (countWord(otherWords, "isready") > 0 && maker.chance(50)) {
                    checkReady(&session, &counts);
                } else {
                    sendCounted(&session, &counts, other);
                }
                sent++;
            }
            if (maker.chance(50)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(maker.below(30)));
            }
            // Sent even if the search has already ended, because an infinite or ponder search may
            // not end without it.
            say(&session, "stop");
            int64_t deadline = steadyNowMs() + BESTMOVE_TIMEOUT_MS;
            // Running out of time reports nothing here; a missing best move shows up in the
            // comparison after the barrier.
            while (counts.bestMoves == bestMovesBefore && steadyNowMs() < deadline) {
                bool got = false, ready = false;
                readOne(&session, &counts, BESTMOVE_TIMEOUT_MS, &got, &ready);
            }
            // Draws in all remaining output, so that a surplus second best move is counted before
            // the comparison.
            barrier(&session, &counts);
            EXPECT_EQ(counts.bestMoves - bestMovesBefore, 1) << "after " << line;
        } else if (sent % 50 == 0) {
            // Outside a search, readiness is tested only when the number of lines sent is a
            // multiple of 50.
            checkReady(&session, &counts);
        }
    }
    barrier(&session, &counts);
    // The total also catches best moves that came between searches, without a "go".
    EXPECT_EQ(counts.bestMoves, static_cast<int>(goCount));
    printf("%" PRIu64 " searches\n", goCount);
    EXPECT_EQ(closeSession(&session), 0);
}
