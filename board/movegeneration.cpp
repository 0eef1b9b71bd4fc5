// Movegeneration: generators, stage table, move picker and legal move list.
//
// Sets of squares are walked from the highest square down (the quiet-move
// targets by quarters of the board), and lists keep their moves in
// descending order of value with ties in order of generation, so the order
// in which moves come out is the same on every platform.
#include "board/movegeneration.h"

#include <cstring>

#include "board/bitboard.h"
#include "board/position.h"

// Produces the moves of a position in stages, so that a search which stops early never pays for
// the later ones. An init function binds a StagedMoveList to a position and a stage sequence;
// getNextMove then hands out moves and runs the next generator whenever the current list is used
// up. Stages depend on each other through the list: the capture stage records attack sets that the
// quiet and check stages read, and the killer stage marks moves they leave out. Moves are not
// fully tested for legality here; generateLegalMoves filters them with isLegalMove.
int32_t moveStages[MOVE_STAGE_COUNT];
// Zero for an empty square, since only the piece codes are filled in. Quiet promotions and
// en-passant captures therefore count a victim of rank 0.
int32_t captureVictimRank[16];
int32_t captureSortBase[16];

// The six stage sequences, each from a hash-move stage to an end stage.
static const int32_t moveStageSequences[MOVE_STAGE_COUNT] = {
    STAGE_HASH_MOVE, STAGE_CAPTURES, STAGE_KILLERS, STAGE_QUIET_MOVES, STAGE_BAD_CAPTURES,
    STAGE_END,                                                    // STAGES_SEARCH
    STAGE_HASH_MOVE, STAGE_EVASIONS, STAGE_END,                   // STAGES_EVASIONS
    STAGE_HASH_MOVE, STAGE_CAPTURES, STAGE_QUIET_CHECKS, STAGE_END,  // STAGES_QUIESCENCE_CHECKS
    STAGE_HASH_MOVE, STAGE_QUIESCENCE_CAPTURES, STAGE_END,        // STAGES_QUIESCENCE
    STAGE_HASH_MOVE, STAGE_CAPTURES, STAGE_KILLERS, STAGE_CHECKS, STAGE_SEVENTH_RANK_PUSHES,
    STAGE_BAD_CAPTURES, STAGE_END,                                // STAGES_FORCING
    STAGE_HASH_MOVE, STAGE_CAPTURES, STAGE_CHECKS, STAGE_END,     // STAGES_CHECKS
};

// Ordering values that the generators use besides the capture values.
constexpr int32_t QUIET_MOVE_BASE = 24000;       // history value minus this
// Quiet values start at -24000, as history counters are unsigned. A queen taking a defended knight
// gets 12 - 5 - 28000 = -27993 and so sorts behind every quiet evasion.
constexpr int32_t LOSING_EVASION_PENALTY = 28000;
// Takes a queen promotion from 4000 to -28000, just below the underpromotions on an empty square
// (-27996 to -27998).
constexpr int32_t LOSING_PROMOTION_PENALTY = 32000;
// Above any capture value (at most 35) and any promotion value (at most 4036).
constexpr int32_t HASH_EVASION_VALUE = 32000;

int32_t initMovegenerationModule() {
    // getNextMove walks this flat table one entry at a time from the start index of the list, so
    // each sequence must be contiguous and close with STAGE_END.
    memcpy(moveStages, moveStageSequences, sizeof moveStages);
    for (int32_t color = WHITE; color <= BLACK; color++) {
        captureVictimRank[PAWN | color] = 1;
        captureVictimRank[KNIGHT | color] = 2;
        captureVictimRank[BISHOP | color] = 3;
        captureVictimRank[ROOK | color] = 4;
        captureVictimRank[QUEEN | color] = 5;
        captureVictimRank[KING | color] = 6;
        // A queen promotion beats every ordinary capture, while the other promotions fall below
        // the quiet moves. Among these the victim counts first, in steps of 6, and then rook
        // before bishop before knight.
        captureSortBase[QUEEN | color] = 4000;
        captureSortBase[ROOK | color] = -27996;
        captureSortBase[BISHOP | color] = -27997;
        captureSortBase[KNIGHT | color] = -27998;
    }
    return 0;
}

// ---------------------------------------------------------------- list helpers

// The appends below drop a move or record when the list is full; positions
// from a game never come near the capacities.
static void appendMove(StagedMoveList* list, Move move) {
    if (list->count < MAX_MOVES) list->moves[list->count++] = move;
}

static void appendDeferredMove(StagedMoveList* list, Move move) {
    if (list->deferredCount < MAX_MOVES) list->deferredMoves[list->deferredCount++] = move;
}

static void appendAttackSet(StagedMoveList* list, int32_t square, Bitboard attacks) {
    if (list->attackSetCount < MAX_ATTACK_SETS) {
        list->attackSets[list->attackSetCount].square = square;
        list->attackSets[list->attackSetCount].attacks = attacks;
        list->attackSetCount++;
    }
}

