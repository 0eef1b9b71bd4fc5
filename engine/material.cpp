// Evaluation: material imbalance, the material scale table, the endgame
// recognizers and the bare-king drive.
#include "engine/material.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "engine/evaluation.h"

// Judges material in two ways: as an imbalance score, and as a scale in sixteenths that shrinks an
// advantage which is hard to win. Each side's men become a small code, and the pair of codes
// indexes this table, which initMaterialScaleTable has to fill before getMaterialScale or
// interpolateScore reads it. The table rules see piece counts only; where squares matter they also
// store a recognizer id, and the recognizer then looks at the position and can only lower the
// stored scale. interpolateScore finally applies the scale of the leading side to the blended
// score.
MaterialScaleEntry materialScaleTable[MATERIAL_KEY_COUNT];

namespace {

constexpr int32_t FULL_SCALE = 16;
// One unit of each field of a material code. Adding or subtracting a unit is valid only while the
// field neither overflows nor is empty, since a carry or borrow would change its neighbour.
constexpr int32_t ONE_PAWN = 1 << MATERIAL_PAWN_SHIFT;
constexpr int32_t ONE_ROOK = 1 << MATERIAL_ROOK_SHIFT;
constexpr int32_t ONE_KNIGHT = 1 << MATERIAL_KNIGHT_SHIFT;
constexpr int32_t LIGHT_BISHOP = 1 << MATERIAL_LIGHT_BISHOP_SHIFT;
constexpr int32_t DARK_BISHOP = 1 << MATERIAL_DARK_BISHOP_SHIFT;

inline int32_t minimum(int32_t a, int32_t b) { return a < b ? a : b; }

inline int32_t getPieceFieldSum(const MaterialCodeFields& f) {
    return f.queens + f.rooks + f.lightBishops + f.darkBishops + f.knights;
}

inline int32_t getBishopFieldSum(const MaterialCodeFields& f) {
    return f.lightBishops + f.darkBishops;
}

// Takes as many as both have from both.
inline void tradeEqual(int32_t* own, int32_t* opp) {
    int32_t traded = minimum(*own, *opp);
    *own -= traded;
    *opp -= traded;
}

// Works on its own copies of the codes, so the caller's stay as they were, and drops the
// recognizer id that canWin reports.
bool canWinAfterTradeDown(int32_t own, int32_t opp) {
    int32_t recognizer;
    tradeDown(&own, &opp);
    return canWin(own, opp, &recognizer);
}

// The exchange test of a side with one pawn: whether the pawn, given up for
// one of the other side's pieces, leaves a material that cannot win. 6 for
// a rook, 10 for a bishop, 8 for a knight, 0 when no such exchange draws.
int32_t getExchangeTest(int32_t own, int32_t opp) {
    MaterialCodeFields o = splitMaterialCode(opp);
    int32_t fewer = own - ONE_PAWN;
    // Each subtraction is guarded by a count above 0, and own must hold a pawn. Rook and pawn
    // against rook and knight: giving the pawn for the rook leaves a rook against a knight, which
    // can still win, so this test fails; giving it for the knight leaves rook against rook, which
    // trades down to nothing, and the result is 8. The tests run from the lowest resulting scale
    // to the highest, so the most drawish exchange decides.
    if (o.rooks > 0 && !canWinAfterTradeDown(fewer, opp - ONE_ROOK)) return 6;
    if ((o.lightBishops > 0 && !canWinAfterTradeDown(fewer, opp - LIGHT_BISHOP)) ||
        (o.darkBishops > 0 && !canWinAfterTradeDown(fewer, opp - DARK_BISHOP))) {
        return 10;
    }
    if (o.knights > 0 && !canWinAfterTradeDown(fewer, opp - ONE_KNIGHT)) return 8;
    return 0;
}

// The scale that an exchange test gives, or -1 when it gives none.
int32_t getExchangeScale(int32_t own, int32_t opp) {
    // The rook exchange gives the lowest scale, 1, and the knight exchange the highest, 4.
    switch (getExchangeTest(own, opp)) {
    case 6: return 1;
    case 10: return 2;
    case 8: return 4;
    default: return -1;
    }
}

// The leaf rule of the table for one side.
void fillMaterialScale(int32_t own, int32_t opp, uint8_t* scale, int32_t* recognizer) {
    int32_t value = 0;
    // canWin also writes the recognizer, even when it returns false and the scale stays 0.
    if (canWin(own, opp, recognizer)) {
        if (splitMaterialCode(own).pawns > 0) {
            value = pawnScale(own, opp);
        } else {
            // Queen against queen passes canWin, but nothing is left after the trades, so it gets
            // 1. Two knights against a pawn reach pawnlessScale and get 16, which leaves the
            // decision to their recognizer.
            value = canWinAfterTradeDown(own, opp) ? pawnlessScale(own, opp) : 1;
        }
    }
    *scale = (uint8_t)value;
}

int32_t getSideMaterialCode(const Position* position, int32_t colour) {
    // Each colour has a 16-bit lane in the signature, white in the lower one, and 12 bits of it
    // are used. The pawn count selects a block of 4096 table entries.
    uint32_t signature = (position->materialSignature >> (16 * colour)) & 0xfffu;
    int32_t code = materialIndexTable[signature + 4096u * (uint32_t)position->pawnCount[colour]];
    Bitboard bishops = position->piecesOfCode[BISHOP + colour];
    // Bishops are entered by the colour of their squares, so two on light squares set one flag,
    // the same as a single one. The addition needs both bishop bits still clear in the table's
    // value.
    if (bishops & lightSquares) code += LIGHT_BISHOP;
    if (bishops & darkSquares) code += DARK_BISHOP;
    return code;
}

// ---------------------------------------------------------------- recognizer geometry

inline int32_t getRelativeRank(int32_t colour, int32_t square) {
    return colour == WHITE ? rankOf(square) : 7 - rankOf(square);
}

// The files of a set of pawns as squares of rank 1 (bit f stands for file f).
inline Bitboard getPawnFiles(Bitboard pawns) {
    // Each shift folds the upper half of the remaining ranks onto the lower half. A pawn on c5 is
    // bit 34 and lands on bit 2, the c file.
    pawns |= pawns >> 32;
    pawns |= pawns >> 16;
    pawns |= pawns >> 8;
    return pawns & 0xff;
}

// Every pawn of the colour has square k in its span.
bool isInFrontOfEveryPawn(int32_t k, Bitboard pawns, int32_t colour) {
    int32_t s;
    // Popping empties the local copy only, and the caller keeps its set. An empty set returns
    // true, so callers need at least one pawn for a meaningful answer.
    while ((s = popHighestSquare(&pawns)) != NO_SQUARE) {
        if (!isSquareInPawnSpan(k, s, colour)) return false;
    }
    return true;
}

bool areOnOneFileOr(Bitboard pawns, Bitboard filesA, Bitboard filesB) {
    Bitboard files = getPawnFiles(pawns);
    // The set of files must match exactly; pawns on just one of the two files pass through the
    // last test instead.
    return files == filesA || files == filesB || countBits(files) == 1;
}

int32_t recognizePawnsOnly(const Position* position, int32_t c, int32_t defenderKing) {
    Bitboard pawns = position->piecesOfCode[PAWN + c];
    // One pawn off the a and h files is enough for the full scale.
    if (pawns & ~(fileMask[0] | fileMask[7])) return FULL_SCALE;
    return isInFrontOfEveryPawn(defenderKing, pawns, c) ? 0 : FULL_SCALE;
}

int32_t recognizeKnightPair(const Position* position, int32_t c) {
    // One enemy pawn inside the zone is enough for 8; with none there the knights get 0.
    return (position->piecesOfCode[PAWN + getOpponent(c)] & knightPairWinZone[c]) ? 8 : 0;
}

// The corner of the wrong colour, which the bishop does not cover, loses
// the pawns of its file when the defending king stands next to it and no
// pawn on the neighbouring file can help.
int32_t recognizeBishopAndPawns(const Position* position, int32_t c, int32_t defenderKing) {
    bool lightBishop = (position->piecesOfCode[BISHOP + c] & lightSquares) != 0;
    // h8 and a1 are dark, a8 and h1 are light, so this picks the promotion corner that the bishop
    // cannot attack.
    int32_t corner = c == WHITE ? (lightBishop ? H8 : A8) : (lightBishop ? A1 : H1);
    int32_t cornerFile = fileOf(corner);
    int32_t nextFile = cornerFile == 0 ? 1 : 6;
    Bitboard relevant = position->piecesOfCode[PAWN + c];
    // Distance 0 counts too, so the king may stand on the corner itself. With a light bishop,
    // white pawns only on the h file and the black king on g7, no relevant pawn remains and the
    // scale is 0; one more pawn on the g file keeps them all and gives 16 if the bishops are not
    // opposite.
    if (distance[defenderKing][corner] <= 1 && !(relevant & fileMask[nextFile])) {
        relevant &= ~fileMask[cornerFile];
    }
    if (hasOppositeBishops(position)) {
        int32_t defenderBishops = countBits(position->piecesOfCode[BISHOP + getOpponent(c)]);
        // hasOppositeBishops guarantees exactly one defending bishop, so one relevant pawn gives 0
        // and two give 8.
        return countBits(relevant) <= defenderBishops ? 0 : 8;
    }
    return relevant ? FULL_SCALE : 0;
}

int32_t recognizeRookPawnAgainstRook(const Position* position, int32_t c, int32_t defenderKing) {
    int32_t pawn = getHighestSquare(position->piecesOfCode[PAWN + c]); // its one pawn
    // A defending king outside the pawn's span does not hold it up, so the table's scale stands.
    if (!isSquareInPawnSpan(defenderKing, pawn, c)) return FULL_SCALE;
    int32_t file = fileOf(pawn);
    // On files c to f, an attacking king and pawn both on the sixth rank or beyond keep the full
    // scale even with the defender in front.
    if (file >= 2 && file <= 5 && getRelativeRank(c, position->kingSquare[c]) >= 5 &&
        getRelativeRank(c, pawn) >= 5) {
        return FULL_SCALE;
    }
    return 2;
}

int32_t recognizeRookTwoPawnsAgainstRook(const Position* position, int32_t c, int32_t defenderKing) {
    // Rank 7 from the attacker's view is the defender's own back rank.
    if (getRelativeRank(c, defenderKing) == 7) return FULL_SCALE;
    Bitboard pawns = position->piecesOfCode[PAWN + c];
    Bitboard rest = pawns;
    int32_t s;
    while ((s = popHighestSquare(&rest)) != NO_SQUARE) {
        // A pawn with the king in its span is already held. For the others the king must be near:
        // more than two files away is too far, and at two files the pawn must still be behind the
        // king's rank. With the king on rank index 4, such a pawn on 4 gives 16, while one on 3
        // goes on to the file test.
        if (isSquareInPawnSpan(defenderKing, s, c)) continue;
        int32_t files = fileDistance[s][defenderKing];
        if (files > 2) return FULL_SCALE;
        if (files == 2 && getRelativeRank(c, s) >= getRelativeRank(c, defenderKing)) return FULL_SCALE;
    }
    return areOnOneFileOr(pawns, pawnFilesAC, pawnFilesFH) ? 4 : FULL_SCALE;
}

int32_t recognizeQueenPawnAgainstQueen(const Position* position, int32_t c, int32_t defenderKing) {
    Bitboard pawns = position->piecesOfCode[PAWN + c];
    int32_t pawn = popHighestSquare(&pawns);
    // The divisor halves the scale unless the attacking king is strictly nearer to the pawn; equal
    // distances count for the defender.
    int32_t divisor = distance[position->kingSquare[c]][pawn] < distance[defenderKing][pawn] ? 1 : 2;
    bool inFront = isSquareInPawnSpan(defenderKing, pawn, c);
    // On these files below the seventh rank the result is 1 with the defender in front, else 4 or
    // 2. Everywhere else it is 4 with the defender in front, else 16 or 8.
    if (getRelativeRank(c, pawn) < 6 && testSquare(rookFilesABGH, pawn)) {
        return inFront ? 1 : 4 / divisor;
    }
    return inFront ? 4 : FULL_SCALE / divisor;
}

int32_t recognizeQueenTwoPawnsAgainstQueen(const Position* position, int32_t c, int32_t defenderKing) {
    Bitboard pawns = position->piecesOfCode[PAWN + c];
    // Both conditions are needed for 4: the king in front of both pawns, and the pawns on one file
    // or on a listed pair of files.
    if (!isInFrontOfEveryPawn(defenderKing, pawns, c)) return FULL_SCALE;
    return areOnOneFileOr(pawns, pawnFilesAB, pawnFilesGH) ? 4 : FULL_SCALE;
}

// The side's part of the imbalance, white's sign; bishopPair is the packed
// bishop-pair value. The knight and rook terms share the factor of the pawns
// over five (the sums wrap alike).
inline uint32_t getSideImbalance(const Position* position, int32_t colour, uint32_t bishopPair) {
    uint32_t pawnsOverFive = (uint32_t)(position->pawnCount[colour] - 5);
    uint32_t knights = (uint32_t)getMaterialCount(position, KNIGHT + colour);
    uint32_t rooks = (uint32_t)getMaterialCount(position, ROOK + colour);
    uint32_t queens = (uint32_t)getMaterialCount(position, QUEEN + colour);
    uint32_t value = pawnsOverFive * ((uint32_t)packScore(2, 14) * knights - (uint32_t)packScore(11, 3) * rooks);
    if (hasBishopPair(position, colour)) value += bishopPair;
    if (rooks >= 2) {
        value -= (uint32_t)packScore(7, 21);
    } else if (rooks + queens > 1) {
        value -= (uint32_t)packScore(2, 7);
    }
    return value;
}

} // namespace

