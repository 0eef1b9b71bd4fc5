// Search: the node search. Alpha-beta with principal-variation windows,
// depth in half plies; the selective rules act at fixed steps of it.
#include "engine/nodesearch.h"

#include <atomic>

#include "board/bitboard.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/bitbase.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/quiescence.h"
#include "engine/search.h"
#include "engine/selective.h"
#include "tablebase/tablebase.h"

namespace {

// The tries counter at which the tries and successes tables are aged.
constexpr uint16_t HISTORY_AGEING_LIMIT = 16384;
// The value towards which a best quiet move's ordering value is raised.
constexpr int32_t HISTORY_VALUE_LIMIT = 16384;
// Depth (half plies) from which the tablebases are probed off the PV.
constexpr int32_t TABLEBASE_PROBE_DEPTH = 12;
// Depth (half plies) from which a drawn king-and-pawn ending is cut.
constexpr int32_t KING_PAWN_CUT_DEPTH = 8;

// The excludedMove argument carries three cases: NO_MOVE is an ordinary node, NULL_MOVE only marks
// a node with special handling, and a real move is left out of the search. Only the last makes
// this true; the score then belongs to the position without that move, so searchNode keeps it out
// of the hash table and the history tables.
bool isExclusionSearch(Move excludedMove) {
    return excludedMove != NO_MOVE && excludedMove != NULL_MOVE;
}

bool isTablebaseProbeAllowed(const Position* position, int32_t depth, uint8_t pvNode,
                             Move excludedMove) {
    // The cheap tests come first. Off the principal variation the depth floor limits how often the
    // probe is paid for, and a node with either kind of excludedMove is never probed.
    return (pvNode || depth >= TABLEBASE_PROBE_DEPTH) &&
           position->pieceCount[WHITE] + position->pieceCount[BLACK] <= 5 &&
           excludedMove == NO_MOVE &&
           loadRelaxed(tablebasesAvailable) != 0;
}

// A king-and-pawn ending that the bitbase knows to be drawn ends the node
// with 0 (not the static evaluation, which is also 0 in some won endings).
bool isDrawnKingPawnEnding(const Position* position, int32_t depth, Move excludedMove) {
    // The order of the tests matters: the bitbase is asked only once isKingPawnEnding has held.
    return depth >= KING_PAWN_CUT_DEPTH && excludedMove == NO_MOVE &&
           isKingPawnEnding(position) && probeEndgameBitbase(position) == 0;
}

// The table's verdict at a node that may cut: returns true with *result
// when the entry's bound settles the node. Mate bounds return the window's
// edge, since the entry's distance may not fit this path.
bool getTableCutoff(uint64_t data, int32_t alpha, int32_t beta, int32_t ply, int32_t* result) {
    // The stored value is first converted to this ply, then compared with the window. With alpha
    // 20 and beta 21, an upper bound of 15 settles the node, while an upper bound of 35 leaves
    // open whether the score beats 20; a lower bound must be at least 21.
    int32_t v = adjustMateScoreByPly(getHashEntryValue(data), ply);
    switch (getHashEntryBound(data)) {
    case BOUND_UPPER:
        if (v > alpha) return false;
        *result = v <= -MATE_SCORE_LIMIT ? alpha : v;
        return true;
    case BOUND_EXACT:
        *result = v;
        return true;
    case BOUND_LOWER:
        if (v < beta) return false;
        *result = v >= MATE_SCORE_LIMIT ? beta : v;
        return true;
    default: return false;
    }
}

// Lowers the ordering value of a quiet move that was searched without
// becoming best, raises that of the best quiet move, and counts the tries
// and the success at a cut node.
void lowerHistoryValue(SearchContext* context, int32_t index, int32_t depth) {
    uint16_t* values = context->historyTables[0];
    // The loss is proportional to value and depth: 1024 at depth 16 loses 1024 * 16 / 256 = 64 and
    // becomes 960. The division truncates, so 10 at depth 16 stays 10.
    values[index] = (uint16_t)(values[index] - values[index] * depth / 256);
}

void rewardBestQuietMove(SearchContext* context, const NodeState* node, Move bestMove,
                         const int32_t* quietIndices, int32_t quietCount) {
    Position* position = &context->position;
    int32_t i = getHistoryIndex(bestMove, position);
    uint16_t* values = context->historyTables[0];
    // The gain is a share of the distance to the limit, so it shrinks as the value grows: 1024 at
    // depth 16 gains 15360 * 16 / 256 = 960 and becomes 1984.
    values[i] = (uint16_t)(values[i] + (HISTORY_VALUE_LIMIT - values[i]) * node->depth / 256);
    updateKillerMoves(&context->plies[node->ply], makeKillerMove(position, bestMove));
    // A best move that raised alpha without reaching beta gets its ordering value and killer slot,
    // but no tries or success are counted.
    if (node->best < node->beta) return;
    uint16_t* tries = context->historyTables[1];
    // The best move's own index is in the list too, because searchNode records a quiet move before
    // it breaks off at beta. A success is therefore matched by a try.
    for (int32_t k = 0; k < quietCount; k++) {
        tries[quietIndices[k]]++;
        if (tries[quietIndices[k]] == HISTORY_AGEING_LIMIT) ageHistoryCounters(context);
    }
    context->historyTables[2][i]++;
}

} // namespace