// The entries from the insertion point on are exactly those of lower value
// (the array is sorted), so walking from the end and moving each of them up
// one place finds the same point as a bisection and moves the same block.
// An entry's value is lower exactly when the entry, read as a signed word,
// is lower than the new value with its low 16 bits cleared.
void insertMoveSorted(StagedMoveList* list, Move move) {
    if (list->count >= MAX_MOVES) return;
    int32_t lowerThan = (int32_t)(move & 0xffff0000u);
    int32_t index = list->count;
    while (index > 0 && (int32_t)list->moves[index - 1] < lowerThan) {
        list->moves[index] = list->moves[index - 1];
        index--;
    }
    list->moves[index] = move;
    list->count++;
}

// Removes the first match and closes the gap, so the rest keeps its order; a move that is not in
// the list changes nothing.
void removeMoveFromList(StagedMoveList* list, Move move) {
    for (int32_t i = 0; i < list->count; i++) {
        if (isSameMove(list->moves[i], move)) {
            memmove(&list->moves[i], &list->moves[i + 1],
                    (size_t)(list->count - i - 1) * sizeof(Move));
            list->count--;
            return;
        }
    }
}

// The man on the hash move's from-square loses the hash move's to-square:
// the hash move was handed out first and must not come again. NO_MOVE is
// a1-b4, a move no man makes, so it needs no test.
static Bitboard withoutHashMove(const StagedMoveList* list, int32_t from, Bitboard targets) {
    if (from == getFromSquare(list->hashMove)) targets &= clearMask[getToSquare(list->hashMove)];
    return targets;
}

// The killers that the killer stage handed out are not generated again.
static Bitboard withoutUsedKillers(const StagedMoveList* list, int32_t from, Bitboard targets) {
    // Without a ply record there are no killers to leave out. With one, killerUsed must have been
    // cleared or set earlier, by the killer stage or by the init function.
    if (list->plyRecord == nullptr) return targets;
    for (int32_t i = 0; i < 4; i++) {
        Move killer = list->plyRecord->killerMoves[i];
        if (list->killerUsed[i] && getFromSquare(killer) == from) {
            targets &= clearMask[getToSquare(killer)];
        }
    }
    return targets;
}

// ---------------------------------------------------------------- ordering values

int32_t getCaptureSortValue(const Position* position, int32_t square, int32_t pieceCode) {
    // The victim is read from the target square, so this must run before the move is made. A
    // knight promotion that takes a rook gets -27998 + 24 = -27974.
    return captureSortBase[pieceCode] + 6 * captureVictimRank[position->piece[square]];
}

// The part of a history index that the man on the from-square and the
// material fix; a move's index adds its to-square.
static int32_t getHistoryRowIndex(const Position* position, int32_t from) {
    int32_t white = position->pieceCount[WHITE] - position->pawnCount[WHITE] - 1;
    int32_t black = position->pieceCount[BLACK] - position->pawnCount[BLACK] - 1;
    if (white > 7) white = 7;
    if (black > 7) black = 7;
    return historyPieceOffset[position->piece[from]] + white * 64 + black * 512;
}

int32_t getHistoryIndex(Move move, const Position* position) {
    return getToSquare(move) + getHistoryRowIndex(position, getFromSquare(move));
}

// The history counters of the man on from, by to-square; NULL for a list
// without a history table, which orders its quiet moves as if every counter
// were zero.
static const uint16_t* getHistoryRow(const Position* position, const StagedMoveList* list,
                                     int32_t from) {
    return list->historyTable ? list->historyTable + getHistoryRowIndex(position, from) : nullptr;
}

static int32_t getQuietMoveValue(const uint16_t* historyRow, int32_t to) {
    return (historyRow ? historyRow[to] : 0) - QUIET_MOVE_BASE;
}

int32_t getHistoryScore(const Position* position, const StagedMoveList* list, Move move) {
    return getQuietMoveValue(getHistoryRow(position, list, getFromSquare(move)), getToSquare(move));
}

// A quiet move valued by the history counters of its man.
static Move packQuietMove(const uint16_t* historyRow, int32_t from, int32_t to) {
    return packMoveWithValue(from, to, 0, getQuietMoveValue(historyRow, to));
}

// A quiet move of the list's position with its history value.
static Move makeQuietMove(const StagedMoveList* list, int32_t from, int32_t to) {
    return packQuietMove(getHistoryRow(list->position, list, from), from, to);
}

// Looks outwards from the square with each kind of move and keeps the own men found there. Pawns
// are found by their pushes, not their captures, so the result suits an empty square, such as one
// where a check is blocked.
Bitboard getPiecesReachingSquare(const Position* position, int32_t square, int32_t color) {
    Bitboard occupancy = position->allPieces;
    Bitboard queens = position->piecesOfCode[QUEEN | color];
    Bitboard men = (getKingAttacks(square) & position->piecesOfCode[KING | color]) |
                   (getKnightAttacks(square) & position->piecesOfCode[KNIGHT | color]) |
                   (getRookAttacks(square, occupancy) &
                    (position->piecesOfCode[ROOK | color] | queens)) |
                   (getBishopAttacks(square, occupancy) &
                    (position->piecesOfCode[BISHOP | color] | queens));
    // No pawn pushes onto its own first rank: only look behind squares that
    // have a square behind them.
    int32_t rank = rankOf(square);
    if (color == WHITE ? rank > 0 : rank < 7) {
        // The origin is only where a pawn would have to stand; the intersection below drops it
        // when no own pawn is there.
        int32_t origin = getPawnPushOrigins(color, square, occupancy);
        men |= squareBit[origin] & position->piecesOfCode[PAWN | color];
    }
    return men;
}