// ---------------------------------------------------------------- material codes

MaterialCodeFields splitMaterialCode(int32_t code) {
    MaterialCodeFields f;
    // Queens and each bishop colour have one bit, the other fields two, so a code cannot tell two
    // queens from one.
    f.queens = (code >> MATERIAL_QUEEN_SHIFT) & 1;
    f.rooks = (code >> MATERIAL_ROOK_SHIFT) & 3;
    f.lightBishops = (code >> MATERIAL_LIGHT_BISHOP_SHIFT) & 1;
    f.darkBishops = (code >> MATERIAL_DARK_BISHOP_SHIFT) & 1;
    f.knights = (code >> MATERIAL_KNIGHT_SHIFT) & 3;
    f.pawns = (code >> MATERIAL_PAWN_SHIFT) & 3;
    return f;
}

int32_t joinMaterialCode(const MaterialCodeFields& f) {
    // The caps match the field widths; an uncapped count would spill into the next field.
    return (minimum(f.queens, 1) << MATERIAL_QUEEN_SHIFT) | (minimum(f.rooks, 3) << MATERIAL_ROOK_SHIFT) |
           (minimum(f.lightBishops, 1) << MATERIAL_LIGHT_BISHOP_SHIFT) |
           (minimum(f.darkBishops, 1) << MATERIAL_DARK_BISHOP_SHIFT) |
           (minimum(f.knights, 3) << MATERIAL_KNIGHT_SHIFT) | (minimum(f.pawns, 3) << MATERIAL_PAWN_SHIFT);
}