// ---------------------------------------------------------------- shared steps

void countNodeAndPollClock(SearchContext* context) {
    std::atomic_ref<uint64_t> counter(context->nodeCount);
    // A relaxed load followed by a relaxed store is not an atomic increment. The count is exact
    // only while a single thread writes this counter; other threads may read it meanwhile.
    uint64_t nodes = counter.load(std::memory_order_relaxed) + 1;
    counter.store(nodes, std::memory_order_relaxed);
    if (nodes % CLOCK_POLL_INTERVAL == 0) pollSearchClock(context);
}

bool isSearchStopping(SearchContext* context) {
    // The outside request is copied into state, and nothing here resets it, so later calls keep
    // answering true while the search unwinds.
    if (loadRelaxed(context->terminate) != 0) context->state = SLOT_STOPPING;
    return context->state != 0;
}

bool isRepeatedPosition(const SearchContext* context, int32_t ply) {
    const Position* position = &context->position;
    // Index ply + KEY_HISTORY_GAME stands for the current position, and smaller indices reach back
    // past the root into the game. The half-move clock limits the scan, since no position from
    // before a capture or pawn move can recur.
    int32_t last = ply - position->halfMoveClock + KEY_HISTORY_GAME;
    if (last < 0) last = 0;
    // The scan starts four plies back, the shortest possible repetition, and steps by two to keep
    // the same side to move. At ply 6 with a clock of 5 only offset 2 is compared, as offset 0
    // lies below the limit of 1. One earlier occurrence is enough.
    for (int32_t i = ply + KEY_HISTORY_GAME - 4; i >= last; i -= 2) {
        if (context->keyHistory[i] == position->hashValue) return true;
    }
    return false;
}

bool makeLegalMove(SearchContext* context, Move move, bool childProbesTable) {
    // On true the move stands on the board and the caller must call unmakeMove; on false it has
    // already been taken back.
    Position* position = &context->position;
    int32_t crossesAttackedSquare = position->activeColor == WHITE ? makeWhiteMove(context, move)
                                                                   : makeBlackMove(context, move);
    // The prefetch needs the new hash value, so it follows the move; it precedes the legality test
    // so that the memory can load meanwhile.
    if (childProbesTable) prefetchHashBucket(context->hashTable, position->hashValue);
    if (crossesAttackedSquare || !isPositionLegal(position)) {
        unmakeMove(context);
        return false;
    }
    // The flag goes into the record of the ply the move was made from. The child node reads it
    // there as its own inCheck instead of testing again.
    context->plies[context->ply - 1].givesCheck = !isNotInCheck(position);
    return true;
}

bool isQuietMove(const Position* position, Move move) {
    // The board must still be as it was before the move, because both the target and the moving
    // piece are looked up. An en-passant capture needs its own test, since its target square is
    // empty.
    int32_t from = getFromSquare(move), to = getToSquare(move);
    return position->piece[to] == NO_PIECE && getPromotionPiece(move) == 0 &&
           !(pieceType(position->piece[from]) == PAWN && to == position->enPassantSquare);
}

bool hasPawnOnSeventhRank(const Position* position) {
    int32_t side = position->activeColor;
    return (position->piecesOfCode[PAWN | side] & rankMask[side == WHITE ? 6 : 1]) != 0;
}