// ---------------------------------------------------------------- captures

// Inlined into the capture generator, which calls it for most men.
static inline __attribute__((always_inline)) void insertCaptureMoves(StagedMoveList* list,
                                                                     int32_t from,
                                                                     Bitboard targets) {
    const Position* position = list->position;
    int32_t attackerRank = captureVictimRank[position->piece[from]];
    int32_t to;
    while ((to = popHighestSquare(&targets)) != NO_SQUARE) {
        int32_t value = 6 * captureVictimRank[position->piece[to]] - attackerRank;
        insertMoveSorted(list, packMoveWithValue(from, to, 0, value));
    }
}

void addCaptureMoves(StagedMoveList* list, int32_t from, Bitboard targets) {
    insertCaptureMoves(list, from, targets);
}

void addPromotionMoves(StagedMoveList* list, int32_t from, Bitboard targets) {
    static const int32_t underPromotions[3] = {ROOK, BISHOP, KNIGHT};
    const Position* position = list->position;
    int32_t to;
    while ((to = popHighestSquare(&targets)) != NO_SQUARE) {
        insertMoveSorted(list, packMoveWithValue(from, to, QUEEN,
                                                 getCaptureSortValue(position, to, QUEEN)));
        // Underpromotions wait in the deferred moves. Only STAGE_BAD_CAPTURES hands those out, so
        // a sequence without that stage does not try them.
        for (int32_t piece : underPromotions) {
            appendDeferredMove(list, packMoveWithValue(from, to, piece,
                                                       getCaptureSortValue(position, to, piece)));
        }
    }
}

static int32_t pawnStep(int32_t color) { return color == WHITE ? 8 : -8; }

// Promotions and pawn captures, then the captures of the pieces and the
// king; with recordAttackSets each piece's and the king's targets are kept
// for the quiet-move and check stages, and the king's castling targets
// join them.
static void generateCaptureMoves(StagedMoveList* list, bool recordAttackSets) {
    const Position* position = list->position;
    int32_t side = position->activeColor;
    Bitboard opponents = position->piecesOfColor[getOpponent(side)];
    Bitboard targets = opponents;
    if (position->enPassantSquare != NO_SQUARE) targets |= squareBit[position->enPassantSquare];
    list->count = 0;
    list->nextIndex = 0;
    list->deferredCount = 0;

    Bitboard pawns = position->piecesOfCode[PAWN | side];
    Bitboard promoting = pawns & promotionRank[side];
    int32_t from;
    while ((from = popHighestSquare(&promoting)) != NO_SQUARE) {
        Bitboard pawnTargets = (emptyBoardAttacks[PAWN | side][from] & targets) |
                               (squareBit[from + pawnStep(side)] & ~position->allPieces);
        if (pawnTargets) {
            addPromotionMoves(list, from, pawnTargets);
            if (from == getFromSquare(list->hashMove)) removeMoveFromList(list, list->hashMove);
        }
    }

    // Only the pawns that attack a target: the squares from which a pawn of
    // the side attacks a target are the targets' pawn captures seen from
    // the other side.
    Bitboard capturing = pawns & ~promotionRank[side] &
                         (side == WHITE ? getBlackPawnAttacks(targets) : getWhitePawnAttacks(targets));
    while ((from = popHighestSquare(&capturing)) != NO_SQUARE) {
        Bitboard pawnTargets = emptyBoardAttacks[PAWN | side][from] & targets;
        if (pawnTargets) insertCaptureMoves(list, from, withoutHashMove(list, from, pawnTargets));
    }

    Bitboard pieces = getMovablePieces(position, side);
    while ((from = popHighestSquare(&pieces)) != NO_SQUARE) {
        Bitboard attacks = withoutHashMove(
            list, from, getAttacksByPieceCode(from, position->piece[from], position->allPieces));
        if (recordAttackSets) appendAttackSet(list, from, attacks);
        if (attacks & opponents) insertCaptureMoves(list, from, attacks & opponents);
    }

    int32_t king = position->kingSquare[side];
    Bitboard attacks = getKingAttacks(king);
    if (recordAttackSets && (position->castlingRights & castlingRightsOfColor[side])) {
        attacks |= getCastlingTargets(side, position->castlingRights, position->allPieces);
    }
    attacks = withoutHashMove(list, king, attacks);
    if (recordAttackSets) appendAttackSet(list, king, attacks);
    if (attacks & opponents) insertCaptureMoves(list, king, attacks & opponents);
}

void generateCaptures(StagedMoveList* list) {
    generateCaptureMoves(list, true);
}

// The plain quiescence sequence has no later stage that reads attack sets, so none are recorded.
void generateQuiescenceCaptures(StagedMoveList* list) {
    generateCaptureMoves(list, false);
}

// ---------------------------------------------------------------- quiet moves and checks