int32_t getMaterialConfigurationKey(const Position* position) {
    return getSideMaterialCode(position, WHITE) + MATERIAL_CODE_COUNT * getSideMaterialCode(position, BLACK);
}

// ---------------------------------------------------------------- table rules

bool canWin(int32_t own, int32_t opp, int32_t* recognizer) {
    // The special cases are tested in order and the first match sets the recognizer; the general
    // rule at the end is reached only without one.
    MaterialCodeFields o = splitMaterialCode(own), t = splitMaterialCode(opp);
    int32_t ownBishops = getBishopFieldSum(o);
    bool ownPieces = getPieceFieldSum(o) > 0;
    bool oppPieces = getPieceFieldSum(t) > 0;
    *recognizer = NO_RECOGNIZER;
    if (!ownPieces && o.pawns > 0) {
        *recognizer = RECOGNIZER_PAWNS_ONLY;
        return true;
    }
    // Bare knights cannot force mate, but an enemy pawn keeps the defender from being stalemated,
    // so this is passed on as winnable.
    if (o.knights == 2 && getPieceFieldSum(o) == 2 && o.pawns == 0 && !oppPieces && t.pawns > 0) {
        *recognizer = RECOGNIZER_KNIGHT_PAIR;
        return true;
    }
    if (ownBishops == 1 && getPieceFieldSum(o) == 1 && o.pawns > 0) {
        *recognizer = RECOGNIZER_BISHOP_AND_PAWNS;
        return true;
    }
    if (o.rooks == 1 && getPieceFieldSum(o) == 1) {
        // A bishop on the other side is looked at before a rook, so rook and pawn against rook and
        // bishop takes the bishop's id.
        if (o.pawns == 1 && getBishopFieldSum(t) > 0) *recognizer = RECOGNIZER_ROOK_PAWN_BISHOP;
        else if (o.pawns == 1 && t.rooks > 0) *recognizer = RECOGNIZER_ROOK_PAWN_ROOK;
        else if (o.pawns == 2 && t.rooks > 0) *recognizer = RECOGNIZER_ROOK_TWO_PAWNS_ROOK;
        if (*recognizer != NO_RECOGNIZER) return true;
    }
    // The queen must be the side's only piece; with three pawns no id is set and the general rule
    // answers.
    if (o.queens == 1 && getPieceFieldSum(o) == 1 && t.queens > 0) {
        if (o.pawns == 1) *recognizer = RECOGNIZER_QUEEN_PAWN_QUEEN;
        else if (o.pawns == 2) *recognizer = RECOGNIZER_QUEEN_TWO_PAWNS_QUEEN;
        if (*recognizer != NO_RECOGNIZER) return true;
    }
    // A lone king, a minor piece or two knights cannot win.
    if (o.pawns > 0 || o.queens > 0 || o.rooks > 0 || o.knights > 2) return true;
    // Two bishops on the same square colour set one flag and do not pass here without a knight.
    return (o.lightBishops > 0 && o.darkBishops > 0) || (o.knights > 0 && ownBishops > 0);
}

