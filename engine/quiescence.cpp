// Search: the quiescence search. It shares the node search's node count,
// clock poll, stop rule, repetition test and mate-distance bounds; it has
// no fifty-move test and no transposition table.
#include "engine/quiescence.h"

#include "board/bitboard.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/evaluation.h"
#include "engine/nodesearch.h"
#include "engine/search.h"
#include "engine/selective.h"

namespace {

// Slack in the optimistic value: a move whose estimate without it falls exactly 50 short of alpha
// still gets searched, since the pruning test is a strict less-than.
constexpr int32_t DELTA_MARGIN = 50;

// The captured pawn does not stand on the target square, so looking up the victim there misses it
// and the caller adds its value separately.
bool isEnPassantCapture(const Position* position, Move move) {
    return pieceType(position->piece[getFromSquare(move)]) == PAWN &&
           getToSquare(move) == position->enPassantSquare;
}

} // namespace

int32_t getDeltaPruningValue(const Position* position, Move move, int32_t standPat,
                             int32_t kingDanger) {
    int32_t value = standPat + pieceValue[position->piece[getToSquare(move)]] + kingDanger +
                    DELTA_MARGIN;
    int32_t promotion = getPromotionPiece(move);
    // Queen promotions get no gain added here because isExemptFromDeltaPruning keeps them from
    // being skipped whatever this value says.
    if (promotion != 0 && promotion != QUEEN) value += pieceValue[promotion] - pieceValue[PAWN];
    if (isEnPassantCapture(position, move)) value += pieceValue[PAWN];
    return value;
}

// Moves whose gain the material estimate cannot bound: queen captures, queen promotions, pawns
// arriving one step from promotion, and checks. Must be called before the move is made, as it
// reads the mover from its origin square.
bool isExemptFromDeltaPruning(const Position* position, Move move) {
    int32_t from = getFromSquare(move), to = getToSquare(move);
    int32_t mover = position->piece[from];
    int32_t seventh = pieceColor(mover) == WHITE ? 6 : 1;
    return pieceType(position->piece[to]) == QUEEN || getPromotionPiece(move) == QUEEN ||
           (pieceType(mover) == PAWN && rankOf(to) == seventh) || moveGivesCheck(position, move);
}

// Fail-soft negamax: the result may lie outside alpha and beta. Needs ply of at least 1, because
// the check state is read from the parent's record.
int32_t quiescenceSearch(SearchContext* context, int32_t alpha, int32_t beta, int32_t ply,
                         int32_t qdepth, uint8_t pvNode, PrincipalVariation* line) {
    Position* position = &context->position;
    PlyRecord* record = &context->plies[ply];
    int32_t side = position->activeColor;
    int32_t best = -MATE_VALUE;
    int32_t mateLower = ply - MATE_VALUE;
    int32_t mateUpper = MATE_VALUE + 1 - ply;
    bool inCheck = context->plies[ply - 1].givesCheck;
    // Records are reused by every node at the same ply, so a sibling's evaluation must not pass
    // for this one's.
    record->staticEvalValid = 0;
    line->length = 0;

    countNodeAndPollClock(context);
    if (isSearchStopping(context)) return 0;
    if (isRepeatedPosition(context, ply)) return context->drawValue[side];

    // Stand pat, with the largest threat against the side to move for the
    // delta pruning.
    int32_t standPat = -MATE_VALUE;
    int32_t kingDanger = 0;
    if (!inCheck) {
        EvaluationState state;
        standPat = evaluatePosition(position, &state, context->pawnCache, context->kingShelterCache);
        record->staticEval = standPat;
        record->staticEvalValid = 1;
        kingDanger = state.kingDanger[side];
        best = standPat;
        if (standPat > alpha) {
            alpha = standPat;
            if (standPat >= beta) return standPat;
        }
    }

    if (ply >= MAX_SEARCH_DEPTH) return getCachedStaticEval(context, ply);

    if (alpha < mateLower && !inCheck) {
        alpha = mateLower;
        if (alpha >= beta) return alpha;
    }
    if (beta > mateUpper) {
        beta = mateUpper;
        if (beta <= alpha) return mateUpper;
    }

    StagedMoveList list;
    initQuiescenceMoveList(&list, position, record, context->historyTables[0], qdepth, inCheck);
    savePlyState(context);
    // Evasions cost no depth, other moves cost 2: from 0, a checking move leads to -2 and the
    // reply to it stays at -2.
    int32_t childDepth = inCheck ? qdepth : qdepth - 2;
    bool lines = context->callback != nullptr;
    // Off in check, where standPat is only the -MATE_VALUE placeholder and would make almost any
    // move look hopeless.
    bool deltaPruning = !pvNode && !inCheck;

    PrincipalVariation childLine;
    childLine.length = 0;
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        if (deltaPruning) {
            int32_t optimistic = getDeltaPruningValue(position, move, standPat, kingDanger);
            if (optimistic < alpha && !isExemptFromDeltaPruning(position, move)) {
                // A skipped move still lifts the returned bound: with standPat -200, a victim
                // worth 100 and no king danger, optimistic is -50; against alpha 100 the move is
                // dropped and best becomes at least -50.
                if (optimistic > best) best = optimistic;
                continue;
            }
        }
        if (!makeLegalMove(context, move)) continue;
        int32_t v = -quiescenceSearch(context, -beta, -alpha, ply + 1, childDepth, pvNode, &childLine);
        unmakeMove(context);
        // Tested after unmaking, so the position is restored, and before v is used, since a
        // stopped child returns a meaningless 0.
        if (isSearchStopping(context)) return 0;
        if (v > best) {
            best = v;
            if (lines) updatePrincipalVariation(&childLine, line, move);
            if (v > alpha) {
                alpha = v;
                if (v >= beta) return v;
            }
        }
    }
    // In check, best keeps its starting value only when no legal move was found: mate at this ply,
    // so at ply 5 the score is 5 - MATE_VALUE.
    return best == -MATE_VALUE ? mateLower : best;
}