// A record of push targets for each own pawn off its seventh rank that can
// push.
static void appendPawnPushRecords(StagedMoveList* list) {
    const Position* position = list->position;
    int32_t side = position->activeColor;
    // A pawn can push when the square ahead of it is empty.
    Bitboard blocked = side == WHITE ? position->allPieces >> 8 : position->allPieces << 8;
    Bitboard pawns = position->piecesOfCode[PAWN | side] & ~promotionRank[side] & ~blocked;
    int32_t from;
    while ((from = popHighestSquare(&pawns)) != NO_SQUARE) {
        Bitboard pushes = getPawnPushes(side, from, position->allPieces);
        if (pushes) appendAttackSet(list, from, withoutHashMove(list, from, pushes));
    }
}

// Quiet moves of the lowest history value (counter zero, or no table) sort
// after every move of higher value, in order of generation: the quiet stage
// gathers them apart and puts them in at the end, where inserting each
// would walk back through the whole list (check lists are too short for
// this to pay). Together with the
// moves inserted they keep to the list's capacity, so the same moves are
// dropped as by inserting all of them.
struct UnvaluedMoves {
    Move moves[MAX_MOVES];
    int32_t count;
};

static void addQuietMove(StagedMoveList* list, UnvaluedMoves* unvalued,
                         const uint16_t* historyRow, int32_t from, int32_t to) {
    if (list->count + unvalued->count >= MAX_MOVES) return;
    Move move = packQuietMove(historyRow, from, to);
    if (historyRow && historyRow[to]) {
        insertMoveSorted(list, move);
    } else {
        unvalued->moves[unvalued->count++] = move;
    }
}

// The gathered moves go in after the moves of higher value, before any of
// lower value, as insertMoveSorted would have placed them.
static void insertUnvaluedMoves(StagedMoveList* list, const UnvaluedMoves* unvalued) {
    int32_t lowerThan = (int32_t)((uint32_t)-QUIET_MOVE_BASE << 16);
    int32_t index = list->count;
    while (index > 0 && (int32_t)list->moves[index - 1] < lowerThan) index--;
    if (index < list->count) {
        memmove(&list->moves[index + unvalued->count], &list->moves[index],
                (size_t)(list->count - index) * sizeof(Move));
    }
    memcpy(&list->moves[index], unvalued->moves, (size_t)unvalued->count * sizeof(Move));
    list->count += unvalued->count;
}

void generateQuietMoves(StagedMoveList* list) {
    appendPawnPushRecords(list);
    list->count = 0;
    list->nextIndex = 0;
    UnvaluedMoves unvalued;
    unvalued.count = 0;
    Bitboard empty = ~list->position->allPieces;
    for (int32_t i = 0; i < list->attackSetCount; i++) {
        int32_t from = list->attackSets[i].square;
        Bitboard targets = withoutUsedKillers(list, from, list->attackSets[i].attacks & empty);
        const uint16_t* historyRow = getHistoryRow(list->position, list, from);
        uint8_t squares[64];
        int32_t count = getSquareList(targets, squares);
        for (int32_t j = 0; j < count; j++) {
            addQuietMove(list, &unvalued, historyRow, from, squares[j]);
        }
    }
    insertUnvaluedMoves(list, &unvalued);
}

// What the check generator needs to know about the enemy king: the lines
// from it, the squares from which each kind of man attacks it (by piece
// type / 2, read without a jump through a table, which the mixed kinds of
// the attack records would mispredict), and the own sliders that could be
// unmasked.
struct CheckGeometry {
    int32_t king;
    Bitboard rookLines;
    Bitboard bishopLines;
    Bitboard directCheckSquares[8];
    Bitboard ownRooksAndQueens;
    Bitboard ownBishopsAndQueens;
};

// The own slider that the man on the square masks from the enemy king, or
// NO_SQUARE.
static int32_t getMaskedSlider(const Position* position, const CheckGeometry* g, int32_t square) {
    // Example: enemy king e8, own knight e4, own rook e1 with nothing else between. e4 lies on the
    // king's rook lines, the squares attacked behind it are e3, e2 and e1, and the rook on e1 is
    // the result. Only one direction is looked at and it ends at the first man, so there is at
    // most one slider.
    Bitboard behind = 0;
    if (g->rookLines & squareBit[square]) {
        behind = getRookAttacksBeyond(position, square, g->king) & g->ownRooksAndQueens;
    } else if (g->bishopLines & squareBit[square]) {
        behind = getBishopAttacksBeyond(position, square, g->king) & g->ownBishopsAndQueens;
    }
    return behind ? popHighestSquare(&behind) : NO_SQUARE;
}

// A king gives no direct check.
static void setDirectCheckSquares(CheckGeometry* g, int32_t opponent) {
    for (Bitboard& squares : g->directCheckSquares) squares = 0;
    g->directCheckSquares[ROOK / 2] = g->rookLines;
    g->directCheckSquares[BISHOP / 2] = g->bishopLines;
    g->directCheckSquares[QUEEN / 2] = g->rookLines | g->bishopLines;
    g->directCheckSquares[KNIGHT / 2] = getKnightAttacks(g->king);
    g->directCheckSquares[PAWN / 2] = emptyBoardAttacks[PAWN | opponent][g->king];
}