void tradeDown(int32_t* own, int32_t* opp) {
    MaterialCodeFields o = splitMaterialCode(*own), t = splitMaterialCode(*opp);
    // Equal kinds go first, then bishops of different square colours, and bishop against knight
    // last, so that a piece is not spent on an unlike one while its own kind is available. Pawns
    // are not traded.
    tradeEqual(&o.queens, &t.queens);
    tradeEqual(&o.rooks, &t.rooks);
    tradeEqual(&o.lightBishops, &t.lightBishops);
    tradeEqual(&o.darkBishops, &t.darkBishops);
    tradeEqual(&o.lightBishops, &t.darkBishops);
    tradeEqual(&o.darkBishops, &t.lightBishops);
    tradeEqual(&o.knights, &t.knights);
    // A bishop goes for a knight only when its partner on the other colour is gone. A single
    // bishop against a knight trades to nothing, but a bishop pair against a knight stays whole,
    // and pawnlessScale then gives it 8.
    if (o.darkBishops == 0) tradeEqual(&o.lightBishops, &t.knights);
    if (o.lightBishops == 0) tradeEqual(&o.darkBishops, &t.knights);
    if (t.darkBishops == 0) tradeEqual(&o.knights, &t.lightBishops);
    if (t.lightBishops == 0) tradeEqual(&o.knights, &t.darkBishops);
    *own = joinMaterialCode(o);
    *opp = joinMaterialCode(t);
}

