// Games of random legal moves as PGN text, for the opening-book tests and
// benchmark. The generator is a fixed 64-bit xorshift, so every build makes
// the same games from the same seed.
#ifndef CORVANE_BENCH_RANDOM_GAMES_H
#define CORVANE_BENCH_RANDOM_GAMES_H

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/movegeneration.h"
#include "board/pgn.h"

inline uint64_t nextRandomNumber(uint64_t* state) {
    uint64_t x = *state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    *state = x;
    return x;
}

// Plays random legal moves on the game, as many as the plies (fewer when
// the game ends in mate or stalemate).
inline void playRandomGame(GameRecord* game, uint64_t* state, int32_t plies) {
    for (int32_t ply = 0; ply < plies; ply++) {
        SearchContext context = {};
        setupPositionFromGame(&context, game);
        context.historyTables[0] = nullptr;
        StagedMoveList moves;
        generateLegalMoves(&context, &moves);
        if (moves.count == 0) {
            break;
        }
        Move move = moves.moves[nextRandomNumber(state) % static_cast<uint64_t>(moves.count)];
        appendMoveToGame(game, move & 0xffff);
    }
}

// count games of 1 to maxPlies random moves, "[Event "Random n"]" with
// White "Wn", Black "Bn" and a result
// taken in turn from results (a text of results separated by blanks, such
// as "1-0 0-1 1/2-1/2"), each followed by an empty line.
inline std::string makeRandomPgn(int32_t count, uint64_t seed, int32_t maxPlies,
                                 const char* results) {
    std::string resultList = results;
    std::string text;
    uint64_t state = seed != 0 ? seed : 1;
    size_t resultStart = 0;
    for (int32_t n = 1; n <= count; n++) {
        size_t resultEnd = resultList.find(' ', resultStart);
        std::string result = resultList.substr(resultStart, resultEnd - resultStart);
        resultStart = resultEnd == std::string::npos ? 0 : resultEnd + 1;
        GameRecord game = {};
        clearGameRecord(&game);
        snprintf(game.event, PGN_TAG_SIZE, "Random %d", static_cast<int>(n));
        snprintf(game.white, PGN_TAG_SIZE, "W%d", static_cast<int>(n));
        snprintf(game.black, PGN_TAG_SIZE, "B%d", static_cast<int>(n));
        snprintf(game.result, PGN_TAG_SIZE, "%s", result.c_str());
        playRandomGame(&game, &state, 1 + static_cast<int32_t>(nextRandomNumber(&state) % maxPlies));
        char* written = writePgnGame(&game);
        text += written;
        text += "\n\n";
        free(written);
        resetGameRecord(&game);
    }
    return text;
}

#endif