static Bitboard getDirectCheckSquares(const CheckGeometry* g, int32_t pieceCode) {
    return g->directCheckSquares[pieceType(pieceCode) / 2];
}

// Castling gives check when the rook, on its new square midway between the
// king's squares, attacks the enemy king once the own king has left.
static Bitboard getCastlingChecks(const Position* position, const CheckGeometry* g, int32_t from,
                                  Bitboard targets) {
    // Castling is the only king move that goes further than one step, so what remains outside the
    // king's steps is castling.
    Bitboard castles = targets & ~getKingAttacks(from);
    Bitboard occupancy = position->allPieces & clearMask[from];
    Bitboard checks = 0;
    int32_t to;
    while ((to = popHighestSquare(&castles)) != NO_SQUARE) {
        // From e1 (4) to g1 (6) the midpoint is 5, f1, where the rook lands.
        if (getRookAttacks((from + to) / 2, occupancy) & squareBit[g->king]) checks |= squareBit[to];
    }
    return checks;
}

void generateChecks(StagedMoveList* list, bool includeCaptures) {
    const Position* position = list->position;
    int32_t side = position->activeColor;
    int32_t opponent = getOpponent(side);
    appendPawnPushRecords(list);
    list->count = 0;
    list->nextIndex = 0;
    list->deferredCount = 0;

    CheckGeometry g;
    g.king = position->kingSquare[opponent];
    g.rookLines = getRookAttacks(g.king, position->allPieces);
    g.bishopLines = getBishopAttacks(g.king, position->allPieces);
    setDirectCheckSquares(&g, opponent);
    Bitboard queens = position->piecesOfCode[QUEEN | side];
    g.ownRooksAndQueens = position->piecesOfCode[ROOK | side] | queens;
    g.ownBishopsAndQueens = position->piecesOfCode[BISHOP | side] | queens;
    Bitboard allowed = includeCaptures ? ~position->piecesOfColor[side] : ~position->allPieces;

    for (int32_t i = 0; i < list->attackSetCount; i++) {
        AttackSet* record = &list->attackSets[i];
        int32_t from = record->square;
        int32_t pieceCode = position->piece[from];
        Bitboard candidates = record->attacks & allowed;
        int32_t slider = getMaskedSlider(position, &g, from);
        Bitboard targets = slider != NO_SQUARE
                               ? candidates & ~squaresBetween[g.king][slider]
                               : candidates & getDirectCheckSquares(&g, pieceCode);
        if (pieceType(pieceCode) == KING) targets |= getCastlingChecks(position, &g, from, candidates);
        if (!targets) continue;
        targets = withoutUsedKillers(list, from, withoutHashMove(list, from, targets));
        record->attacks &= ~targets;
        const uint16_t* historyRow = getHistoryRow(position, list, from);
        int32_t to;
        while ((to = popHighestSquare(&targets)) != NO_SQUARE) {
            insertMoveSorted(list, packQuietMove(historyRow, from, to));
        }
    }
}

void generateSeventhRankPawnPushes(StagedMoveList* list) {
    const Position* position = list->position;
    int32_t side = position->activeColor;
    list->count = 0;
    list->nextIndex = 0;
    // Rank index 5 is White's sixth rank and 2 is Black's counterpart, so a push of one square
    // lands on the rank before promotion.
    Bitboard pawns = position->piecesOfCode[PAWN | side] & rankMask[side == WHITE ? 5 : 2];
    int32_t from;
    while ((from = popHighestSquare(&pawns)) != NO_SQUARE) {
        int32_t to = from + pawnStep(side);
        if (position->piece[to] == NO_PIECE && !isSameMove(packMove(from, to, 0), list->hashMove)) {
            insertMoveSorted(list, makeQuietMove(list, from, to));
        }
    }
}

// ---------------------------------------------------------------- evasions

// Promotions of a pawn that captures the checker or steps between it and
// the king: queen first, then rook, bishop and knight.
static void appendEvasionPromotions(StagedMoveList* list, int32_t from, int32_t to,
                                    int32_t queenValue) {
    // All four promotions go straight into the main list, as the evasion sequence has no later
    // stage that would hand out deferred moves.
    appendMove(list, packMoveWithValue(from, to, QUEEN, queenValue));
    appendMove(list, packMoveWithValue(from, to, ROOK, getCaptureSortValue(list->position, to, ROOK)));
    appendMove(list,
               packMoveWithValue(from, to, BISHOP, getCaptureSortValue(list->position, to, BISHOP)));
    appendMove(list,
               packMoveWithValue(from, to, KNIGHT, getCaptureSortValue(list->position, to, KNIGHT)));
}

static void appendKingEvasions(StagedMoveList* list, int32_t king) {
    const Position* position = list->position;
    int32_t side = position->activeColor;
    // The king leaves the board for the test, so that a slider's line
    // through its square counts as attacked.
    Bitboard occupancy = position->allPieces & clearMask[king];
    // Plain king steps only, so castling, which is not allowed in check, cannot appear among the
    // evasions.
    Bitboard steps = getKingAttacks(king) & ~position->piecesOfColor[side];
    int32_t to;
    while ((to = popHighestSquare(&steps)) != NO_SQUARE) {
        if (getAttackers(position, to, getOpponent(side), occupancy)) continue;
        int32_t victim = position->piece[to];
        // The 6 subtracted is the king's own attacker rank: taking a rook gives 24 - 6 = 18.
        appendMove(list, victim ? packMoveWithValue(king, to, 0, 6 * captureVictimRank[victim] - 6)
                                : makeQuietMove(list, king, to));
    }
}

