// Matesearch: the exact search for a forced mate in n moves. Iteration i
// searches 2i - 1 plies on the null window (30000 - 2i, 30001 - 2i): a root
// move scores above the lower bound exactly when it mates in at most i
// moves. The attacker's last move must give check and leave no escape.
#include "engine/matesearch.h"

#include <atomic>

#include "board/bitboard.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/hash.h"
#include "engine/nodesearch.h"
#include "engine/search.h"

namespace {

// A best quiet move's ordering value grows by depth squared; past this the
// whole table is halved.
constexpr int32_t HISTORY_HALVING_LIMIT = 16384;

void countMateNode(SearchContext* context) {
    std::atomic_ref<uint64_t> counter(context->nodeCount);
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A stop request from outside ends the mate search at once: every node
// returns 0 from then on and nothing more is stored or recorded.
bool isMateSearchStopping(SearchContext* context) {
    if (loadRelaxed(context->terminate) != 0) {
        context->state = SLOT_STOPPING;
    }
    return context->state != 0;
}

// The moves of a node. On the attacker's last ply they are the check list:
// its captures, then its checks, which take up again the checking captures
// of pieces; those already handed out are skipped, so that every move comes
// once. Then the pawn moves that the list puts aside and never hands out
// follow: under-promotions, and promotions and en-passant captures that
// lose material, since they may mate too.
struct MateMoveList {
    StagedMoveList list;
    StagedMoveList putAside;
    int32_t putAsideIndex; // -1 while the list runs
    bool lastPly;
};

void initMateMoveList(SearchContext* context, MateMoveList* moves, int32_t ply, int32_t depth,
                      Move hashMove, bool inCheck) {
    Position* position = &context->position;
    moves->lastPly = depth == 1;
    moves->putAsideIndex = -1;
    if (moves->lastPly) {
        initCheckMoveList(&moves->list, position, context->historyTables[0]);
    } else {
        initSearchMoveList(&moves->list, position, &context->plies[ply], context->historyTables[0],
                           hashMove, inCheck);
    }
    savePlyState(context);
}

Move getNextCheckListMove(StagedMoveList* list) {
    Position* position = list->position;
    for (;;) {
        Move move = getNextMove(list);
        if (move == NO_MOVE || moveStages[list->stageIndex] != STAGE_CHECKS ||
            position->piece[getToSquare(move)] == NO_PIECE || isLosingCapture(position, move)) {
            return move;
        }
    }
}

Move getNextMateMove(MateMoveList* moves) {
    if (!moves->lastPly) return getNextMove(&moves->list);
    StagedMoveList* aside = &moves->putAside;
    if (moves->putAsideIndex < 0) {
        Move move = getNextCheckListMove(&moves->list);
        if (move != NO_MOVE) return move;
        initCheckMoveListWithoutHistory(aside, moves->list.position);
        generateQuiescenceCaptures(aside);
        moves->putAsideIndex = 0;
    }
    while (moves->putAsideIndex < aside->count) {
        Move move = aside->moves[moves->putAsideIndex++];
        if (pieceType(aside->position->piece[getFromSquare(move)]) == PAWN &&
            isLosingCapture(aside->position, move)) {
            return move;
        }
    }
    int32_t deferred = moves->putAsideIndex - aside->count; // the under-promotions
    if (deferred >= aside->deferredCount) return NO_MOVE;
    moves->putAsideIndex++;
    return aside->deferredMoves[deferred];
}

void appendResult(StagedMoveList* result, Move move) {
    if (result->count < MAX_MOVES) result->moves[result->count++] = move;
}

} // namespace

void clearHistoryTable(SearchContext* context) {
    for (int32_t i = 0; i < HISTORY_TABLE_SIZE; i++) context->historyTables[0][i] = 0;
}

void halveHistoryValues(SearchContext* context) {
    uint16_t* values = context->historyTables[0];
    for (int32_t i = 0; i < HISTORY_TABLE_SIZE; i++) values[i] = (uint16_t)((values[i] + 1) / 2);
}

int32_t hasCheckEscape(const Position* position) {
    int32_t side = position->activeColor;
    int32_t other = 1 - side;
    int32_t king = position->kingSquare[side];
    Bitboard checkers = getAttackers(position, king, other, position->allPieces);
    Bitboard pinned = getPinnedPieces(position, other);

    // King moves, tested with the king off the board so that a slider's
    // line through its square counts as attacked.
    Bitboard occupancy = position->allPieces & clearMask[king];
    Bitboard steps = getKingAttacks(king) & ~position->piecesOfColor[side];
    int32_t square;
    while ((square = popHighestSquare(&steps)) != NO_SQUARE) {
        if (getAttackers(position, square, other, occupancy) == 0) return 1;
    }
    if (countBits(checkers) > 1) return 0;

    // Capture of the checker, en passant included.
    int32_t checker = popHighestSquare(&checkers);
    Bitboard defenders = ~squareBit[king] & ~pinned;
    if (getAttackers(position, checker, side, position->allPieces) & defenders) return 1;
    int32_t type = pieceType(position->piece[checker]);
    int32_t ep = position->enPassantSquare;
    if (type == PAWN && ep != NO_SQUARE &&
        (emptyBoardAttacks[PAWN | other][ep] & position->piecesOfCode[PAWN | side] & defenders)) {
        return 1;
    }

    // Interposition on the line of a slider.
    if (type == BISHOP || type == ROOK || type == QUEEN) {
        Bitboard between = squaresBetween[checker][king];
        while ((square = popHighestSquare(&between)) != NO_SQUARE) {
            if (getPiecesReachingSquare(position, square, side) & defenders) return 1;
        }
    }
    return 0;
}

int32_t mateSearchNode(SearchContext* context, int32_t alpha, int32_t beta, int32_t ply,
                       int32_t depth, PrincipalVariation* line) {
    Position* position = &context->position;
    bool inCheck = !isNotInCheck(position);
    int32_t best = -MATE_VALUE;
    Move bestMove = NO_MOVE;
    int32_t alphaOriginal = alpha;
    line->length = 0;

    if (isMateSearchStopping(context)) return 0;
    if (isRepeatedPosition(context, ply)) return 0;
    // A line never runs past the ply records; the iteration limit keeps it
    // well inside them.
    if (ply >= MAX_SEARCH_DEPTH) return 0;

    // Table.
    Move hashMove = NO_MOVE;
    uint64_t data;
    if (lookUpHashEntry(context->hashTable, position->hashValue, &data)) {
        hashMove = getHashEntryMove(data);
        if (hashMove != NO_MOVE) {
            if (isPseudoLegalMove(position, hashMove)) {
                setLineToMove(line, hashMove);
            } else {
                hashMove = NO_MOVE;
            }
        }
        if (depth <= getHashEntryDepth(data)) {
            int32_t v = adjustMateScoreByPly(getHashEntryValue(data), ply);
            int32_t bound = getHashEntryBound(data);
            if ((bound == BOUND_UPPER && v <= alpha) || bound == BOUND_EXACT ||
                (bound == BOUND_LOWER && v >= beta)) {
                return v;
            }
        }
    }

    // Killers.
    PlyRecord* record = &context->plies[ply];
    record->killerMoves[2] = ply >= 2 ? context->plies[ply - 2].killerMoves[0] : NO_MOVE;
    record->killerMoves[3] = ply >= 2 ? context->plies[ply - 2].killerMoves[1] : NO_MOVE;

    MateMoveList moves;
    initMateMoveList(context, &moves, ply, depth, hashMove, inCheck);
    PrincipalVariation childLine;
    Move move;
    while ((move = getNextMateMove(&moves)) != NO_MOVE) {
        countMateNode(context);
        if (!makeLegalMove(context, move)) continue;
        childLine.length = 0;
        int32_t v;
        if (depth == 1) {
            if (!record->givesCheck) {
                unmakeMove(context);
                continue;
            }
            v = hasCheckEscape(position) ? 0 : MATE_VALUE - 1 - ply;
        } else if (depth == 0) {
            v = 0; // any legal move of the defender avoids the mate
        } else {
            v = -mateSearchNode(context, -beta, -alpha, ply + 1, depth - 1, &childLine);
        }
        unmakeMove(context);
        if (isMateSearchStopping(context)) return 0;
        if (v > best) {
            best = v;
            updatePrincipalVariation(&childLine, line, move);
            if (v > alpha) {
                alpha = v;
                bestMove = move;
                if (v >= beta) break;
            }
        }
    }

    if (best == -MATE_VALUE) best = inCheck ? ply - MATE_VALUE : context->drawValue[position->activeColor];

    if (bestMove != NO_MOVE && isQuietMove(position, bestMove)) {
        int32_t i = getHistoryIndex(bestMove, position);
        updateKillerMoves(record, makeKillerMove(position, bestMove));
        uint16_t* values = context->historyTables[0];
        values[i] = (uint16_t)(values[i] + depth * depth);
        if (values[i] > HISTORY_HALVING_LIMIT) halveHistoryValues(context);
    }

    int32_t bound = best <= alphaOriginal ? BOUND_UPPER : best >= beta ? BOUND_LOWER : BOUND_EXACT;
    storeHashEntry(context->hashTable, position->hashValue, adjustMateScoreForStore(best, ply), depth,
                   bestMove & 0xffffu, bound);
    return best;
}

int32_t mateSearchRoot(SearchContext* context, int32_t alpha, int32_t beta, int32_t depth,
                       StagedMoveList* result) {
    Position* position = &context->position;
    bool inCheck = !isNotInCheck(position);
    int32_t best = -MATE_VALUE;
    MateMoveList moves;
    initMateMoveList(context, &moves, 0, depth, NO_MOVE, inCheck);
    PrincipalVariation childLine;
    Move move;
    while ((move = getNextMateMove(&moves)) != NO_MOVE) {
        countMateNode(context);
        if (!makeLegalMove(context, move)) continue;
        if (depth == 1 && !context->plies[0].givesCheck) {
            unmakeMove(context);
            continue;
        }
        int32_t v = -mateSearchNode(context, -beta, -alpha, 1, depth - 1, &childLine);
        unmakeMove(context);
        if (isMateSearchStopping(context)) break;
        if (v >= best) {
            context->pvValue = v;
            best = v;
            setMoveValue(&move, v);
            updatePrincipalVariation(&childLine, &context->pv, move);
            if (v > alpha) {
                appendResult(result, move);
                context->bestMove = move;
                context->currentTime = getTimestampMs();
                sendEvent(context, EVENT_NEW_PV);
            }
        }
    }
    if (best == -MATE_VALUE) return inCheck ? -MATE_VALUE : context->drawValue[position->activeColor];
    return best;
}

void runMateSearch(SearchContext* context, StagedMoveList* result, int32_t mateMoves) {
    context->startTime = getTimestampMs();
    context->startClock = getProcessTimeMs();
    context->currentTime = context->startTime + 1;
    resetHashTable(context->hashTable);
    generateLegalMoves(context, result);
    context->rootMoveCount = result->count;
    context->state = SLOT_RUNNING;
    result->count = 0;
    clearHistoryTable(context);

    int32_t n = mateMoves < MAX_MATE_MOVES ? mateMoves : MAX_MATE_MOVES;
    for (int32_t i = 1; i <= n; i++) {
        // What an interrupted iteration found is not kept.
        Move bestMove = context->bestMove;
        PrincipalVariation pv = context->pv;
        int32_t pvValue = context->pvValue;
        int32_t count = result->count;
        context->iterationDepth = 2 * i - 1;
        mateSearchRoot(context, MATE_VALUE - 2 * i, MATE_VALUE + 1 - 2 * i, 2 * i - 1, result);
        if (context->state != 0) {
            context->bestMove = bestMove;
            context->pv = pv;
            context->pvValue = pvValue;
            result->count = count;
            break;
        }
    }

    context->endTime = getTimestampMs();
    context->endClock = getProcessTimeMs();
    context->state = SLOT_STOPPING;
    int32_t kept = 0;
    for (int32_t k = 0; k < result->count; k++) {
        if (getMoveValue(result->moves[k]) >= MATE_VALUE + 1 - 2 * n) result->moves[kept++] = result->moves[k];
    }
    result->count = kept;
    // The mate search's bounds are no search scores: the next best-move
    // search starts with a cleared table.
    storeRelaxed<uint8_t>(newGameFlag, 1);
    context->currentTime = context->endTime;
    sendEvent(context, EVENT_SEARCH_FINISHED);
}
