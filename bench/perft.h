// Perft for the benchmarks: counts the leaf nodes of the legal move tree,
// with the moves taken from the staged lists as the search takes them (the
// evasion list in check) and made with the search's make functions.
#ifndef CORVANE_BENCH_PERFT_H
#define CORVANE_BENCH_PERFT_H

#include "board/movegeneration.h"
#include "board/position.h"

inline uint64_t perft(SearchContext* context, int32_t depth) {
    Position* position = &context->position;
    StagedMoveList list;
    initSearchMoveList(&list, position, &context->plies[context->ply], context->historyTables[0],
                       NO_MOVE, !isNotInCheck(position));
    savePlyState(context);
    uint64_t nodes = 0;
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        if (makeMoveForActiveColor(context, move) == 0 && isPositionLegal(position)) {
            nodes += depth > 1 ? perft(context, depth - 1) : 1;
        }
        unmakeMove(context);
    }
    return nodes;
}

struct PerftPosition {
    const char* name;
    const char* fen;
    int32_t depth;
    uint64_t nodes;
};

// The start position and Kiwipete at depth 5.
inline const PerftPosition perftPositions[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5,
     193690690},
};

#endif