static void appendCheckerCaptures(StagedMoveList* list, int32_t king, int32_t checkerSquare) {
    Position* position = list->position;
    int32_t side = position->activeColor;
    int32_t checker = position->piece[checkerSquare];
    Bitboard attackers =
        getAttackers(position, checkerSquare, side, position->allPieces) & clearMask[king];
    int32_t from;
    while ((from = popHighestSquare(&attackers)) != NO_SQUARE) {
        int32_t mover = position->piece[from];
        if (pieceType(mover) == PAWN && (squareBit[from] & promotionRank[side])) {
            appendEvasionPromotions(list, from, checkerSquare,
                                    getCaptureSortValue(position, checkerSquare, QUEEN));
            continue;
        }
        Move move = packMove(from, checkerSquare, 0);
        int32_t value = 6 * captureVictimRank[checker] - captureVictimRank[mover];
        // The exchange is worked out only when the mover is worth more than the checker; a cheaper
        // or equal man does not lose material by this capture.
        if (pieceValue[mover] > pieceValue[checker] && getStaticExchangeValue(position, move) < 0) {
            value -= LOSING_EVASION_PENALTY;
        }
        setMoveValue(&move, value);
        appendMove(list, move);
    }
}

static void appendEnPassantEvasions(StagedMoveList* list) {
    const Position* position = list->position;
    int32_t side = position->activeColor;
    int32_t target = position->enPassantSquare;
    // Own pawns that can take on the target stand where an enemy pawn on the target would attack.
    // The caller makes sure that the target is a real square, as it is used as an index.
    Bitboard pawns = emptyBoardAttacks[PAWN | getOpponent(side)][target] &
                     position->piecesOfCode[PAWN | side];
    int32_t from;
    while ((from = popHighestSquare(&pawns)) != NO_SQUARE) {
        appendMove(list, packMoveWithValue(from, target, 0, pieceValue[PAWN | side]));
    }
}

static void appendInterpositions(StagedMoveList* list, int32_t king, int32_t checkerSquare) {
    Position* position = list->position;
    int32_t side = position->activeColor;
    // Empty when the checker stands next to the king, and then nothing is added.
    Bitboard between = squaresBetween[checkerSquare][king];
    int32_t square;
    while ((square = popHighestSquare(&between)) != NO_SQUARE) {
        // The king cannot block a check on itself, so it is taken out of the movers.
        Bitboard movers = getPiecesReachingSquare(position, square, side) & clearMask[king];
        int32_t from;
        while ((from = popHighestSquare(&movers)) != NO_SQUARE) {
            int32_t mover = position->piece[from];
            if (pieceType(mover) == PAWN && (squareBit[from] & promotionRank[side])) {
                int32_t exchange = getStaticExchangeValue(position, packMove(from, square, QUEEN));
                // The colour can be left out because both colours have the same base value.
                int32_t queenValue = captureSortBase[QUEEN];
                if (exchange < 0) queenValue -= LOSING_PROMOTION_PENALTY;
                appendEvasionPromotions(list, from, square, queenValue);
                continue;
            }
            Move move = packMove(from, square, 0);
            if (getStaticExchangeValue(position, move) >= 0) {
                move = makeQuietMove(list, from, square);
            } else {
                // The square is empty, so the victim part is 0 and the cheaper man comes first: a
                // pawn gets -28001, a queen -28005.
                setMoveValue(&move, 6 * captureVictimRank[position->piece[square]] -
                                        captureVictimRank[mover] - LOSING_EVASION_PENALTY);
            }
            appendMove(list, move);
        }
    }
}

void generateEvasions(StagedMoveList* list) {
    const Position* position = list->position;
    int32_t side = position->activeColor;
    int32_t king = position->kingSquare[side];
    list->count = 0;
    list->nextIndex = 0;
    list->deferredCount = 0;
    Bitboard checkers = getAttackers(position, king, getOpponent(side), position->allPieces);

    appendKingEvasions(list, king);
    // Against two checkers only a king move helps, since no capture or block deals with both. A
    // knight's check, too, can be answered only by the king or by capturing the knight.
    if (countBits(checkers) == 1) {
        int32_t checkerSquare = popHighestSquare(&checkers);
        int32_t checkerType = pieceType(position->piece[checkerSquare]);
        appendCheckerCaptures(list, king, checkerSquare);
        if (checkerType == PAWN && position->enPassantSquare != NO_SQUARE) {
            appendEnPassantEvasions(list);
        } else if (checkerType == ROOK || checkerType == BISHOP || checkerType == QUEEN) {
            appendInterpositions(list, king, checkerSquare);
        }
    }

    // In check the hash move is not handed out ahead of the others. It is moved to the front only
    // if it was generated, so one that does not fit the position has no effect; a list of one move
    // needs no ordering.
    if (list->hashMove != NO_MOVE && list->count >= 2) {
        for (int32_t i = 0; i < list->count; i++) {
            if (isSameMove(list->moves[i], list->hashMove)) {
                setMoveValue(&list->moves[i], HASH_EVASION_VALUE);
                break;
            }
        }
    }
    // The evasions were appended in order of generation, so this sort is what puts them in order
    // of value.
    sortMoveList(list);
}