int32_t pawnScale(int32_t own, int32_t opp) {
    MaterialCodeFields o = splitMaterialCode(own), t = splitMaterialCode(opp);
    int32_t pieces = getPieceFieldSum(o);
    int32_t heavyAndBishops = t.queens + t.rooks + getBishopFieldSum(t);
    // True when the other side has a bishop on a square colour where this side, which must own a
    // bishop, has none.
    bool opposite = getBishopFieldSum(o) > 0 && ((t.lightBishops > 0 && o.lightBishops == 0) ||
                                                 (t.darkBishops > 0 && o.darkBishops == 0));
    if (pieces == 0) {
        // A lone pawn can be given up for by any piece: a queen, rook or bishop makes it 0, a
        // knight 4.
        if (o.pawns == 1) return heavyAndBishops > 0 ? 0 : t.knights > 0 ? 4 : FULL_SCALE;
        if (o.pawns == 2) return heavyAndBishops > 1 ? 2 : 8;
        return FULL_SCALE;
    }
    if (pieces == 1) {
        // With one piece, opposite implies that this piece is the bishop.
        if (opposite) return o.pawns >= 2 ? 8 : 0;
        if (o.pawns == 1) {
            if (o.queens > 0) {
                if (t.rooks >= 2) return 1;
                if (t.rooks + t.knights + getBishopFieldSum(t) > 1) return 12;
            }
            // Reached by rook and pawn against rook and knight, which gets 4. Rook and pawn
            // against a lone rook finds no drawing exchange and gets 16 here, and its recognizer
            // may lower that later.
            int32_t exchange = getExchangeScale(own, opp);
            if (exchange >= 0) return exchange;
        }
        return FULL_SCALE;
    }
    if (pieces == 2) {
        if (o.pawns == 1) {
            if (o.rooks == 2 && t.queens > 0) return 2;
            int32_t exchange = getExchangeScale(own, opp);
            if (exchange >= 0) return exchange;
        }
        // Opposite bishops with no queen on this side and the same number of rooks, none or one
        // each, keep 12 of 16.
        if (o.queens == 0 && o.rooks <= 1 && t.rooks == o.rooks && opposite) return 12;
    }
    return FULL_SCALE;
}

