// Search: the node search, with the helpers that the quiescence search and
// the mate search share with it (node counting, the stop rule, the
// repetition test, the evaluation cache, killers and lines).
#ifndef CORVANE_ENGINE_NODESEARCH_H
#define CORVANE_ENGINE_NODESEARCH_H

#include "corvane.h"

// The null move, and the excludedMove of the inner searches of internal
// iterative deepening and the null-move verification.
constexpr Move NULL_MOVE = 0;

// The alpha-beta search of one node at ply (the context's ply), depth in
// half plies. excludedMove: NO_MOVE for an ordinary node, NULL_MOVE for the
// inner searches of internal iterative deepening and null-move
// verification, or a move that the singular test's exclusion search skips.
// line receives the node's principal variation (only with a callback).
int32_t searchNode(SearchContext* context, int32_t alpha, int32_t beta, int32_t ply,
                   int32_t depth, uint8_t pvNode, uint8_t reduced, PrincipalVariation* line,
                   Move excludedMove);

// The static evaluation of the context's position, computed at most once
// per node and kept in plies[ply].
int32_t getCachedStaticEval(SearchContext* context, int32_t ply);

// killer becomes killer [0] (the old [0] moves to [1]) unless it equals
// killer [0] in all 32 bits; a killer carries the moving piece's code in
// bits 16-31.
void updateKillerMoves(PlyRecord* record, Move killer);

// The line of the one move (low 16 bits).
void setLineToMove(PrincipalVariation* line, Move move);

// out = move (low 16 bits) followed by child.
void updatePrincipalVariation(const PrincipalVariation* child, PrincipalVariation* out, Move move);

// ---------------------------------------------------------------- shared steps

// nodeCount + 1 (atomic_ref: the reporter sums it); polls the clock when the
// new count is a multiple of CLOCK_POLL_INTERVAL.
void countNodeAndPollClock(SearchContext* context);

// The stop rule: a stop request from outside, or the hard limit found by a
// clock poll, makes every node return 0 at once, in the first iteration too.
bool isSearchStopping(SearchContext* context);

// The position at ply repeats one 4, 6, ... plies back that lies after the
// last irreversible move, in this search or in the game before it. The walk
// never goes below the first entry of the key history, however large the
// half-move clock.
bool isRepeatedPosition(const SearchContext* context, int32_t ply);

// Makes the move with the variant of the side to move. A move that is not
// legal (its king left attacked, or a castling king on or through an
// attacked square) is unmade again and false returned; otherwise the ply
// record of the move says whether it gives check. With childProbesTable
// the table bucket of the new position is fetched into the cache at once,
// while the legality and check tests run.
bool makeLegalMove(SearchContext* context, Move move, bool childProbesTable = false);

// No man on the destination, no promotion, and not an en-passant capture.
bool isQuietMove(const Position* position, Move move);

// The side to move has a pawn on its seventh rank.
bool hasPawnOnSeventhRank(const Position* position);

// The move with the code of its moving man in bits 16-31, as killer slots
// keep it.
Move makeKillerMove(const Position* position, Move move);

#endif
