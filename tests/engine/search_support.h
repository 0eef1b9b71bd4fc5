// Test support for the search modules: fixtures from FEN texts, contexts
// placed at a given ply, move text.
#ifndef CORVANE_TESTS_ENGINE_SEARCH_SUPPORT_H
#define CORVANE_TESTS_ENGINE_SEARCH_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/search_fixture.h"
#include "board/fen.h"
#include "board/io.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "tests/sanitized.h"
#include "tests/support.h"


struct SearchFixtureDeleter {
    void operator()(SearchFixture* fixture) const { destroySearchFixture(fixture); }
};

typedef std::unique_ptr<SearchFixture, SearchFixtureDeleter> FixturePointer;

inline FixturePointer makeFixture(const char* fen, int32_t stopDepth = 8, int32_t tableBits = 16) {
    ensureModulesInitialized();
    FixturePointer fixture(createSearchFixture(fen, stopDepth, tableBits));
    EXPECT_NE(fixture, nullptr) << fen;
    return fixture;
}

// The context as a node at the given ply sees it: the position of the FEN
// text, entered by a move that is not the null move, the check flag of the
// ply before set from the board; a search of a later iteration (stops
// apply), nothing registered, draw values as given.
inline void placeAtPly(SearchContext* context, int32_t ply, int32_t whiteDraw = 0,
                       int32_t blackDraw = 0) {
    context->ply = ply;
    context->plies[ply - 1].givesCheck = !isNotInCheck(&context->position);
    context->plies[ply - 1].move = NO_MOVE;
    context->plies[ply - 1].capturedPiece = NO_PIECE;
    context->iterationDepth = 2;
    context->bestMove = NO_MOVE;
    context->state = SLOT_RUNNING;
    context->drawValue[WHITE] = whiteDraw;
    context->drawValue[BLACK] = blackDraw;
}

inline std::string moveText(Move move) {
    char text[MOVE_TEXT_SIZE];
    return moveToText(move, text);
}

// The legal move of the position written as "e2e4".
inline Move findMove(SearchContext* context, const char* text) {
    StagedMoveList list;
    generateLegalMoves(context, &list);
    for (int32_t i = 0; i < list.count; i++) {
        if (moveText(list.moves[i]) == text) return list.moves[i] & 0xffffu;
    }
    ADD_FAILURE() << "no legal move " << text;
    return NO_MOVE;
}

inline int32_t countLegalMoves(SearchContext* context) {
    StagedMoveList list;
    generateLegalMoves(context, &list);
    return list.count;
}

inline std::string fenText(const Position* position) {
    char fen[FEN_TEXT_SIZE];
    writeFen(position, fen);
    return fen;
}

// The perft reference positions with a walk depth that keeps each walk
// short.
struct WalkPosition {
    const char* name;
    const char* fen;
    int32_t depth;
};

inline const WalkPosition walkPositions[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
    {"position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3},
};

// Calls visit(context) at every node of the legal move tree down to the
// depth (the root included, the leaves too), the moves taken from the
// search's staged lists and made as the search makes them.
template <typename Visit>
void walkTree(SearchContext* context, int32_t depth, Visit& visit) {
    visit(context);
    if (depth == 0) return;
    Position* position = &context->position;
    StagedMoveList list;
    initSearchMoveList(&list, position, &context->plies[context->ply], context->historyTables[0],
                       NO_MOVE, !isNotInCheck(position));
    savePlyState(context);
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        if (makeMoveForActiveColor(context, move) == 0 && isPositionLegal(position)) {
            walkTree(context, depth - 1, visit);
        }
        unmakeMove(context);
    }
}

#endif