int32_t pawnlessScale(int32_t own, int32_t opp) {
    // All tests below see only what the trades leave. Own and opp are copies, so the caller's
    // codes do not change.
    tradeDown(&own, &opp);
    MaterialCodeFields o = splitMaterialCode(own), t = splitMaterialCode(opp);
    int32_t pieces = getPieceFieldSum(o);
    int32_t majors = t.queens + t.rooks;
    int32_t minors = t.knights + getBishopFieldSum(t);
    if (pieces == 0) return 0;
    if (pieces == 1) {
        if (o.queens > 0) {
            // A queen against a lone rook falls through to 16; a rook with any further piece, or
            // two knights, brings it down to 1.
            if ((t.rooks > 0 && t.rooks + minors > 1) || t.knights >= 2) return 1;
        } else if (o.rooks > 0) {
            // Rooks have been traded one for one, so a major left on the other side here is a
            // queen. One minor piece left against the rook gives 2, and none leaves 16.
            if (majors > 0) return 1;
            if (minors == 1) return 2;
            if (minors > 1) return 1;
        } else {
            return 0;
        }
    } else if (pieces <= 3) {
        // Without a queen against a queen, two or more rooks keep 8 and anything less gets 1.
        if (o.queens == 0 && t.queens > 0) return o.rooks <= 1 ? 1 : 8;
        if (o.queens == 0 && o.rooks == 0 && getBishopFieldSum(o) <= 1 && majors > 0) {
            return t.queens > 0 ? 1 : 2;
        }
    }
    if (o.lightBishops > 0 && o.darkBishops > 0) {
        // The other side's pieces are exactly one rook (its pawns are not
        // looked at, as nowhere in this rule).
        if (t.rooks == 1 && t.queens == 0 && minors == 0) return pieces == 2 ? 1 : 12;
        if (t.knights > 0) return 8;
    }
    return FULL_SCALE;
}

