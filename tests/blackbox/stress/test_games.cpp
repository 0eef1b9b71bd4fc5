// Complete games through pipes: two engine processes play each other under
// a clock that the harness keeps (wall time from "go" or "ponderhit" to
// "bestmove"), with the referee checking every move.
//
// Each setting plays CORVANE_STRESS_GAMES games (default: a few, fewer at
// the long controls) against the program itself and as many against the
// second program when one is given.
#include "tests/blackbox/blackbox.h"
#include "tests/blackbox/referee.h"
#include "bench/search_positions.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The tests fill this by position, so the field order matters: {10000, 100, 1, false, true, 300}
// is 10 s plus 0.1 s a move, one thread, no pondering, clock checked, at most 300 plies.
struct GameSettings {
    int64_t baseMs;
    int64_t incrementMs;
    int32_t threads;
    bool ponder;
    bool timeCheck;    // a move that overruns the clock fails the test
    // A game stopped by this limit keeps the state PLAYING, which stateName prints as "ply limit".
    int32_t maxPlies;
};

// What the harness's clock forgives: the pipes and the scheduler of a busy
// machine also take time.
constexpr int64_t LAG_ALLOWANCE_MS = 100;

#ifdef CORVANE_SANITIZER_BUILD
constexpr int64_t ANSWER_TIMEOUT_MS = 600000;
#else
constexpr int64_t ANSWER_TIMEOUT_MS = 60000;
#endif