// ---------------------------------------------------------------- staged lists

static void setUpList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                      uint16_t* historyTable, Move hashMove, int32_t stageIndex) {
    // The list stores the pointers and reads through them at each later stage, so these objects
    // must outlive it. The position must also be the same again at every call of getNextMove,
    // because recorded attack sets are combined with its current occupancy.
    list->position = position;
    list->plyRecord = plyRecord;
    list->historyTable = historyTable;
    list->hashMove = hashMove;
    list->count = 0;
    list->nextIndex = 0;
    list->deferredCount = 0;
    list->attackSetCount = 0;
    list->stageIndex = stageIndex;
}

// A list that hands out the hash move first, or the evasions in check.
static void setUpHashMoveList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                              uint16_t* historyTable, Move hashMove, bool inCheck,
                              int32_t stages) {
    setUpList(list, position, plyRecord, historyTable, hashMove,
              inCheck ? STAGES_EVASIONS : stages);
    // The hash move is returned as it is, without a test against the position, so the caller must
    // pass one that fits. In check the list starts empty and getNextMove goes straight on to the
    // evasions.
    if (!inCheck && hashMove != NO_MOVE) {
        list->moves[0] = hashMove;
        list->count = 1;
    }
}

void initSearchMoveList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                        uint16_t* historyTable, Move hashMove, bool inCheck) {
    setUpHashMoveList(list, position, plyRecord, historyTable, hashMove, inCheck, STAGES_SEARCH);
}

void initForcingMoveList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                         uint16_t* historyTable, Move hashMove, bool inCheck) {
    setUpHashMoveList(list, position, plyRecord, historyTable, hashMove, inCheck, STAGES_FORCING);
}

void initQuiescenceMoveList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                            uint16_t* historyTable, int32_t depth, bool inCheck) {
    // Quiet checks are tried at depth 0 and above; below that only captures and queen promotions
    // remain.
    int32_t stages = inCheck ? STAGES_EVASIONS
                             : (depth >= 0 ? STAGES_QUIESCENCE_CHECKS : STAGES_QUIESCENCE);
    setUpList(list, position, plyRecord, historyTable, NO_MOVE, stages);
    // The quiescence sequences have no killer stage to clear these marks, yet generateChecks reads
    // them when there is a ply record.
    memset(list->killerUsed, 0, sizeof list->killerUsed);
}

void initCheckMoveList(StagedMoveList* list, Position* position, uint16_t* historyTable) {
    // No ply record means no killers, and no test for being in check is made: the sequence is the
    // same either way.
    setUpList(list, position, nullptr, historyTable, NO_MOVE, STAGES_CHECKS);
    memset(list->killerUsed, 0, sizeof list->killerUsed);
}

void initCheckMoveListWithoutHistory(StagedMoveList* list, Position* position) {
    initCheckMoveList(list, position, nullptr);
}

// A killer is tried only when it is a quiet move of the same man in this
// position and not the hash move, which was handed out already.
static bool isKillerAcceptable(const StagedMoveList* list, Move killer) {
    const Position* position = list->position;
    int32_t from = getFromSquare(killer);
    int32_t to = getToSquare(killer);
    int32_t mover = position->piece[from];
    // A stored killer carries the piece code of its mover in the value field, which shows whether
    // the same man still stands on the from-square. En-passant captures have an empty target too,
    // but belong to the capture stage and are excluded by name.
    return isPseudoLegalMove(position, killer) && position->piece[to] == NO_PIECE &&
           mover == getMoveValue(killer) &&
           !(pieceType(mover) == PAWN && to == position->enPassantSquare) &&
           !isSameMove(killer, list->hashMove);
}

// Killers [0] and [1] of this ply with values 4 and 3; only when neither
// fits, those carried over from two plies earlier with values 2 and 1.
static void generateKillerMoves(StagedMoveList* list) {
    static const int32_t killerValue[4] = {4, 3, 2, 1};
    // Cleared even when there is no ply record, so that later stages never read marks left from
    // earlier use of the memory.
    memset(list->killerUsed, 0, sizeof list->killerUsed);
    list->count = 0;
    list->nextIndex = 0;
    if (list->plyRecord == nullptr) return;
    for (int32_t i = 0; i < 4; i++) {
        if (i == 2 && (list->killerUsed[0] || list->killerUsed[1])) break;
        Move killer = list->plyRecord->killerMoves[i];
        if (isKillerAcceptable(list, killer)) {
            // killer is a copy, so the stored move keeps its piece code for the next test.
            setMoveValue(&killer, killerValue[i]);
            list->moves[list->count++] = killer;
            list->killerUsed[i] = 1;
        }
    }
}

static void generateBadCaptures(StagedMoveList* list) {
    // The deferred moves keep the order in which they were put aside: underpromotions from the
    // generation first, then losing captures as getNextMove came upon them.
    memcpy(list->moves, list->deferredMoves, (size_t)list->deferredCount * sizeof(Move));
    list->count = list->deferredCount;
    list->nextIndex = 0;
}