// The rule for one side depends only on its own code and the other's, so
// each pair of codes is worked out once: for white in the entry (own, opp)
// and for black in the entry (opp, own).
void initMaterialScaleTable() {
    for (int32_t own = 0; own < MATERIAL_CODE_COUNT; own++) {
        for (int32_t opp = 0; opp < MATERIAL_CODE_COUNT; opp++) {
            MaterialScaleEntry* white = &materialScaleTable[own + MATERIAL_CODE_COUNT * opp];
            MaterialScaleEntry* black = &materialScaleTable[opp + MATERIAL_CODE_COUNT * own];
            fillMaterialScale(own, opp, &white->scale[WHITE], &white->recognizer[WHITE]);
            // Each pass writes only one colour's half in each of two entries, so no entry can be
            // relied on before both loops have finished.
            black->scale[BLACK] = white->scale[WHITE];
            black->recognizer[BLACK] = white->recognizer[WHITE];
        }
    }
}

// ---------------------------------------------------------------- scale of a position

int32_t getRecognizerScale(const Position* position, int32_t id, int32_t colour) {
    int32_t defenderKing = position->kingSquare[getOpponent(colour)];
    switch (id) {
    case RECOGNIZER_PAWNS_ONLY: return recognizePawnsOnly(position, colour, defenderKing);
    case RECOGNIZER_KNIGHT_PAIR: return recognizeKnightPair(position, colour);
    case RECOGNIZER_BISHOP_AND_PAWNS: return recognizeBishopAndPawns(position, colour, defenderKing);
    case RECOGNIZER_ROOK_PAWN_ROOK: return recognizeRookPawnAgainstRook(position, colour, defenderKing);
    case RECOGNIZER_ROOK_TWO_PAWNS_ROOK:
        return recognizeRookTwoPawnsAgainstRook(position, colour, defenderKing);
    case RECOGNIZER_QUEEN_PAWN_QUEEN: return recognizeQueenPawnAgainstQueen(position, colour, defenderKing);
    case RECOGNIZER_QUEEN_TWO_PAWNS_QUEEN:
        return recognizeQueenTwoPawnsAgainstQueen(position, colour, defenderKing);
    // 16 leaves the table's scale as it is, because the caller takes the smaller of the two.
    default: return FULL_SCALE; // the rook and pawn against a bishop, and no recognizer
    }
}

int32_t getMaterialScale(const Position* position, int32_t score) {
    // A score of 0 counts as white's.
    int32_t c = score < 0 ? BLACK : WHITE;
    // The material code has a single queen bit, so positions with two queens on a side must leave
    // before the lookup.
    if (getNonPawnCount(position, c) > 4 || getMaterialCount(position, WHITE_QUEEN) >= 2 ||
        getMaterialCount(position, BLACK_QUEEN) >= 2) {
        return FULL_SCALE;
    }
    const MaterialScaleEntry& entry = materialScaleTable[getMaterialConfigurationKey(position)];
    int32_t scale = entry.scale[c];
    if (entry.recognizer[c] != NO_RECOGNIZER) {
        // Taking the minimum means a recognizer never raises what the piece counts allow.
        scale = minimum(scale, getRecognizerScale(position, entry.recognizer[c], c));
    }
    return scale;
}