Move makeKillerMove(const Position* position, Move move) {
    // The moving piece fills the value bits, so a killer matches only when the same kind of piece
    // makes the move between those squares. Call it before the move is made or after it is unmade.
    return packMoveWithValue(getFromSquare(move), getToSquare(move), getPromotionPiece(move),
                             position->piece[getFromSquare(move)]);
}

int32_t getCachedStaticEval(SearchContext* context, int32_t ply) {
    PlyRecord* record = &context->plies[ply];
    // context->position must be the position of this ply when the value is first computed.
    // searchNode clears the valid flag on entry, since the record is reused by sibling nodes.
    if (!record->staticEvalValid) {
        EvaluationState state;
        record->staticEval = evaluatePosition(&context->position, &state, context->pawnCache,
                                              context->kingShelterCache);
        record->staticEvalValid = 1;
    }
    return record->staticEval;
}

void updateKillerMoves(PlyRecord* record, Move killer) {
    // Returning early keeps both slots from holding the same move. A killer equal to slot 1 swaps
    // the two: A, B becomes B, A.
    if (killer == record->killerMoves[0]) return;
    record->killerMoves[1] = record->killerMoves[0];
    record->killerMoves[0] = killer;
}

void setLineToMove(PrincipalVariation* line, Move move) {
    line->moves[0] = (uint16_t)(move & 0xffffu);
    line->length = 1;
}

void updatePrincipalVariation(const PrincipalVariation* child, PrincipalVariation* out, Move move) {
    int32_t length = child->length;
    // The cap leaves room for the move put in front of the child's line. child and out must be
    // different objects, because the forward copy shifted by one would overwrite entries before
    // reading them.
    if (length > MAX_PLY_RECORDS - 1) length = MAX_PLY_RECORDS - 1;
    out->moves[0] = (uint16_t)(move & 0xffffu);
    for (int32_t i = 0; i < length; i++) out->moves[i + 1] = child->moves[i];
    out->length = length + 1;
}

// ---------------------------------------------------------------- node search