static void runStage(StagedMoveList* list, int32_t stage) {
    switch (stage) {
    case STAGE_CAPTURES: generateCaptures(list); break;
    case STAGE_QUIESCENCE_CAPTURES: generateQuiescenceCaptures(list); break;
    case STAGE_KILLERS: generateKillerMoves(list); break;
    case STAGE_QUIET_MOVES: generateQuietMoves(list); break;
    case STAGE_BAD_CAPTURES: generateBadCaptures(list); break;
    case STAGE_EVASIONS: generateEvasions(list); break;
    case STAGE_CHECKS: generateChecks(list, true); break;
    case STAGE_QUIET_CHECKS: generateChecks(list, false); break;
    case STAGE_SEVENTH_RANK_PUSHES: generateSeventhRankPawnPushes(list); break;
    default:
        // STAGE_END comes here and leaves the list empty.
        list->count = 0;
        list->nextIndex = 0;
        break;
    }
}

// A capture can lose material only when its man is worth more than the
// victim.
static bool isCaptureByMoreValuableMan(const Position* position, Move move) {
    return pieceValue[position->piece[getFromSquare(move)]] >
           pieceValue[position->piece[getToSquare(move)]];
}

bool isLosingCapture(Position* position, Move move) {
    return isCaptureByMoreValuableMan(position, move) && getStaticExchangeValue(position, move) < 0;
}

// The stages' walk: tests the moves of the current list, puts aside those
// that fail, and runs the next stage when the list is exhausted.
static __attribute__((noinline)) Move getNextMoveOfStages(StagedMoveList* list) {
    for (;;) {
        int32_t stage = moveStages[list->stageIndex];
        while (list->nextIndex < list->count) {
            Move move = list->moves[list->nextIndex++];
            if (stage == STAGE_CAPTURES || stage == STAGE_QUIESCENCE_CAPTURES) {
                if (isLosingCapture(list->position, move)) {
                    appendDeferredMove(list, move);
                    continue;
                }
            } else if (stage == STAGE_QUIET_CHECKS) {
                if (getStaticExchangeValue(list->position, move) < 0) continue;
            }
            return move;
        }
        // An exhausted list stays at its end stage.
        if (stage == STAGE_END) return NO_MOVE;
        list->stageIndex++;
        runStage(list, moveStages[list->stageIndex]);
    }
}

// Most calls hand out the next move of the current list with no exchange
// test; they are answered here, without the set-up of the stages' walk.
Move getNextMove(StagedMoveList* list) {
    if (list->nextIndex < list->count) {
        int32_t stage = moveStages[list->stageIndex];
        Move move = list->moves[list->nextIndex];
        bool captureStage = stage == STAGE_CAPTURES || stage == STAGE_QUIESCENCE_CAPTURES;
        if (stage != STAGE_QUIET_CHECKS &&
            !(captureStage && isCaptureByMoreValuableMan(list->position, move))) {
            list->nextIndex++;
            return move;
        }
    }
    return getNextMoveOfStages(list);
}

void generateLegalMoves(SearchContext* context, StagedMoveList* out) {
    Position* position = &context->position;
    // Only empties the output list and binds it to the position; its stages are never run.
    initCheckMoveListWithoutHistory(out, position);
    PlyRecord* plyRecord = &context->plies[context->ply];
    // This overwrites the two killers of the current ply in the context, so they are lost to a
    // search that uses the same ply record.
    plyRecord->killerMoves[0] = NO_MOVE;
    plyRecord->killerMoves[1] = NO_MOVE;
    StagedMoveList list;
    // The search sequence is used in check as well; isLegalMove then removes the moves that leave
    // the king attacked.
    initSearchMoveList(&list, position, plyRecord, context->historyTables[0], NO_MOVE, false);
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        if (isLegalMove(position, move)) appendMove(out, move);
    }
    // Moves arrive stage by stage, not by value. A deferred queen takes pawn, for example, comes
    // after the quiet moves with a value of 6 - 5 = 1, and the sort moves it to its place.
    sortMoveList(out);
}

// ---------------------------------------------------------------- sorting

int32_t compareMoveValues(Move a, Move b) {
    // Positive when a has the lower value and belongs behind b, which gives descending order.
    return getMoveValue(b) - getMoveValue(a);
}

// Insertion sort: stable, so moves of equal value keep their order of
// generation, and free of allocation; the lists are short.
void sortMoveList(StagedMoveList* list) {
    for (int32_t i = 1; i < list->count; i++) {
        Move move = list->moves[i];
        int32_t j = i;
        while (j > 0 && compareMoveValues(list->moves[j - 1], move) > 0) {
            list->moves[j] = list->moves[j - 1];
            j--;
        }
        list->moves[j] = move;
    }
}

int32_t listContainsMove(const StagedMoveList* list, Move move) {
    // Looks only at the moves of the stage now in the list, not at deferred moves or stages still
    // to come.
    for (int32_t i = 0; i < list->count; i++) {
        if (isSameMove(list->moves[i], move)) return 1;
    }
    return 0;
}