int32_t evaluateMaterialImbalance(const Position* position) {
    // The options may be set while a search runs; both sides read one value.
    const uint32_t bishopPair =
        (uint32_t)packScore(loadRelaxed(valueBishopPairOpening), loadRelaxed(valueBishopPairEndgame));
    return (int32_t)(getSideImbalance(position, WHITE, bishopPair) - getSideImbalance(position, BLACK, bishopPair));
}

int32_t interpolateScore(int32_t total, const Position* position) {
    int32_t e = getEndgameScore(total);
    int32_t o = getOpeningScore(total);
    // The endgame part decides which side's scale is used, even if the opening part favours the
    // other; the opening part decides only when the endgame part is 0.
    int32_t m = getMaterialScale(position, e != 0 ? e : o);
    int32_t p = position->phase;
    // Phase 256 leaves only the endgame part. The opening part is scaled more mildly: m = 8 gives
    // it (24 + 16) / 4 = 10 sixteenths, and m = 0 still leaves 4. With m = 16 both factors are 16,
    // and 4096 = 256 * 16 takes out phase and scale together.
    return (e * p * m + o * (256 - p) * ((3 * m + 16) / 4)) / 4096;
}

bool isBareKingDriveCase(const Position* position, int32_t colour) {
    return position->pawnCount[WHITE] == 0 && position->pawnCount[BLACK] == 0 &&
           position->pieceCount[colour] <= 2 &&
           getPhaseWeight(position, colour) < getPhaseWeight(position, getOpponent(colour));
}

// The weak king is driven to a corner: to one the other side's bishops
// cover when it mates with bishops of one square colour and no rook or
// queen, else to any corner; and the other king comes close.
int32_t getBareKingDrive(const Position* position, int32_t weak) {
    int32_t strong = getOpponent(weak);
    int32_t king = position->kingSquare[weak];
    int32_t drive = cornerDriveAny[king];
    Bitboard bishops = position->piecesOfCode[BISHOP + strong];
    // Bishops on both square colours keep the drive towards any corner. Knights beside the bishops
    // make no difference here.
    if (!hasMajorPiece(position, strong) && bishops) {
        if (!(bishops & lightSquares)) drive = cornerDriveDark[king];
        else if (!(bishops & darkSquares)) drive = cornerDriveLight[king];
    }
    // The last two terms reward close kings: a distance of 2 gives 25, a distance of 7 gives 0.
    return 15 * drive - 5 * distance[king][position->kingSquare[strong]] + 35;
}

// ---------------------------------------------------------------- material queries

int32_t getPhaseWeight(const Position* position, int32_t colour) {
    // A minor piece weighs 1, a rook 2 and a queen 4, so a full initial set of pieces weighs 12.
    return getMaterialCount(position, KNIGHT + colour) + getMaterialCount(position, BISHOP + colour) +
           2 * getMaterialCount(position, ROOK + colour) + 4 * getMaterialCount(position, QUEEN + colour);
}

bool hasMajorPiece(const Position* position, int32_t colour) {
    return (position->piecesOfCode[ROOK + colour] | position->piecesOfCode[QUEEN + colour]) != 0;
}

bool hasBishopPair(const Position* position, int32_t colour) {
    Bitboard bishops = position->piecesOfCode[BISHOP + colour];
    // Needs a bishop on each square colour; two on the same colour are no pair.
    return (bishops & lightSquares) && (bishops & darkSquares);
}

bool hasOppositeBishops(const Position* position) {
    Bitboard white = position->piecesOfCode[WHITE_BISHOP], black = position->piecesOfCode[BLACK_BISHOP];
    // Other pieces are ignored, but each side must have exactly one bishop.
    return countBits(white) == 1 && countBits(black) == 1 &&
           ((white & lightSquares) != 0) != ((black & lightSquares) != 0);
}

bool isSquareInPawnSpan(int32_t k, int32_t s, int32_t colour) {
    // The pawn's square s selects the span and k is the square looked up in it; swapping the two
    // asks a different question.
    return testSquare(pawnSpan[colour][s], k) != 0;
}