int32_t searchNode(SearchContext* context, int32_t alpha, int32_t beta, int32_t ply,
                   int32_t depth, uint8_t pvNode, uint8_t reduced, PrincipalVariation* line,
                   Move excludedMove) {
    Position* position = &context->position;
    // ply must be at least 1, since the set-up reads the parent's record at ply - 1 for the check
    // flag and the previous move.
    PlyRecord* record = &context->plies[ply];
    int32_t side = position->activeColor;
    bool lines = context->callback != nullptr;

    // Set-up.
    NodeState node;
    node.alpha = alpha;
    node.beta = beta;
    node.ply = ply;
    node.depth = depth;
    node.pvNode = pvNode;
    node.reduced = reduced;
    node.inCheck = context->plies[ply - 1].givesCheck;
    node.pawnOn7th = hasPawnOnSeventhRank(position);
    node.singularCandidate = 0;
    node.excludedMove = excludedMove;
    node.previousMove = context->plies[ply - 1].move;
    node.hashMove = NO_MOVE;
    node.threat = NO_MOVE;
    node.hashValue = 0;
    // This value doubles as the mark for "no move searched yet", which the move loop and the mate
    // and stalemate step test.
    node.best = -MATE_VALUE;
    node.movesSearched = 0;
    node.quietMovesSearched = 0;
    Move bestMove = NO_MOVE;
    record->staticEvalValid = 0;
    if (context->selDepth < ply + 1) context->selDepth = ply + 1;
    line->length = 0;

    // Less than one full ply is left, so quiescence takes over before the node is counted here.
    if (depth < 2) return quiescenceSearch(context, alpha, beta, ply, 0, pvNode, line);
    countNodeAndPollClock(context);
    if (isSearchStopping(context)) return 0;

    // Draws.
    if (position->halfMoveClock >= 100) return context->drawValue[side];
    if (isRepeatedPosition(context, ply)) return context->drawValue[side];

    if (ply >= 2) {
        if (isTablebaseProbeAllowed(position, depth, pvNode, excludedMove)) {
            int32_t v = probeTablebase(position);
            if (v != TABLEBASE_NO_RESULT) {
                std::atomic_ref<uint64_t> hits(context->tbHits);
                hits.store(hits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                if (v == 0) return context->drawValue[side];
                // Subtracting ply from a win and adding it to a loss prefers quick wins and late
                // losses: -200 at ply 6 becomes -194.
                return v > 0 ? v - ply : v + ply;
            }
        }
        if (isDrawnKingPawnEnding(position, depth, excludedMove)) return 0;
    }

    // Transposition table: the hash move, cut-offs, the singular candidate.
    if (!isExclusionSearch(excludedMove)) {
        uint64_t data;
        if (lookUpHashEntry(context->hashTable, position->hashValue, &data)) {
            // The move from the table is used only if it is pseudo-legal here, as an entry may
            // stem from another position. Full legality is left to makeLegalMove.
            Move hashMove = getHashEntryMove(data);
            if (hashMove != NO_MOVE && isPseudoLegalMove(position, hashMove)) {
                node.hashMove = hashMove;
                if (lines) setLineToMove(line, hashMove);
            }
            int32_t e = getHashEntryDepth(data);
            int32_t cut;
            // 2 * e - 6 undoes the depth / 2 + 3 of the store below. Depths 12 and 13 are both
            // stored as 9 and read back as 12, so rounding never claims more depth than was
            // searched. Principal-variation nodes take no cut-off here.
            if (!pvNode && 2 * e - 6 >= depth && excludedMove == NO_MOVE &&
                getTableCutoff(data, alpha, beta, ply, &cut)) {
                return cut;
            }
            node.hashValue = getHashEntryValue(data);
            // The hash move is a candidate when its entry is a lower bound at most 6 half plies
            // shallower than this node: at depth 16, e must be at least 8, as 2 * 8 - 6 = 10.
            node.singularCandidate = depth >= (pvNode ? 12 : 16) && excludedMove == NO_MOVE &&
                                     node.hashMove != NO_MOVE &&
                                     getHashEntryBound(data) == BOUND_LOWER &&
                                     2 * e - 6 >= depth - 6;
        }
    }

    if (ply >= MAX_SEARCH_DEPTH) return getCachedStaticEval(context, ply);

    // Mate-distance bounds.
    if (node.alpha < ply - MATE_VALUE && !node.inCheck) {
        node.alpha = ply - MATE_VALUE;
        if (node.alpha >= node.beta) return node.alpha;
    }
    // The best score from here is a mate by the next move, MATE_VALUE - 1 - ply. With MATE_VALUE
    // 30000 and ply 5 that is 29994, below the cap of 29996, so no reachable score is cut away.
    if (node.beta > MATE_VALUE + 1 - ply) {
        node.beta = MATE_VALUE + 1 - ply;
        if (node.beta <= node.alpha) return MATE_VALUE + 1 - ply;
    }

    savePlyState(context);
    // Taken after the mate-distance step, so that the bound stored at the end refers to the window
    // really searched.
    int32_t alphaOriginal = node.alpha;

    // Razoring, the null move and internal iterative deepening.
    int32_t result;
    if (tryRazoring(context, &node, line, &result)) return result;
    if (tryNullMove(context, &node, &result)) return result;
    // This must precede initSearchMoveList, which takes node.hashMove as the move to order by.
    runInternalIterativeDeepening(context, &node);

    // Killers and the move list.
    if (ply >= 2) {
        // The same side was to move two plies earlier, so its killers there are offered here as
        // well.
        record->killerMoves[2] = context->plies[ply - 2].killerMoves[0];
        record->killerMoves[3] = context->plies[ply - 2].killerMoves[1];
    } else {
        record->killerMoves[2] = NO_MOVE;
        record->killerMoves[3] = NO_MOVE;
    }
    StagedMoveList list;
    initSearchMoveList(&list, position, record, context->historyTables[0], node.hashMove,
                       node.inCheck);

    int32_t quietIndices[MAX_MOVES];
    PrincipalVariation childLine;
    childLine.length = 0;
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        int32_t stage = moveStages[list.stageIndex];
        // Quietness, history index and the first facts are taken while the move is still unmade,
        // because they depend on the board before it.
        bool quiet = isQuietMove(position, move);
        if (isExclusionSearch(excludedMove) && isSameMove(move, excludedMove)) continue;
        int32_t historyIndex = quiet ? getHistoryIndex(move, position) : 0;
        if (isLateMovePruned(context, &node, move, quiet, historyIndex)) continue;
        MoveFacts facts;
        getMoveFactsBeforeMove(context, &node, move, quiet, stage, &facts);

        // Children of one ply or more probe the table (most of those of
        // shallower nodes go straight to the quiescence search).
        if (!makeLegalMove(context, move, depth >= 4)) continue;
        addMoveFactsAfterMove(context, move, &facts);

        // Extension and reduction.
        int32_t ext = getMoveExtension(&node, list.count, &facts);
        if (isSingularTestAllowed(&node, move, ext) && isSingularMove(context, &node, move)) ext = 2;
        if (excludedMove == NULL_MOVE && !facts.givesCheck) ext = 0;
        int32_t r = getLateMoveReduction(&node, ext, &facts);
        // A full ply is two half plies: at depth 16 a child gets 14 without extension and 16 with
        // an extension of 2.
        int32_t newDepth = depth - 2 + ext;

        // Searches.
        int32_t a = node.alpha, b = node.beta;
        int32_t v;
        // The first move, and every move off the principal variation, gets the whole window. If a
        // reduced search beats alpha, it is repeated at full depth before its score counts.
        if (!pvNode || node.best == -MATE_VALUE) {
            v = -searchNode(context, -b, -a, ply + 1, newDepth - r, pvNode, r > 0, &childLine,
                            NO_MOVE);
            if (r > 0 && v > a) {
                v = -searchNode(context, -b, -a, ply + 1, newDepth, pvNode, 0, &childLine, NO_MOVE);
            }
        } else {
            // Later moves only have to be shown no better than alpha. With the window 20 to 50 the
            // child gets -21 to -20; a result of 35 is confirmed without the reduction, if there
            // was one, and then searched with the full window for its real score.
            v = -searchNode(context, -a - 1, -a, ply + 1, newDepth - r, 0, r > 0, &childLine,
                            NO_MOVE);
            if (r > 0 && v > a) {
                v = -searchNode(context, -a - 1, -a, ply + 1, newDepth, 0, 0, &childLine, NO_MOVE);
            }
            if (v > a) v = -searchNode(context, -b, -a, ply + 1, newDepth, 1, 0, &childLine, NO_MOVE);
        }
        unmakeMove(context);
        node.movesSearched++;
        if (quiet) {
            // The counter may run past the array, so the index is stored only while it fits, and
            // the count is capped again before rewardBestQuietMove.
            if (node.quietMovesSearched < MAX_MOVES) quietIndices[node.quietMovesSearched] = historyIndex;
            node.quietMovesSearched++;
            if (v <= node.best) lowerHistoryValue(context, historyIndex, depth);
        }
        // The test follows unmakeMove, so the board is restored on the way out, and precedes the
        // use of v, since an interrupted child returns a meaningless 0.
        if (isSearchStopping(context)) return 0;

        if (v > node.best) {
            node.best = v;
            if (lines) updatePrincipalVariation(&childLine, line, move);
            // best may rise while staying at or below alpha. bestMove is then left unset, so such
            // a node rewards no move and stores none.
            if (v > node.alpha) {
                node.alpha = v;
                bestMove = move;
                if (v >= node.beta) break;
            }
        }
    }

    // No move searched.
    if (node.best == -MATE_VALUE) {
        // With no other move to search, a value just under beta tells the caller that no
        // alternative reaches beta.
        if (isExclusionSearch(excludedMove)) return node.beta - 1;
        node.best = node.inCheck ? ply - MATE_VALUE : context->drawValue[side];
    }

    if (bestMove != NO_MOVE && isQuietMove(position, bestMove) && !isExclusionSearch(excludedMove)) {
        int32_t quietCount = node.quietMovesSearched < MAX_MOVES ? node.quietMovesSearched : MAX_MOVES;
        rewardBestQuietMove(context, &node, bestMove, quietIndices, quietCount);
    }

    if (!isExclusionSearch(excludedMove)) {
        // With alpha 20 and beta 21, a best of 15 is an upper bound and 21 a lower bound; an exact
        // score needs a wider window.
        int32_t bound = node.best <= alphaOriginal ? BOUND_UPPER
                        : node.best >= node.beta  ? BOUND_LOWER
                                                  : BOUND_EXACT;
        storeHashEntry(context->hashTable, position->hashValue,
                       adjustMateScoreForStore(node.best, ply), depth / 2 + 3, bestMove & 0xffffu,
                       bound);
    }
    return node.best;
}