// Start positions of the games: the bench positions and a few openings.
std::vector<std::string> startPositions() {
    // playSetting takes the positions in this order, one for each game, so short runs use only the
    // first ones.
    std::vector<std::string> fens;
    for (const SearchBenchPosition& position : searchBenchPositions) {
        fens.push_back(position.fen);
    }
    fens.push_back("rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5");
    fens.push_back("rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    fens.push_back("r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
    fens.push_back("8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 60");
    return fens;
}

int32_t gamesPerSetting(int32_t defaultGames) {
    const char* value = getenv("CORVANE_STRESS_GAMES");
    // atoi gives 0 for text that is not a number, and the next line turns zero and negative values
    // into the default.
    int32_t games = value != nullptr ? atoi(value) : defaultGames;
    return games > 0 ? games : defaultGames;
}

// One engine process with its clock. ponderMove and ponderPosition are meaningful only while
// pondering is true, that is, while a ponder search still owes its best move.
struct Player {
    Session session;
    int64_t clockMs = 0;
    bool pondering = false;
    std::string ponderMove;
    std::string ponderPosition; // the position text of the ponder search
};

void startPlayer(Player* player, const char* program, const GameSettings& settings) {
    // A failed ASSERT only leaves this function, so playSetting asks HasFailure before it starts
    // the game.
    ASSERT_TRUE(openSession(&player->session, program));
    say(&player->session, "uci");
    bool got = true;
    // Skips the lines before "uciok"; a failed read clears got and ends the loop.
    while (got && nextLine(&player->session, 10000, &got) != "uciok") {
    }
    ASSERT_TRUE(got) << "no uciok";
    say(&player->session, "setoption name Number Of Threads value " +
                              std::to_string(settings.threads));
    say(&player->session, "ucinewgame");
    // Waits until the settings are worked through, so that this time is not charged to the first
    // move.
    expectReady(&player->session);
    player->clockMs = settings.baseMs;
}

std::string goCommand(const Player players[2], const GameSettings& settings, bool ponder) {
    // Four numbers of at most 20 characters and 35 characters of words need 115 bytes and the
    // terminator, so 160 is enough.
    char text[160];
    snprintf(text, sizeof(text), "go %swtime %" PRId64 " btime %" PRId64 " winc %" PRId64
             " binc %" PRId64, ponder ? "ponder " : "", players[WHITE].clockMs,
             players[BLACK].clockMs, settings.incrementMs, settings.incrementMs);
    return text;
}

// The reply of a pondering player whose guess was wrong: "stop" gives the
// best move of the ponder search, legal in the ponder position.
void stopPondering(Player* player) {
    say(&player->session, "stop");
    std::string line = awaitLine(&player->session, "bestmove .*", ANSWER_TIMEOUT_MS);
    std::string why;
    // The answer belongs to the position with the guessed move, which was never played, so it is
    // checked there and not against the real game. It is not played either.
    EXPECT_TRUE(isLegalBestMoveIn(player->ponderPosition, line, &why)) << why;
    // As after a normal move, the next answer must be "readyok", so the old search leaves nothing
    // behind for the next read.
    expectReady(&player->session);
    player->pondering = false;
}

struct GameRecordSummary {
    int32_t plies = 0;
    GameState state = GameState::PLAYING;
    // Starts at the maximum so that the first move sets it; a game without moves reports this
    // value.
    int64_t lowestClockMs = INT64_MAX;
    int64_t slowestAnswerMs = 0;
    int32_t ponderHits = 0;
    int32_t ponderMisses = 0;
};

// One game; players[WHITE] plays the white men.
GameRecordSummary playGame(Player players[2], const std::string& fen, const GameSettings& settings) {
    GameRecordSummary summary;
    RefereeGame game;
    if (!startRefereeGame(&game, fen)) {
        ADD_FAILURE() << "bad start position " << fen;
        return summary;
    }
    // The state is set inside the condition. It stays PLAYING when the ply limit or a break ends
    // the loop.
    while (summary.plies < settings.maxPlies &&
           (summary.state = getGameState(&game)) == GameState::PLAYING) {
        int32_t side = game.context->position.activeColor;
        Player* mover = &players[side];
        int64_t start;
        // A hit means that the last move played, the opponent's, is the guessed one. The engine
        // already has this position, so "ponderhit" alone turns its search into a normal one, and
        // the clock starts there.
        if (mover->pondering && !game.moves.empty() && game.moves.back() == mover->ponderMove) {
            say(&mover->session, "ponderhit");
            start = steadyNowMs();
            mover->pondering = false;
            summary.ponderHits++;
        } else {
            if (mover->pondering) {
                // The old search is finished before the new position is sent. Its time is not
                // charged, since start is taken only after the new "go".
                stopPondering(mover);
                summary.ponderMisses++;
            }
            say(&mover->session, positionCommand(&game));
            say(&mover->session, goCommand(players, settings, false));
            start = steadyNowMs();
        }
        // A timed game waits 5 s longer than the clock allows, so that a late answer is still read
        // and measured: with 800 ms left the wait is 5800 ms. A clock below zero counts as 0.
        int64_t timeout = settings.timeCheck ? std::max<int64_t>(mover->clockMs, 0) + 5000
                                             : ANSWER_TIMEOUT_MS;
        std::string line = awaitLine(&mover->session, "bestmove .*", static_cast<int>(timeout));
        // Measured before the referee's check and the "isready" exchange, so neither costs the
        // player time.
        int64_t elapsed = steadyNowMs() - start;
        std::string why;
        if (!isLegalBestMove(&game, line, &why)) {
            ADD_FAILURE() << why << " after " << positionCommand(&game);
            break;
        }
        // Exactly one best move: the next answer is "readyok".
        expectReady(&mover->session);
        mover->clockMs -= elapsed;
        summary.lowestClockMs = std::min(summary.lowestClockMs, mover->clockMs);
        summary.slowestAnswerMs = std::max(summary.slowestAnswerMs, elapsed);
        if (settings.timeCheck) {
            EXPECT_GE(mover->clockMs, -LAG_ALLOWANCE_MS)
                << "time lost at ply " << summary.plies << " (" << elapsed << " ms)";
        }
        // Added after the lowest clock and the overrun check, so the increment cannot hide a move
        // that took too long.
        mover->clockMs += settings.incrementMs;
        // "bestmove " has 9 characters. In "bestmove e2e4 ponder e7e5" the next space is at 13, so
        // 4 characters are taken. Without a ponder move find gives npos, and the huge count simply
        // reaches to the end.
        std::string best = line.substr(9, line.find(' ', 9) - 9);
        // The lookup finds the move, since isLegalBestMove has just accepted it; "0000" is refused
        // as long as legal moves exist.
        playRefereeMove(&game, findLegalMove(&game, best));
        summary.plies++;
        size_t ponder = line.find(" ponder ");
        // No ponder search starts when the best move has ended the game, since no reply would come
        // to settle it.
        if (settings.ponder && ponder != std::string::npos &&
            getGameState(&game) == GameState::PLAYING) {
            mover->ponderMove = line.substr(ponder + 8);
            // Dropping the 9 characters of "position " leaves the form that isLegalBestMoveIn
            // reads. The guess is only appended to the text and is not added to the game.
            mover->ponderPosition = positionCommand(&game, {mover->ponderMove}).substr(9);
            say(&mover->session, "position " + mover->ponderPosition);
            say(&mover->session, goCommand(players, settings, true));
            mover->pondering = true;
        }
        // A failed EXPECT does not leave the loop by itself. The break still goes through the
        // clean-up below.
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    for (int32_t side = 0; side < 2; side++) {
        // A ponder search may still be running after the game or an early break, and its best move
        // has to be read and checked before the session is closed.
        if (players[side].pondering) {
            stopPondering(&players[side]);
        }
    }
    endRefereeGame(&game);
    return summary;
}

const char* stateName(GameState state) {
    switch (state) {
    case GameState::CHECKMATE: return "checkmate";
    case GameState::STALEMATE: return "stalemate";
    case GameState::FIFTY_MOVES: return "fifty moves";
    case GameState::REPETITION: return "repetition";
    default: return "ply limit";
    }
}

void playSetting(const char* name, const GameSettings& settings, int32_t defaultGames) {
    ASSERT_NE(enginePath, nullptr);
    std::vector<const char*> opponents = {enginePath};
    if (otherEnginePath != nullptr) {
        opponents.push_back(otherEnginePath);
    }
    std::vector<std::string> fens = startPositions();
    int32_t games = gamesPerSetting(defaultGames);
    int32_t played = 0;
    for (const char* opponent : opponents) {
        // g starts again for each opponent while played runs on. With two games each, the second
        // opponent gets the third and fourth start positions, and the colours again begin with the
        // first program as White.
        for (int32_t g = 0; g < games && !testing::Test::HasFailure(); g++, played++) {
            const std::string& fen = fens[static_cast<size_t>(played) % fens.size()];
            SCOPED_TRACE(std::string(name) + " game " + std::to_string(played + 1) + " from " + fen);
            // The first program plays White in even games.
            const char* programs[2] = {enginePath, opponent};
            if (g % 2 == 1) {
                std::swap(programs[0], programs[1]);
            }
            Player players[2];
            startPlayer(&players[WHITE], programs[0], settings);
            startPlayer(&players[BLACK], programs[1], settings);
            // Skips the game when a player did not start; the sessions are still closed below.
            if (!testing::Test::HasFailure()) {
                GameRecordSummary summary = playGame(players, fen, settings);
                printf("%s game %d: %d plies, %s, lowest clock %" PRId64
                       " ms, slowest answer %" PRId64 " ms, ponder hits %d, misses %d\n",
                       name, played + 1, summary.plies, stateName(summary.state),
                       summary.lowestClockMs, summary.slowestAnswerMs, summary.ponderHits,
                       summary.ponderMisses);
                fflush(stdout);
            }
            EXPECT_EQ(closeSession(&players[WHITE].session), 0);
            EXPECT_EQ(closeSession(&players[BLACK].session), 0);
        }
    }
}

} // namespace

TEST(Stress, LongControlOneThread) {
    playSetting("10 s + 0.1 s, 1 thread", {10000, 100, 1, false, true, 300}, 1);
}

TEST(Stress, LongControlFourThreads) {
#ifdef CORVANE_SANITIZER_thread
    // Slower by an order of magnitude: a longer control, fewer plies, and no
    // time check.
    playSetting("20 s + 0.2 s, 4 threads", {20000, 200, 4, false, false, 40}, 1);
#else
    playSetting("10 s + 0.1 s, 4 threads", {10000, 100, 4, false, true, 300}, 1);
#endif
}

TEST(Stress, Scramble) {
    // A tenth of the long control's base time and increment, so the margin for overhead on each
    // move is much smaller.
    playSetting("1 s + 0.01 s", {1000, 10, 1, false, true, 300}, 3);
}

TEST(Stress, Ponder) {
    // Two games for each opponent, so each side ponders once with White and once with Black.
    playSetting("5 s + 0.05 s, pondering", {5000, 50, 1, true, true, 300}, 2);
}
