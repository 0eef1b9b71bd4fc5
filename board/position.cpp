// Position: the board record with its hashing keys and per-piece tables,
// search-context set-up, making and unmaking moves, attacks, legality and
// static exchange evaluation.
#include "board/position.h"

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/piecesquare.h"

// Derives a full position record from a bare board, keeps it current while moves are made and
// unmade, and answers questions about attacks, legality, pins, exchanges and passed pawns.
// initPositionModule fills the shared tables first; initializePosition then builds bitboards,
// counts, keys and scores from the piece array. Making a move updates these step by step and
// leaves in the ply record what unmakeMove needs, so moves are taken back in reverse order.
// Legality is tested after the move, by looking for attackers of the mover's king. The exchange
// code plays captures on the caller's position and restores it at the end.
uint8_t castlingRightsMask[64];
// Indexed by the square the king castles to: the home square of the rook that goes with it, or
// NO_SQUARE where no castling ends.
int32_t castlingRookSquare[64];
// Exchange values by piece code, the same for both colours. Codes that name no man hold 0, so a
// move to an empty square wins nothing.
int32_t pieceValue[16];
int32_t materialCountShift[16];
// What one man of a code adds to the material signature: a 1 in the lowest bit of that code's
// four-bit field, and 0 for kings and pawns. In the starting position each side's half reads
// 0x2221: two bishops, two knights, two rooks and one queen.
int32_t materialCountUnit[16];
int32_t phaseWeightOfPiece[16];
// phaseFromWeight for the weights 0 to PHASE_WEIGHT_LIMIT, so that making and unmaking captures
// and promotions needs no division.
int32_t phaseOfWeight[PHASE_WEIGHT_LIMIT + 1];
int32_t materialIndexTable[MATERIAL_INDEX_TABLE_SIZE];
// resetSearchContext points each context it prepares at this one table, so those contexts share
// its entries.
HashTable defaultHashTable;

namespace {

// Taking a king scores exactly this in an exchange, and its negative is the lowest result
// getStaticExchangeValue lets a reply bring about.
constexpr int32_t KING_VALUE = 30000;
// The exchange value of a pawn stays at 112 whatever the tunable pawn values are, while queen,
// rook, bishop and knight follow theirs.
constexpr int32_t PAWN_VALUE = 112;
// The weight of all men in the starting position: a queen counts 4, each rook 2, each knight and
// bishop 1, which makes 12 for each side.
constexpr int32_t FULL_PHASE_WEIGHT = 24;

// The keys lie in rows of 64, one row per piece code. Row 0 belongs to no man, so it serves other
// uses: its entries 0 to 15 stand for the castling rights, and its entries for the third and sixth
// ranks, 16 to 23 and 40 to 47, for en-passant squares. The ranges do not overlap, so no two
// features share a key.
inline uint64_t pieceKey(int32_t pieceCode, int32_t square) {
    return zobristKeys[pieceCode * 64 + square];
}

// Packed scores are added and subtracted in unsigned arithmetic, so that the
// halves wrap as two's complement without signed overflow.
inline int32_t packedDifference(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a - (uint32_t)b);
}

// The table ends at weight 88, which more than full material reaches only
// after many promotions; every weight from 24 up has phase 0.
inline int32_t lookUpPhase(int32_t weight) {
    return phaseOfWeight[weight < PHASE_WEIGHT_LIMIT ? weight : PHASE_WEIGHT_LIMIT];
}

inline int32_t minimum(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t maximum(int32_t a, int32_t b) { return a > b ? a : b; }

// A pawn move onto the en-passant square captures en passant only when that
// square is empty: a man standing there is taken by an ordinary capture.
inline bool isEnPassantCapture(int32_t mover, int32_t victim, int32_t to, int32_t enPassantSquare) {
    return pieceType(mover) == PAWN && to == enPassantSquare && victim == NO_PIECE;
}

// The square of the pawn taken en passant: the capturer's rank, the
// destination's file.
inline int32_t enPassantVictimSquare(int32_t from, int32_t to) {
    // A white pawn on e5 that takes on d6 gives file d and the fifth rank, so the pawn removed is
    // the one on d5.
    return makeSquare(fileOf(to), rankOf(from));
}

} // namespace

// Runs from 0 with full material to 256 when only kings and pawns are left. Adding 12, half the
// divisor, rounds to the nearest value: weight 23 gives (256 + 12) / 24 = 11, weight 12 gives 128
// and weight 0 gives 256. Weights above 24, which promotions can produce, are held at 0 instead of
// going negative.
int32_t phaseFromWeight(int32_t weight) {
    int32_t missing = FULL_PHASE_WEIGHT - weight;
    return ((missing > 0 ? missing : 0) * 256 + 12) / FULL_PHASE_WEIGHT;
}

// ---------------------------------------------------------------- tables

int32_t initPositionModule() {
    // The default keeps all four rights and names no rook, so a move between ordinary squares
    // leaves the castling rights alone. The squares that matter are set afterwards.
    for (int32_t square = 0; square < 64; square++) {
        castlingRightsMask[square] = 15;
        castlingRookSquare[square] = NO_SQUARE;
    }
    // Each mask clears the rights that end when a man leaves the square or arrives on it. Bit 1 is
    // White's short castling, 2 White's long, 4 Black's short and 8 Black's long. So e1 keeps 12,
    // which is Black's two rights, and h1 keeps 14, which is everything but White's short
    // castling.
    castlingRightsMask[A1] = 13;
    castlingRightsMask[E1] = 12;
    castlingRightsMask[H1] = 14;
    castlingRightsMask[A8] = 7;
    castlingRightsMask[E8] = 3;
    castlingRightsMask[H8] = 11;
    castlingRookSquare[C1] = A1;
    castlingRookSquare[G1] = H1;
    castlingRookSquare[C8] = A8;
    castlingRookSquare[G8] = H8;

    for (int32_t code = 0; code < 16; code++) {
        pieceValue[code] = 0;
        // A shift of 32 marks a man that the signature does not count, and it stays in place for
        // kings and pawns. The loop that builds materialCountUnit tests for it before shifting,
        // because shifting a 32-bit value by 32 is undefined.
        materialCountShift[code] = code < KING ? 0 : 32;
        phaseWeightOfPiece[code] = 0;
    }
    for (int32_t color = WHITE; color <= BLACK; color++) {
        pieceValue[KING + color] = KING_VALUE;
        // Exchanges use the larger of the opening and endgame values. With the defaults a queen is
        // worth 1108, a rook 560, and a bishop and a knight 352 each. The tunable values are read
        // here once, so they must be set before this runs.
        pieceValue[QUEEN + color] = maximum(valueQueenOpening, valueQueenEndgame);
        pieceValue[ROOK + color] = maximum(valueRookOpening, valueRookEndgame);
        pieceValue[BISHOP + color] = maximum(valueBishopOpening, valueBishopEndgame);
        pieceValue[KNIGHT + color] = maximum(valueKnightOpening, valueKnightEndgame);
        pieceValue[PAWN + color] = PAWN_VALUE;
        // White's fields start at bits 0, 4, 8 and 12 for queens, rooks, knights and bishops, and
        // Black's lie 16 bits higher. A field of four bits holds at most 15 men before it carries
        // into its neighbour.
        materialCountShift[QUEEN + color] = 0 + 16 * color;
        materialCountShift[ROOK + color] = 4 + 16 * color;
        materialCountShift[KNIGHT + color] = 8 + 16 * color;
        materialCountShift[BISHOP + color] = 12 + 16 * color;
        phaseWeightOfPiece[ROOK + color] = 2;
        phaseWeightOfPiece[KNIGHT + color] = 1;
        phaseWeightOfPiece[BISHOP + color] = 1;
        phaseWeightOfPiece[QUEEN + color] = 4;
    }
    for (int32_t code = 0; code < 16; code++) {
        materialCountUnit[code] =
            code >= KING && materialCountShift[code] < 32 ? (int32_t)(1u << materialCountShift[code]) : 0;
    }
    for (int32_t weight = 0; weight <= PHASE_WEIGHT_LIMIT; weight++) {
        phaseOfWeight[weight] = phaseFromWeight(weight);
    }
    initPieceSquareTables();
    initMaterialIndexTable();
    return 0;
}

// Maps an index made of four counts, one in each four-bit field, to a smaller one in which high
// counts share an entry: queens count as none or some, the other three as 0, 1, 2 or at least 3.
void initMaterialIndexTable() {
    for (int32_t i = 0; i < MATERIAL_INDEX_TABLE_SIZE; i++) {
        // Combinations of counts that the loops below do not reach keep the index 0.
        materialIndexTable[i] = 0;
    }
    // The limits are what one side can own when all its pawns promote to the same type: 1 + 8
    // queens, or 2 + 8 rooks or knights.
    for (int32_t queens = 0; queens <= 9; queens++) {
        for (int32_t rooks = 0; rooks <= 10; rooks++) {
            for (int32_t knights = 0; knights <= 10; knights++) {
                for (int32_t pawns = 0; pawns <= 8; pawns++) {
                    // One queen, two rooks, two knights and eight pawns stand at 1 + 32 + 512 +
                    // 32768 = 33313 and map to 1 + 4 + 64 + 384 = 453. The highest entry written
                    // is 9 + 160 + 2560 + 32768 = 35497, so the table size has to be larger than
                    // that. Bits 3 and 4 of a result stay zero.
                    materialIndexTable[queens + 16 * rooks + 256 * knights + 4096 * pawns] =
                        minimum(queens, 1) + 2 * minimum(rooks, 3) + 32 * minimum(knights, 3) +
                        128 * minimum(pawns, 3);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- position record

void clearPosition(Position* position) {
    // Resets just the fields that describe a position from outside. The bitboards, counts, keys
    // and king squares keep their old contents until initializePosition derives them from the new
    // board.
    for (int32_t square = 0; square < 64; square++) {
        position->piece[square] = NO_PIECE;
    }
    position->activeColor = WHITE;
    position->castlingRights = 0;
    position->enPassantSquare = NO_SQUARE;
    position->moveNumber = 1;
    position->halfMoveClock = 0;
}

namespace {

bool holds(const Position* position, int32_t square, int32_t pieceCode) {
    return position->piece[square] == pieceCode;
}

// A castling right stays only with the king and that rook on their home
// squares.
uint8_t getCastlingRightsOnBoard(const Position* position) {
    // Bits are only taken away here. A right the record does not claim stays absent even when king
    // and rook stand at home, since they may have moved and come back.
    uint8_t rights = position->castlingRights;
    if (!holds(position, E1, WHITE_KING) || !holds(position, H1, WHITE_ROOK)) rights &= ~CASTLE_WHITE_SHORT;
    if (!holds(position, E1, WHITE_KING) || !holds(position, A1, WHITE_ROOK)) rights &= ~CASTLE_WHITE_LONG;
    if (!holds(position, E8, BLACK_KING) || !holds(position, H8, BLACK_ROOK)) rights &= ~CASTLE_BLACK_SHORT;
    if (!holds(position, E8, BLACK_KING) || !holds(position, A8, BLACK_ROOK)) rights &= ~CASTLE_BLACK_LONG;
    return rights;
}

// An en-passant square stays only on the rank the side to move can capture
// on, when it and the square the pawn came from are empty and the pawn that
// passed stands in front of it.
int32_t getEnPassantSquareOnBoard(const Position* position) {
    int32_t square = position->enPassantSquare;
    int32_t step;
    int32_t passedPawn;
    // With White to move, e6 stays only if e6 and e7 are empty and a black pawn stands on e5;
    // Black's case is the mirror image with a step of -8. Whether a pawn is able to capture there
    // is not asked. makeMoveOfColor does not ask either when it sets the square after a double
    // step, so a position set up with its en-passant square gets the same key as one reached by
    // play.
    if (position->activeColor == WHITE && square >= A6 && square <= H6) {
        step = 8;
        passedPawn = BLACK_PAWN;
    } else if (position->activeColor == BLACK && square >= A3 && square <= H3) {
        step = -8;
        passedPawn = WHITE_PAWN;
    } else {
        return NO_SQUARE;
    }
    if (!holds(position, square, NO_PIECE) || !holds(position, square + step, NO_PIECE) ||
        !holds(position, square - step, passedPawn)) {
        return NO_SQUARE;
    }
    return square;
}

} // namespace

// Needs the piece array, the side to move, the castling rights and the en-passant square; the
// bitboards, counts, keys and scores follow from them. The sums and sets are cleared first, so it
// can run again on a record already in use. For a colour without a king, kingSquare keeps its
// former content, so attack tests on that king mean nothing until the king count has been checked.
void initializePosition(Position* position) {
    position->allPieces = 0;
    position->piecesOfColor[WHITE] = position->piecesOfColor[BLACK] = 0;
    for (int32_t code = 0; code < 16; code++) {
        position->piecesOfCode[code] = 0;
    }
    position->pieceSquareBalance = 0;
    position->materialSignature = 0;
    position->phaseWeight = 0;
    // Rights and en-passant square are corrected before the key is built from them. Otherwise two
    // equal positions could differ in their keys through a right that the board does not support.
    position->castlingRights = getCastlingRightsOnBoard(position);
    position->enPassantSquare = getEnPassantSquareOnBoard(position);

    uint64_t key = 0;
    uint64_t pawnKey = 0;
    for (int32_t square = 0; square < 64; square++) {
        int32_t code = position->piece[square];
        if (code == NO_PIECE) continue;
        int32_t color = pieceColor(code);
        position->allPieces |= squareBit[square];
        position->piecesOfColor[color] |= squareBit[square];
        position->piecesOfCode[code] |= squareBit[square];
        if (pieceType(code) == KING) position->kingSquare[color] = square;
        addPieceSquareDelta(pieceSquareValue[code][square], position, color);
        position->materialSignature += (uint32_t)materialCountUnit[code];
        position->phaseWeight += phaseWeightOfPiece[code];
        key ^= pieceKey(code, square);
        // The pawn key covers nothing but pawns: no side to move, castling or en passant.
        // Positions with the same pawn structure therefore share it, whatever other men are on the
        // board.
        if (pieceType(code) == PAWN) pawnKey ^= pieceKey(code, square);
    }
    for (int32_t color = WHITE; color <= BLACK; color++) {
        position->pieceCount[color] = countBits(position->piecesOfColor[color]);
        position->pawnCount[color] = countBits(position->piecesOfCode[PAWN + color]);
    }
    // Black to move is expressed by the complement of the key instead of a key of its own. The
    // complement of a value combined by exclusive or is the same whichever step comes first, so
    // makeMoveOfColor can flip it once per move and apply its other changes in any order.
    if (position->activeColor == BLACK) key = ~key;
    // The entry for no rights at all is mixed in as well. The update during a move takes the old
    // entry out and puts the new one in, which works only if an entry is present at all times.
    key ^= zobristKeys[position->castlingRights];
    if (position->enPassantSquare != NO_SQUARE) key ^= zobristKeys[position->enPassantSquare];
    position->hashValue = key;
    position->pawnHashValue = pawnKey;
    // Calculated directly instead of looked up, so a weight beyond the end of the table needs no
    // special care.
    position->phase = phaseFromWeight(position->phaseWeight);
}

int32_t validatePosition(const Position* position) {
    // The first rule found broken decides the result, and later tests run only while it is still
    // POSITION_VALID. The tests read bitboards and counts, so initializePosition must have run on
    // the position before.
    int32_t result = POSITION_VALID;
    for (int32_t color = WHITE; color <= BLACK && result == POSITION_VALID; color++) {
        // The king count has to come first: the check test at the end reads kingSquare, which is
        // reliable only when each side has exactly one king.
        if (countBits(position->piecesOfCode[KING + color]) != 1) {
            result = POSITION_KING_COUNT;
        } else if (position->pieceCount[color] > 16) {
            result = POSITION_TOO_MANY_MEN;
        } else if (position->pawnCount[color] > 8) {
            result = POSITION_TOO_MANY_PAWNS;
        }
    }
    for (int32_t code = KING; code < 16 && result == POSITION_VALID; code++) {
        // Fifteen is the most that a four-bit field of the material signature can hold. A
        // sixteenth man of the same code would spill into the field of another type.
        if (countBits(position->piecesOfCode[code]) > 15) result = POSITION_TOO_MANY_OF_CODE;
    }
    Bitboard pawns = position->piecesOfCode[WHITE_PAWN] | position->piecesOfCode[BLACK_PAWN];
    // Pawns start on their second rank and become another piece on reaching the last one, so
    // neither outer rank can hold a pawn.
    if (result == POSITION_VALID && (pawns & (rankMask[0] | rankMask[7]))) {
        result = POSITION_PAWN_ON_BACK_RANK;
    }
    // If the side to move could take the king, the previous move would have been illegal. The side
    // to move may itself be in check, which is an ordinary position.
    if (result == POSITION_VALID && !isPositionLegal(position)) {
        result = POSITION_OPPONENT_IN_CHECK;
    }
    return result;
}

// ---------------------------------------------------------------- search context set-up

void setContextPosition(SearchContext* context, const Position* position) {
    // Copies the derived fields as they are, so the source must already be initialised. Killer
    // moves, key history, node count and hash table are left alone; moves can be made and unmade
    // without them, which is all that isLegalMove asks for.
    context->ply = 0;
    context->position = *position;
    context->startPosition = context->position;
}

// Derives the fields of the position already in the context and clears the node count, the draw
// values and the killer moves. The ply, the start position and the key history are not touched, so
// a caller that changes the position has to set these itself, as setupPositionFromFen does.
void resetSearchContext(SearchContext* context) {
    context->nodeCount = 0;
    initializePosition(&context->position);
    context->hashTable = &defaultHashTable;
    context->drawValue[WHITE] = context->drawValue[BLACK] = 0;
    for (int32_t ply = 0; ply < 64; ply++) {
        for (int32_t slot = 0; slot < 4; slot++) {
            context->plies[ply].killerMoves[slot] = NO_MOVE;
        }
    }
}

// The context is prepared whatever readFen returns, and that result is passed on unchanged. The
// caller has to look at it before relying on the position.
int32_t setupPositionFromFen(SearchContext* context, const char* fen) {
    context->ply = 0;
    int32_t result = readFen(fen, &context->position);
    resetSearchContext(context);
    // Copied only after resetSearchContext, so that the start position also carries the corrected
    // rights, the keys and the counts.
    context->startPosition = context->position;
    // No game led to the position: no earlier key may count as a repetition.
    for (int32_t i = 0; i < KEY_HISTORY_GAME; i++) {
        context->keyHistory[i] = 0;
    }
    return result;
}

// ---------------------------------------------------------------- making and unmaking moves

void addPieceSquareDelta(int32_t delta, Position* position, int32_t color) {
    // The balance is White's sum minus Black's, whoever is to move. When a man is captured, its
    // value is passed with the capturer's colour, because a loss for one side equals a gain for
    // the other: White taking a black rook adds the rook's entry.
    uint32_t balance = (uint32_t)position->pieceSquareBalance;
    balance = color == WHITE ? balance + (uint32_t)delta : balance - (uint32_t)delta;
    position->pieceSquareBalance = (int32_t)balance;
}

// Saves what unmakeMove copies back instead of working it out. It must run before the move, while
// activeColor still names the mover, because only the mover's king square is kept. Apart from the
// balance, making a move overwrites none of these fields, so one call is enough for several moves
// tried in turn from the same position, as long as each is unmade before the next.
void savePlyState(SearchContext* context) {
    const Position* position = &context->position;
    PlyRecord* record = &context->plies[context->ply];
    record->savedPawnHashValue = position->pawnHashValue;
    record->savedEnPassantSquare = position->enPassantSquare;
    record->savedKingSquare = position->kingSquare[position->activeColor];
    record->savedCastlingRights = position->castlingRights;
    record->savedHalfMoveClock = position->halfMoveClock;
    record->savedOccupancy[0] = position->allPieces;
    record->savedOccupancy[1] = position->piecesOfColor[WHITE];
    record->savedOccupancy[2] = position->piecesOfColor[BLACK];
    // makeMoveOfColor replaces this zero with the balance from before its move.
    record->savedPieceSquareBalance = 0;
}

namespace {

// Makes a move of the given colour, after savePlyState. The restore squares
// of the ply record say what kind of move was made: both are NO_SQUARE for
// a plain move or capture; restoreSquare[0] is the from-square for a
// promotion, the victim's square for an en-passant capture and the rook's
// origin for castling, where restoreSquare[1] is the rook's destination.
template <int32_t side>
int32_t makeMoveOfColor(SearchContext* context, Move move) {
    // The side is a template parameter, so the colour offsets below are constants and each colour
    // gets its own copy of the function.
    constexpr int32_t opponent = 1 - side;
    Position* position = &context->position;
    PlyRecord* record = &context->plies[context->ply];
    int32_t* piece = position->piece;

    record->savedHashValue = position->hashValue;
    // The key of the position being left goes to index KEY_HISTORY_GAME + ply. The indices below
    // KEY_HISTORY_GAME hold the positions of the game before the search, so game and search share
    // one array and can be compared for repetitions.
    context->keyHistory[context->ply + KEY_HISTORY_GAME] = position->hashValue;
    record->move = move;
    record->savedPieceSquareBalance = position->pieceSquareBalance;
    // The record pointer was taken before this step. unmakeMove lowers the ply first and so
    // arrives at the same record.
    context->ply++;

    // The complement hands the move to the other side within the key. The old en-passant square
    // leaves the key too, and a local copy of it stays, because the field is cleared here while
    // the capture test further down still needs the old value.
    uint64_t key = ~position->hashValue;
    int32_t enPassantSquare = position->enPassantSquare;
    if (enPassantSquare != NO_SQUARE) key ^= zobristKeys[enPassantSquare];
    position->enPassantSquare = NO_SQUARE;
    position->activeColor = opponent;

    int32_t from = getFromSquare(move);
    int32_t to = getToSquare(move);
    // Equal squares stand for a null move. Only the ply, the side to move, the en-passant square
    // and the key change; board, rights and clock stay as they were. The captured piece and the
    // restore squares of the record are not written, so unmakeMove must leave early in the same
    // case.
    if (from == to) {
        position->hashValue = key;
        return 0;
    }

    int32_t mover = piece[from];
    // Read before the board changes. For an en-passant capture this is NO_PIECE, since the pawn
    // taken stands on another square, and the block for ordinary captures is then skipped.
    int32_t victim = piece[to];
    Bitboard occupancyBefore = position->allPieces;
    record->capturedPiece = victim;
    record->restoreSquare[0] = record->restoreSquare[1] = NO_SQUARE;

    // The man moves.
    position->piecesOfColor[side] ^= squareBit[from] | squareBit[to];
    key ^= pieceKey(mover, from) ^ pieceKey(mover, to);
    uint8_t rights = position->castlingRights;
    // Both squares count, because a right ends when king or rook moves and also when the rook is
    // captured at home. A white rook going from h1 to h8 turns 15 into 15 & 14 & 11 = 10, which
    // leaves the long castling of each side.
    uint8_t newRights = rights & castlingRightsMask[from] & castlingRightsMask[to];
    if (newRights != rights) {
        key ^= zobristKeys[rights] ^ zobristKeys[newRights];
        position->castlingRights = newRights;
    }
    // The move is first counted as a quiet one; a capture or a pawn move sets the clock back to 0
    // below.
    position->halfMoveClock++;
    piece[to] = mover;
    piece[from] = NO_PIECE;
    addPieceSquareDelta(packedDifference(pieceSquareValue[mover][to], pieceSquareValue[mover][from]),
                        position, side);

    // Covers ordinary captures, including those that promote. The victim leaves the opponent's
    // sets here, since the step above only changed the mover's colour. Pawns are counted in
    // pawnCount and the pawn key, the other men in the material signature, so one of the two
    // branches applies.
    if (victim != NO_PIECE) {
        position->halfMoveClock = 0;
        position->piecesOfColor[opponent] &= clearMask[to];
        position->piecesOfCode[victim] &= clearMask[to];
        position->pieceCount[opponent]--;
        if (pieceType(victim) == PAWN) {
            position->pawnCount[opponent]--;
            position->pawnHashValue ^= pieceKey(victim, to);
        } else {
            position->materialSignature -= (uint32_t)materialCountUnit[victim];
        }
        key ^= pieceKey(victim, to);
        addPieceSquareDelta(pieceSquareValue[victim][to], position, side);
        position->phaseWeight -= phaseWeightOfPiece[victim];
        position->phase = lookUpPhase(position->phaseWeight);
    }

    int32_t result = 0;
    if (pieceType(mover) == PAWN) {
        position->halfMoveClock = 0;
        position->pawnHashValue ^= pieceKey(mover, from) ^ pieceKey(mover, to);
        int32_t promotion = getPromotionPiece(move);
        // Among pawn moves only the double step has a distance of 2. From e2 (12) to e4 (28) the
        // mean is 20, which is e3. The square is set even when no enemy pawn is placed to capture
        // there.
        if (distance[from][to] == 2) {
            position->enPassantSquare = (from + to) / 2;
            key ^= zobristKeys[position->enPassantSquare];
        } else if (isEnPassantCapture(mover, victim, to, enPassantSquare)) {
            // The pawn taken has to be removed from its own square, as nothing stood on the
            // to-square. Phase and material signature need no change because pawns count in
            // neither. The record keeps square and pawn so that unmakeMove can put it back.
            int32_t square = enPassantVictimSquare(from, to);
            int32_t pawn = piece[square];
            record->restoreSquare[0] = square;
            record->restorePiece[0] = pawn;
            piece[square] = NO_PIECE;
            position->piecesOfColor[opponent] &= clearMask[square];
            position->piecesOfCode[pawn] &= clearMask[square];
            key ^= pieceKey(pawn, square);
            position->pawnHashValue ^= pieceKey(pawn, square);
            addPieceSquareDelta(pieceSquareValue[pawn][square], position, side);
            position->pieceCount[opponent]--;
            position->pawnCount[opponent]--;
        } else if (promotion != 0) {
            // Piece types are even codes and the colour is the lowest bit, so combining the two
            // gives the code of the new man.
            int32_t promoted = promotion | side;
            record->restoreSquare[0] = from;
            record->restorePiece[0] = mover;
            piece[to] = promoted;
            // The pawn's set gains the to-square here and loses it again
            // with the from-square below.
            position->piecesOfCode[mover] ^= squareBit[to];
            position->piecesOfCode[promoted] |= squareBit[to];
            position->pawnCount[side]--;
            position->materialSignature += (uint32_t)materialCountUnit[promoted];
            // The general step has already placed the pawn on the to-square in both keys and in
            // the balance, so it is taken out again before the new man counts. In total the key
            // loses the pawn on the from-square and gains the new man on the to-square, and the
            // pawn key only loses the pawn.
            key ^= pieceKey(promoted, to) ^ pieceKey(mover, to);
            position->pawnHashValue ^= pieceKey(mover, to);
            addPieceSquareDelta(packedDifference(pieceSquareValue[promoted][to], pieceSquareValue[mover][to]),
                                position, side);
            position->phaseWeight += phaseWeightOfPiece[promoted];
            position->phase = lookUpPhase(position->phaseWeight);
        }
    } else if (pieceType(mover) == KING) {
        position->kingSquare[side] = to;
        // A king covers two files only when it castles. Going from e1 (4) to g1 (6), the table
        // names h1 as the rook's origin, and the rook lands on (4 + 6) / 2 = 5, which is f1.
        if (fileDistance[from][to] == 2) {
            int32_t rookFrom = castlingRookSquare[to];
            int32_t rookTo = (from + to) / 2;
            int32_t rook = piece[rookFrom];
            record->restoreSquare[0] = rookFrom;
            record->restorePiece[0] = rook;
            record->restoreSquare[1] = rookTo;
            record->restorePiece[1] = piece[rookTo];
            piece[rookTo] = rook;
            piece[rookFrom] = NO_PIECE;
            Bitboard rookSquares = squareBit[rookFrom] | squareBit[rookTo];
            position->piecesOfColor[side] ^= rookSquares;
            position->piecesOfCode[rook] ^= rookSquares;
            key ^= pieceKey(rook, rookFrom) ^ pieceKey(rook, rookTo);
            addPieceSquareDelta(packedDifference(pieceSquareValue[rook][rookTo], pieceSquareValue[rook][rookFrom]),
                                position, side);
            position->halfMoveClock = 0;
            // Castling out of check or across an attacked square is forbidden, so the king's
            // origin and the square it crosses, now the rook's, are tested against the occupancy
            // from before the move. The destination is left to isPositionLegal. The move is
            // completed even if an attacker is found, so the caller still has to unmake it.
            Bitboard attackers = getAttackers(position, from, opponent, occupancyBefore) |
                                 getAttackers(position, rookTo, opponent, occupancyBefore);
            result = attackers != 0;
        }
    }

    position->piecesOfCode[mover] ^= squareBit[from] | squareBit[to];
    // Rebuilt from the two colour sets, which takes care of captures, en passant and the castling
    // rook at once. Up to this line allPieces still shows the board before the move.
    position->allPieces = position->piecesOfColor[WHITE] | position->piecesOfColor[BLACK];
    position->hashValue = key;
    return result;
}

} // namespace

// Expects White to move and savePlyState to have run at this ply; neither is checked. A non-zero
// result reports only castling out of or through an attacked square. A move that leaves the king
// attacked in any other way returns 0 and is found by isPositionLegal afterwards.
int32_t makeWhiteMove(SearchContext* context, Move move) {
    return makeMoveOfColor<WHITE>(context, move);
}

int32_t makeBlackMove(SearchContext* context, Move move) {
    return makeMoveOfColor<BLACK>(context, move);
}

int32_t makeMoveForActiveColor(SearchContext* context, Move move) {
    return context->position.activeColor == BLACK ? makeBlackMove(context, move)
                                                  : makeWhiteMove(context, move);
}

// The state has to be saved first, because the move itself changes the rights, the clock and the
// king square that the record must keep. The return value is that of the colour's own function.
int32_t makeMove(SearchContext* context, Move move) {
    savePlyState(context);
    return makeMoveForActiveColor(context, move);
}

// Takes back the latest move, null moves included. The ply is lowered without a test, so at least
// one move must have been made. Keys, occupancy, balance, clock and rights are copied from the
// record, while the sets by code, the counts, the signature and the phase are reversed step by
// step.
void unmakeMove(SearchContext* context) {
    Position* position = &context->position;
    int32_t* piece = position->piece;
    context->ply--;
    const PlyRecord* record = &context->plies[context->ply];
    // activeColor names the side that was to reply, so the side whose move is taken back is the
    // other one.
    int32_t side = 1 - position->activeColor;
    int32_t opponent = position->activeColor;
    position->activeColor = side;
    position->enPassantSquare = record->savedEnPassantSquare;
    position->hashValue = record->savedHashValue;
    int32_t from = getFromSquare(record->move);
    int32_t to = getToSquare(record->move);
    // A null move changed nothing beyond the fields restored so far. Its record has no captured
    // piece or restore squares of its own, and older contents must not be applied to the board.
    if (from == to) return;

    position->pawnHashValue = record->savedPawnHashValue;
    position->kingSquare[side] = record->savedKingSquare;
    // Read before the to-square is overwritten. After a promotion this is the new man, not the
    // pawn that moved. Writing capturedPiece back then either returns the victim or, when it is
    // NO_PIECE, empties the square.
    int32_t moved = piece[to];
    piece[to] = record->capturedPiece;
    // Neither a rook's origin in castling nor the square of a pawn taken en passant can equal the
    // from-square, so equality here means a promotion and nothing else.
    if (record->restoreSquare[0] == from) {
        // A promotion: the new man leaves, the pawn comes back.
        int32_t pawn = record->restorePiece[0];
        position->piecesOfCode[moved] &= clearMask[to];
        position->piecesOfCode[pawn] |= squareBit[from];
        position->pawnCount[side]++;
        position->materialSignature -= (uint32_t)materialCountUnit[moved];
        position->phaseWeight -= phaseWeightOfPiece[moved];
        position->phase = lookUpPhase(position->phaseWeight);
        piece[from] = pawn;
    } else {
        position->piecesOfCode[moved] ^= squareBit[from] | squareBit[to];
        piece[from] = moved;
    }
    position->halfMoveClock = record->savedHalfMoveClock;
    position->castlingRights = record->savedCastlingRights;
    // The occupancy sets return as a whole. The steps after this one therefore only have to mend
    // the piece array, the sets by code and the counts.
    position->allPieces = record->savedOccupancy[0];
    position->piecesOfColor[WHITE] = record->savedOccupancy[1];
    position->piecesOfColor[BLACK] = record->savedOccupancy[2];
    position->pieceSquareBalance = record->savedPieceSquareBalance;

    int32_t victim = record->capturedPiece;
    // Tested before the restore squares because a capturing promotion has both: its pawn came back
    // above, and its victim returns here. Castling and en passant do not reach this branch, as
    // their to-square was empty.
    if (victim != NO_PIECE) {
        position->piecesOfCode[victim] |= squareBit[to];
        position->pieceCount[opponent]++;
        if (pieceType(victim) == PAWN) {
            position->pawnCount[opponent]++;
        } else {
            position->materialSignature += (uint32_t)materialCountUnit[victim];
        }
        position->phaseWeight += phaseWeightOfPiece[victim];
        position->phase = lookUpPhase(position->phaseWeight);
    } else if (record->restoreSquare[1] != NO_SQUARE) {
        // Castling: the rook goes back.
        int32_t rook = record->restorePiece[0];
        piece[record->restoreSquare[0]] = rook;
        piece[record->restoreSquare[1]] = record->restorePiece[1];
        position->piecesOfCode[rook] ^= squareBit[record->restoreSquare[0]] | squareBit[record->restoreSquare[1]];
    } else if (record->restoreSquare[0] != NO_SQUARE && record->restoreSquare[0] != from) {
        // En passant: the pawn taken goes back.
        int32_t pawn = record->restorePiece[0];
        // The condition excludes the from-square because a promotion without a capture also gets
        // this far in the chain, and it has already been undone above.
        piece[record->restoreSquare[0]] = pawn;
        position->piecesOfCode[pawn] |= squareBit[record->restoreSquare[0]];
        position->pieceCount[opponent]++;
        position->pawnCount[opponent]++;
    }
}

// ---------------------------------------------------------------- attacks and legality

namespace {

// The men that may attack a square, grouped by the way they attack.
struct AttackingMen {
    Bitboard kings;
    Bitboard knights;
    // Queens are in this set and in the next one, since they attack along both kinds of line.
    Bitboard rooksAndQueens;
    Bitboard bishopsAndQueens;
    // Pawns are kept apart by colour because the two colours capture in opposite directions. When
    // only one colour is asked for, the other field is 0, so the same lookup serves one colour or
    // both.
    Bitboard whitePawns;
    Bitboard blackPawns;
};

AttackingMen getMenOfColor(const Position* position, int32_t color) {
    const Bitboard* men = position->piecesOfCode;
    AttackingMen attacking;
    attacking.kings = men[KING + color];
    attacking.knights = men[KNIGHT + color];
    attacking.rooksAndQueens = men[ROOK + color] | men[QUEEN + color];
    attacking.bishopsAndQueens = men[BISHOP + color] | men[QUEEN + color];
    attacking.whitePawns = color == WHITE ? men[WHITE_PAWN] : 0;
    attacking.blackPawns = color == BLACK ? men[BLACK_PAWN] : 0;
    return attacking;
}

AttackingMen getMenOfBothColors(const Position* position) {
    AttackingMen white = getMenOfColor(position, WHITE);
    AttackingMen black = getMenOfColor(position, BLACK);
    return {white.kings | black.kings,
            white.knights | black.knights,
            white.rooksAndQueens | black.rooksAndQueens,
            white.bishopsAndQueens | black.bishopsAndQueens,
            white.whitePawns,
            black.blackPawns};
}

// The men of the groups that attack the square under the occupancy: a pawn
// of a colour stands on the other colour's capture row from the square. A
// slider attack set lies within the empty-board lines of its type, so the
// lookup is needed only when a slider of the groups stands on such a line.
inline Bitboard getAttackersAmong(int32_t square, Bitboard occupancy, const AttackingMen& men) {
    // Looks outwards from the attacked square: a knight attacks it from the squares a knight
    // standing there could reach. For pawns the direction turns round: a black pawn on e5 would
    // capture on d4 and f4, and these are the squares from which white pawns attack e5.
    Bitboard attackers = (emptyBoardAttacks[KING][square] & men.kings) |
                         (emptyBoardAttacks[KNIGHT][square] & men.knights) |
                         (emptyBoardAttacks[BLACK_PAWN][square] & men.whitePawns) |
                         (emptyBoardAttacks[WHITE_PAWN][square] & men.blackPawns);
    if (emptyBoardAttacks[ROOK][square] & men.rooksAndQueens) {
        attackers |= getRookAttacks(square, occupancy) & men.rooksAndQueens;
    }
    if (emptyBoardAttacks[BISHOP][square] & men.bishopsAndQueens) {
        attackers |= getBishopAttacks(square, occupancy) & men.bishopsAndQueens;
    }
    return attackers;
}

} // namespace

// Inlined into the king tests, which every move made in the search runs.
static inline __attribute__((always_inline)) Bitboard
getAttackersOf(const Position* position, int32_t square, int32_t color, Bitboard occupancy) {
    return getAttackersAmong(square, occupancy, getMenOfColor(position, color));
}

// The attacking men come from the position's sets but the blockers from the occupancy passed in,
// so the two may describe different moments. The castling test uses this to ask about the board
// before king and rook moved.
Bitboard getAttackers(const Position* position, int32_t square, int32_t color, Bitboard occupancy) {
    return getAttackersOf(position, square, color, occupancy);
}

// Looks at the king of the side that is not to move, which makes it the test to run after a move:
// 1 means that the mover has not left its own king attacked. Both king squares must be valid.
int32_t isPositionLegal(const Position* position) {
    int32_t side = position->activeColor;
    return getAttackersOf(position, position->kingSquare[1 - side], side, position->allPieces) == 0;
}

// The counterpart for the side to move: 1 when its king is not attacked, asked before it makes its
// move.
int32_t isNotInCheck(const Position* position) {
    int32_t side = position->activeColor;
    return getAttackersOf(position, position->kingSquare[side], 1 - side, position->allPieces) == 0;
}

// Checks a move against the board alone: the man must exist and belong to the side to move, the
// promotion must fit, and the man must reach the square. Whether the king ends up attacked, or
// castles through an attacked square, is not looked at; isLegalMove adds that.
bool isPseudoLegalMove(const Position* position, Move move) {
    int32_t from = getFromSquare(move);
    int32_t to = getToSquare(move);
    int32_t promotion = getPromotionPiece(move);
    int32_t side = position->activeColor;
    int32_t mover = position->piece[from];
    if (mover == NO_PIECE || pieceColor(mover) != side) return false;

    // promotionRank is the rank a pawn stands on before its last step, so it is compared with the
    // from-square. From there a promotion to queen, rook, bishop or knight is required; for other
    // moves and other men a promotion makes the move invalid.
    bool promoting = pieceType(mover) == PAWN && (promotionRank[side] & squareBit[from]);
    if (promoting) {
        if (promotion != QUEEN && promotion != ROOK && promotion != BISHOP && promotion != KNIGHT) return false;
    } else if (promotion != 0) {
        return false;
    }

    Bitboard occupancy = position->allPieces;
    if (pieceType(mover) == PAWN && position->enPassantSquare != NO_SQUARE) {
        // Treating the empty en-passant square as occupied makes it a capture target for a pawn
        // beside the one that passed. No straight advance is blocked by this, because the square
        // such a pawn would have to come from is held by the enemy pawn.
        occupancy |= squareBit[position->enPassantSquare];
    }
    Bitboard targets = getPieceAttacks(from, mover, occupancy) & ~position->piecesOfColor[side];
    if (pieceType(mover) == KING && (position->castlingRights & castlingRightsOfColor[side])) {
        targets |= getCastlingTargets(side, position->castlingRights, position->allPieces);
    }
    return (targets & squareBit[to]) != 0;
}

// Plays the move on a local copy, so the caller's position stays untouched. The pseudo-legality
// test has to come first, because making a move assumes that a man of the side to move stands on
// the from-square. What remains is to reject castling over an attacked square and moves that leave
// the own king attacked.
int32_t isLegalMove(const Position* position, Move move) {
    if (!isPseudoLegalMove(position, move)) return 0;
    SearchContext context;
    setContextPosition(&context, position);
    int32_t crossesAttackedSquare = makeMove(&context, move);
    int32_t legal = !crossesAttackedSquare && isPositionLegal(&context.position);
    unmakeMove(&context);
    return legal;
}

// The colour given is that of the pinning sliders. The men returned belong to the other side and
// shield their own king.
Bitboard getPinnedPieces(const Position* position, int32_t color) {
    int32_t other = 1 - color;
    int32_t king = position->kingSquare[other];
    const Bitboard* men = position->piecesOfCode;
    Bitboard queens = men[QUEEN + color];
    // Collects the sliders that would attack the king on an empty board. What stands between each
    // of them and the king is examined in the loop.
    Bitboard candidates = (emptyBoardAttacks[ROOK][king] & (men[ROOK + color] | queens)) |
                          (emptyBoardAttacks[BISHOP][king] & (men[BISHOP + color] | queens));
    Bitboard pinned = 0;
    for (int32_t square = popHighestSquare(&candidates); square != NO_SQUARE;
         square = popHighestSquare(&candidates)) {
        Bitboard between = squaresBetween[king][square];
        Bitboard blockers = between & position->piecesOfColor[other];
        // A pin needs exactly one man of the king's side in between and none of the slider's. With
        // a white rook on e1, a black knight on e5 and the black king on e8, e5 is returned; a
        // second black man on e7 makes the count 2, and neither is pinned. A slider next to the
        // king has nothing in between and pins nothing.
        if ((between & position->piecesOfColor[color]) == 0 && countBits(blockers) == 1) {
            pinned |= blockers;
        }
    }
    return pinned;
}

// ---------------------------------------------------------------- static exchange

namespace {

// Attackers, least valuable first.
const int32_t exchangeOrder[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};

// The capture onto the square by the colour's least valuable attacker (the
// highest square among several of that type), NO_MOVE when it has none. A
// pawn that reaches the last rank captures as a queen.
Move getLeastValuableCapture(const Position* position, int32_t square, int32_t color,
                             Bitboard attackers) {
    if (attackers == 0) return NO_MOVE;
    for (int32_t type : exchangeOrder) {
        // piecesOfCode is not updated during an exchange and still shows men that have already
        // captured. The attackers mask, from which each used man is removed, keeps them from
        // capturing twice.
        Bitboard men = attackers & position->piecesOfCode[type + color];
        if (men) {
            int32_t from = popHighestSquare(&men);
            bool promotes = type == PAWN && (promotionRank[color] & squareBit[from]);
            return packMove(from, square, promotes ? QUEEN : 0);
        }
    }
    return NO_MOVE;
}

// Once the man on `vacated` has left, the sliders behind it on the line
// from `square` through it attack the square. The sliders found lie on the
// line beyond the vacated square, so without one there the lookup is
// skipped.
void addExchangeXrays(const Position* position, int32_t vacated, int32_t square, Bitboard attackers[2]) {
    const Bitboard* men = position->piecesOfCode;
    // Equal file and rank distances mean a diagonal, on which bishops and queens can be uncovered;
    // in the other cases rooks and queens are looked for.
    bool diagonal = fileDistance[vacated][square] == rankDistance[vacated][square];
    int32_t kind = diagonal ? BISHOP : ROOK;
    Bitboard white = men[kind + WHITE] | men[WHITE_QUEEN];
    Bitboard black = men[kind + BLACK] | men[BLACK_QUEEN];
    if ((squaresBeyond[vacated][square] & (white | black)) == 0) return;
    Bitboard behind = diagonal ? getBishopAttacksBeyond(position, vacated, square)
                               : getRookAttacksBeyond(position, vacated, square);
    // Both colours are extended, because the man that left may have stood in front of a slider of
    // either side. Bits are only added; a man that has captured is removed in playExchangeMove.
    attackers[WHITE] |= behind & white;
    attackers[BLACK] |= behind & black;
}

// Plays the move inside the exchange: its man takes the destination, leaves
// the occupancy and its side's attackers, and uncovers the sliders behind
// it. Returns what it won: the man taken plus what a promotion adds.
int32_t playExchangeMove(Position* position, Move move, Bitboard attackers[2]) {
    int32_t from = getFromSquare(move);
    int32_t to = getToSquare(move);
    int32_t mover = position->piece[from];
    int32_t promotion = getPromotionPiece(move);
    // Read before the mover replaces the man on the square. An empty square is worth 0, so a quiet
    // move begins its exchange with no gain.
    int32_t gain = pieceValue[position->piece[to]];
    position->piece[to] = mover;
    // The man leaves the occupancy but stays in the piece array on its from-square, so in that
    // array only the to-square has to be restored later. The occupancy must change before the
    // sliders behind are searched, or the mover would still block them.
    position->allPieces &= clearMask[from];
    attackers[pieceColor(mover)] &= clearMask[from];
    addExchangeXrays(position, from, to, attackers);
    if (promotion != 0) {
        // A pawn that becomes a queen adds 1108 - 112 = 996 with the default values. The new man
        // is then put on the square, so a recapture wins the queen and not a pawn.
        gain += pieceValue[promotion] - pieceValue[PAWN];
        position->piece[to] = promotion | pieceColor(mover);
    }
    return gain;
}

} // namespace

// Returns what a capture is worth to the side making it when both sides may stop at any later
// point. It calls itself for the best reply with the colours exchanged, and each step uses up one
// attacker, so it ends when a side has none left. Position and attacker sets are left changed;
// getStaticExchangeValue restores the position after the outermost call.
int32_t getCaptureExchangeValue(Position* position, Move capture, Bitboard attackers[2],
                                int32_t lowerBound) {
    int32_t to = getToSquare(capture);
    // A king captures last, but if the other side still attacks the square, this line makes the
    // king's loss cost 30000. The capture by the king then comes out below the bound of 0 and
    // counts as not played.
    if (pieceType(position->piece[to]) == KING) return KING_VALUE;
    int32_t side = pieceColor(position->piece[getFromSquare(capture)]);
    int32_t gain = playExchangeMove(position, capture, attackers);
    Move reply = getLeastValuableCapture(position, to, 1 - side, attackers[1 - side]);
    if (reply == NO_MOVE) return gain;
    // The bound of 0 for replies is the value of not recapturing. Suppose a white rook takes a
    // pawn guarded by a queen, with a second white rook behind it: the queen's recapture would
    // bring 560 - 1108, which is raised to 0, so the first capture keeps its full 112.
    return maximum(lowerBound, gain - getCaptureExchangeValue(position, reply, attackers, 0));
}

// Estimates the material result of a move for the side making it, quiet moves included. With the
// default values a pawn that takes a knight and is retaken by a pawn yields 352 - 112 = 240, while
// a queen that takes a pawn guarded by a pawn, with no further white attacker, yields 112 - 1108 =
// -996.
int32_t getStaticExchangeValue(Position* position, Move move) {
    int32_t from = getFromSquare(move);
    int32_t to = getToSquare(move);
    int32_t mover = position->piece[from];
    int32_t victim = position->piece[to];
    int32_t side = pieceColor(mover);
    // Returns before the position has been changed, so nothing has to be restored on this path.
    if (pieceType(victim) == KING) return pieceValue[victim];

    Bitboard savedOccupancy = position->allPieces;
    int32_t savedEnPassantSquare = position->enPassantSquare;
    // Both colours' attackers from one set of lookups, split by colour.
    Bitboard bothColors = getAttackersAmong(to, position->allPieces, getMenOfBothColors(position));
    // The moving man is in its side's set when it attacks the square; playExchangeMove takes it
    // out, so it cannot recapture after its own move. A pawn that simply advances is not in the
    // set to begin with.
    Bitboard attackers[2] = {bothColors & position->piecesOfColor[WHITE],
                             bothColors & position->piecesOfColor[BLACK]};
    bool enPassant = isEnPassantCapture(mover, victim, to, position->enPassantSquare);

    int32_t gain = playExchangeMove(position, move, attackers);
    if (enPassant) {
        int32_t square = enPassantVictimSquare(from, to);
        // The pawn taken en passant is not on the to-square, so playExchangeMove has neither
        // counted nor removed it. Its departure can open the file behind it, in addition to the
        // line opened by the capturing pawn, so the sliders are searched a second time.
        position->allPieces &= clearMask[square];
        addExchangeXrays(position, square, to, attackers);
        gain += pieceValue[position->piece[square]];
    }

    int32_t result = gain;
    Move reply = getLeastValuableCapture(position, to, 1 - side, attackers[1 - side]);
    if (reply != NO_MOVE) {
        position->enPassantSquare = NO_SQUARE;
        // The move being valued is played in any case, so its bound is -30000 and its result may
        // be negative. Only the replies can be declined at 0.
        result = maximum(-KING_VALUE, gain - getCaptureExchangeValue(position, reply, attackers, 0));
    }

    // These fields are the ones the exchange changes. The man on the from-square and a pawn taken
    // en passant never left the piece array, and the sets by code and colour were only read.
    position->allPieces = savedOccupancy;
    position->enPassantSquare = savedEnPassantSquare;
    position->piece[to] = victim;
    return result;
}

// The pawn does not have to stand on the square, so the question can be asked for a square it
// might reach. Only enemy pawns in the two spans count; an own pawn further ahead does not change
// the answer.
int32_t isPassedPawn(const Position* position, int32_t square, int32_t color) {
    Bitboard ahead = pawnFrontSpan[color][square] | pawnAttackSpan[color][square];
    return (ahead & position->piecesOfCode[PAWN + (1 - color)]) == 0;
}

// Meant for a move not yet made: the man is read from the from-square, but its path is judged from
// the to-square, against the enemy pawns as they stand now. An empty from-square or a man other
// than a pawn gives 0.
int32_t isPawnPassedOnSquare(int32_t from, int32_t to, const Position* position) {
    int32_t mover = position->piece[from];
    if (pieceType(mover) != PAWN) return 0;
    return isPassedPawn(position, to, pieceColor(mover));
}

// ---------------------------------------------------------------- hashing keys

// Generated once with splitmix64 from a fixed seed; all values are distinct
// and non-zero.
const uint64_t zobristKeys[ZOBRIST_KEY_COUNT] = {
    // row 0
    0x67a94fe9e44af765ULL, 0xc79224f0fadc65ebULL, 0x1e2183a0b3a9dab3ULL, 0xea4eb7a7d5a0a5f7ULL,
    0xa8136d72cc449610ULL, 0xa24d770de6362589ULL, 0x0e6d19ee89be92dcULL, 0xd6a0b3398229cfadULL,
    0x7b35ea725c5f34bfULL, 0x4717de9c05c30e1bULL, 0x26c67a9b49f05920ULL, 0xf1cacc52431090bfULL,
    0x43b9d51c971448edULL, 0x3904711b9600502bULL, 0x3650cfe7e14c2fdbULL, 0xcedac46156c86e4fULL,
    0xf84241907e538b00ULL, 0x43c70ca5c14a8341ULL, 0x35270ade02baca97ULL, 0xf4ac73f27a0924f2ULL,
    0xd05314095cd3c6bbULL, 0x7a5edc2625e5c881ULL, 0x38380095175603dcULL, 0xce032252016982ffULL,
    0xeec9dd7996a66f42ULL, 0x85863910b64caa79ULL, 0xd944ccbdb3d8de31ULL, 0x3036a2ebd1acc206ULL,
    0x536dd48523afc9eaULL, 0x19a99237c92f36d5ULL, 0xe0de694b09969bd9ULL, 0x16362ff2b00a3dc4ULL,
    0xa6b83ab4ebc91850ULL, 0xba7f77b0465549d1ULL, 0x7ef4faa38d64de79ULL, 0xec3e098b5a4d37ccULL,
    0x94dc8924bf73902eULL, 0x9f3f0cb68e441f25ULL, 0x6bed66662f79508cULL, 0x73318e77d8bc47dfULL,
    0xfd6e18f1b1701bbcULL, 0xadbcfbf9258686e1ULL, 0x159481b3d76ad8acULL, 0x5e3fac5eadca6dbcULL,
    0x26c546cf8b51ac88ULL, 0xb210b2c8e8fe1ca6ULL, 0x5178848f9b366617ULL, 0x26c091a93b605664ULL,
    0xa780987768451b7fULL, 0x09bed0812e116955ULL, 0xb23ecb32633dcff7ULL, 0x62e2805854608628ULL,
    0x52408a886091b902ULL, 0xb5b90b30737ea5bdULL, 0x9d60daa80d09afa8ULL, 0xe7983684383a5b95ULL,
    0x8c0ed62e131a5372ULL, 0x3d4e5a19699b6b8bULL, 0xa570bad6ef22597bULL, 0xaa72c5796ea12b66ULL,
    0x4f3e5b46c63d3728ULL, 0x5ed042d93a05f42fULL, 0x0497e852b9f3cf44ULL, 0x8855e69d5cb82064ULL,
    // row 1
    0x228d1e0b7327a9f8ULL, 0x756ff05466eb8d59ULL, 0x7c2f4084d07d9c11ULL, 0xc90376a0df8ab9acULL,
    0x847c592b5892f2eeULL, 0x548ef2109b4334b9ULL, 0x3ff314558c270718ULL, 0xc48add302161724cULL,
    0xa15dc1ceba91f886ULL, 0xbed7cdb5f70f4956ULL, 0xc1e5bb87c597ddd8ULL, 0x4721c19c2bfb3c62ULL,
    0x6b5cf6eb487bb6b7ULL, 0x74d6456934022aabULL, 0xd0f4cc406edf66d3ULL, 0x88201c5ef5acd2ffULL,
    0x8ceb5c8fb6703c80ULL, 0xe2ed1702972edfb7ULL, 0xe65d45300df23372ULL, 0x4cf9054d76326dfcULL,
    0x42300b106589fb29ULL, 0xc8eb0b3b47a70ff9ULL, 0x341f71e676908bdcULL, 0xcd6358c134bb94f4ULL,
    0x3a4f252c8de7a69bULL, 0x025ec4d891c9a6e1ULL, 0x7fa1fc82b0dd5ae8ULL, 0x844437811db33030ULL,
    0xda76d80e9ccab3fbULL, 0x2de7723023e978a4ULL, 0xcebce5ba3fef7a5eULL, 0xc34d9a87ff0cbf60ULL,
    0xda0f8674864ccf7aULL, 0x1f0133fd130d3b6dULL, 0x8a5f03bf81688574ULL, 0xffc6db788bc00338ULL,
    0x7c2ea61fa38324f2ULL, 0xeec80e634c0957b4ULL, 0x86757e0e485432d9ULL, 0x6174680345937a76ULL,
    0xf49e12d1438bae31ULL, 0x6f4836147abda498ULL, 0x6bedb90a5221c32fULL, 0x6aee5fa12d2c602eULL,
    0xded976de83962278ULL, 0x29a36651bbd2ab36ULL, 0x7f93f9ea82617935ULL, 0x902d910812c4798aULL,
    0x8132bc624f089da6ULL, 0x1911801a17cb3e9eULL, 0x38392c5a2452bb6bULL, 0xc9a04e1a1582de29ULL,
    0xd2d3b5956f35f488ULL, 0xadfb09ef083620b7ULL, 0x777c0020aa2926f0ULL, 0x0ed8d8e5873129d6ULL,
    0x0584b2ad7816f77eULL, 0xc16c535ab2922f5aULL, 0xf86821e9a6e26312ULL, 0x16f5919171702609ULL,
    0x0cf4aef910c4ddefULL, 0xf9a030247bc0e7ceULL, 0x2ec72e74e77e4dc9ULL, 0xd79dc80ebfa537bdULL,
    // row 2
    0x95d9a3905198388eULL, 0xe280604e2e0ceee3ULL, 0x5fe45faea0c684afULL, 0x625ce7cb1c715c8eULL,
    0xe10702bf1d56e384ULL, 0xc7bb464d0fea9057ULL, 0x160a5a57e813c433ULL, 0x78ebe790aa09a73eULL,
    0xd114261ff518f7faULL, 0x96e4015b2580ed4bULL, 0x450e4476107ad515ULL, 0xc91bc821226a00d5ULL,
    0xa5ebe6227717dd2bULL, 0x73d519c225871dfdULL, 0x768592e5404c0871ULL, 0xa9aabae9e58f60f2ULL,
    0x743350c1c390a569ULL, 0xde531218e90aa8eaULL, 0x462949bd9c8fef7cULL, 0xa3b8efcdb9f5d8c5ULL,
    0x78b378563dded206ULL, 0x0b0bc4a1433f9dd1ULL, 0xd7f784d1e7f7c0a6ULL, 0x34d608a4f6dcdcedULL,
    0x1d97bf5b2d8eccfcULL, 0x5b803d4106f07dbeULL, 0x7f20e372e6ddab7dULL, 0xa1224fb5b803cea6ULL,
    0x0f1b84854d5cecc2ULL, 0x0aa9d212a305b761ULL, 0xaef1e9d9159c0e4cULL, 0x763c966565b6a2faULL,
    0x2546f42c00fae242ULL, 0xa1a1ec661538fef7ULL, 0x22be8de01a3478d6ULL, 0x9dfeca7c9bb2cbf2ULL,
    0xbd050e8d4ba30cceULL, 0x7ec18b4f6e0f2572ULL, 0x4299c1c85858b076ULL, 0xb608cea62a6ef616ULL,
    0xcaebb675fb477d4bULL, 0xe4d3c73104fc847aULL, 0x42c07646b7cd46cfULL, 0x5c1773678b85dc7fULL,
    0x43c3beb0fddf6f05ULL, 0xe36652477976090fULL, 0xdbca1e492d719847ULL, 0x7069611f46e40c60ULL,
    0x532a502b480157a5ULL, 0x6e46ea910cac300eULL, 0x03ad045cd3251186ULL, 0xd217e0151a9979d5ULL,
    0x4a34b4ba468f34caULL, 0x2bf4420a62cfa40fULL, 0x3cf2b3d7ee9f3642ULL, 0x47bd44c2c7092bc6ULL,
    0xde621546308d3a1bULL, 0xa763c39d3fcc65edULL, 0x591b37633dc17421ULL, 0x3128f2c45619b64eULL,
    0xf17e662d032291f4ULL, 0x1e3fd4a294764a19ULL, 0x520d69ba7ed5c628ULL, 0xfea9161671cae7aaULL,
    // row 3
    0x82ef89d5a3899313ULL, 0x31002f9ccd9237b3ULL, 0xf59483115e31c0c2ULL, 0xe56a38cf9a97c49aULL,
    0x490814b80fbe69aeULL, 0xeeb2bd89f7bd2352ULL, 0x8a9087ced2161f72ULL, 0x69af564aa4cab595ULL,
    0xec64bbfe04b6888eULL, 0x5f68ceb63ce711dfULL, 0xd2cf4c281badfb04ULL, 0x49fd8bbc69d4cf59ULL,
    0xb350a9e40b64fbe0ULL, 0xc4a1fb2d73028e7cULL, 0x11fecda4d5fabaebULL, 0x52358885c11c6860ULL,
    0x76703c2cbd54c01aULL, 0xcc37e073b1b2896dULL, 0xe9dea22e0556fc63ULL, 0xc73a339b48e405fcULL,
    0x4146ed73d32f7f4eULL, 0xb374082b3bbc474eULL, 0xed2cecc2eeaaff72ULL, 0x7f3908db394543faULL,
    0xa82e2721dbb8a561ULL, 0x02e595dc69a1acd2ULL, 0xcd98652a7f22e8c9ULL, 0x8b9e86c12ffe92faULL,
    0x8c9e146e18c9beccULL, 0x7dbf2056aafb91d6ULL, 0xa09de67a86bd4aa0ULL, 0x98f0902ac5d72df9ULL,
    0x7bc8f93eb57fc0bcULL, 0xc299bb45b46fef62ULL, 0x13b92e60cb173533ULL, 0xdd75462f9a7b5dd0ULL,
    0x47e32d6fe2fd3aa3ULL, 0x2ff57ec4b598d49aULL, 0xee99742f83e54b83ULL, 0x03c79b95778f6a96ULL,
    0x3e13025014f1480fULL, 0x8354db8fe0ee571eULL, 0x24f91060ae02f98bULL, 0xc13ab630b38c9583ULL,
    0x63f129f285e89b34ULL, 0x116937adefaf3388ULL, 0x300e177e982b5486ULL, 0x67c8ff17bc12bf86ULL,
    0xb1821b45ac84f26bULL, 0xfaceb0acf580053bULL, 0xafa63f1f20036fe9ULL, 0xf0ee03b738fe25adULL,
    0xf0f9e2dce38afcbaULL, 0x2bb7d7bfed618fc5ULL, 0x7fcf4115a3f04efaULL, 0xa85b57141004a01dULL,
    0x999dc6a879ab3a34ULL, 0x3e3307e0e7bc8bbbULL, 0x9b874acebb4fc673ULL, 0x592f2fbba78fb5c3ULL,
    0x33a5e2e228e2c223ULL, 0x3be0d661f61eba91ULL, 0x928592f7b6ed1293ULL, 0x9cdfa6ed00e7b2c5ULL,
    // row 4
    0xca47988d55919955ULL, 0x6bed6a7f09a48876ULL, 0x92b87ff66a7092e5ULL, 0x24985b4ebccefae7ULL,
    0x32bbca107d215729ULL, 0x5e0fd12c8f80a08bULL, 0x78139dba5d93a6b2ULL, 0x41fe0c4b13c48843ULL,
    0xef5a39cfbb0426f9ULL, 0x3584c8015b4eba8cULL, 0xf8808cfe49765210ULL, 0x3528a38a2c32c72aULL,
    0xac70d3cfecc52ec3ULL, 0x7a359f0a0cde3f66ULL, 0x3ad51122f43b7151ULL, 0x4968cbce2531e29fULL,
    0xca4fa95204b0f6c4ULL, 0x662db21568922a49ULL, 0x2fcd8564ad6908d9ULL, 0x3a762e28fa03db44ULL,
    0x384efd7c3899f707ULL, 0xdab9a4d9d8f314e5ULL, 0xa9e4baf15ed8ddeaULL, 0x4ae2508c69ffb67bULL,
    0x4347bca86af4c5f5ULL, 0x339eea93d22c0c45ULL, 0x97cc84ee79d9a585ULL, 0x9c595ce719ca9626ULL,
    0x70ee2d7fc4a024f9ULL, 0xc2fc2ef27b369728ULL, 0xa8e38f8424016a47ULL, 0xf821fde8de9203bbULL,
    0x9f80b3f4d4b2a7ccULL, 0xfc4d1978f0f0d66aULL, 0xb60bbf06dcace952ULL, 0x3dccb5000004b1f1ULL,
    0xf10b1eb04730436bULL, 0xdd9fd048eadf24a7ULL, 0x62ea64b5cc61ae7bULL, 0xf591e9dc57c111fdULL,
    0x2d46043a6f0718bfULL, 0x035331e1c36c2ef1ULL, 0xacc84506aa7cea47ULL, 0x5a321c236104c9edULL,
    0x7cb3b4186ace590bULL, 0xb99da899ef52e6beULL, 0x2e72771d21a99dedULL, 0xa7766d963e9c282bULL,
    0xbbfbdbb838623ff4ULL, 0x86cdfb4c0f28ce69ULL, 0x9432ffc33da44e8eULL, 0x1f4d533cf73c6a5cULL,
    0x8527f3d09cad8f33ULL, 0xc3125f99952132a7ULL, 0x6866ec350369097fULL, 0x22d3b98d43ded6e1ULL,
    0x05cd30b21f099b55ULL, 0x93127cc672900ebeULL, 0x1d27e2a373264c13ULL, 0x7769ed2c1832d1dcULL,
    0xd9bc00abdd5f68fcULL, 0xa46c5092913724d5ULL, 0x5f088773fd8db83aULL, 0x25464e22a90a886bULL,
    // row 5
    0xf86a7c637c22f957ULL, 0x7817b5d61913d3aaULL, 0xb3c1f6859f3824c5ULL, 0xd2ce9f5e95852c0bULL,
    0x29c539c8d7ee1161ULL, 0xf124e3f7b93e6265ULL, 0xdc56c85da4846ee9ULL, 0x3b9ceedfc7f74cb9ULL,
    0xaf9ed82c1eb89ab5ULL, 0x81fe03d217fe9ee3ULL, 0xcfda518353cfe0e3ULL, 0x94c748161735433eULL,
    0xe5e5b87030e81ab1ULL, 0xbcfe3b9f979cd0eaULL, 0x182dfdc56a73c6f8ULL, 0xb3ed15c99332c728ULL,
    0x0191dc1d9f41fc7aULL, 0x01aac2dd28afeaf8ULL, 0xc5af78740fc7fe10ULL, 0xafaef61e3ec1ea32ULL,
    0x0c70f007799fc8b9ULL, 0xf9221b5254046cbcULL, 0x90aafe4ef816f98bULL, 0x7948b209f3853f40ULL,
    0x2e9fe376ab005b09ULL, 0x491588d599908176ULL, 0x961d7923d53a8c0bULL, 0xc97f4b2cd00aff74ULL,
    0xf866c81726bb3de8ULL, 0x9503178876d38775ULL, 0xd243cd1b35da6232ULL, 0x23609d645e906fedULL,
    0x623d637b4f039548ULL, 0xbc8e9a97e95c2220ULL, 0x5928949ded3e3c09ULL, 0x57a75d02e6eccb3bULL,
    0x38412b46d32aab11ULL, 0xff5596a88af322f8ULL, 0xcfbdad8854628507ULL, 0xa453b69b5bf388afULL,
    0x5758b257246dd0b6ULL, 0xb7d8f509434d2c99ULL, 0xa49978919fc06d07ULL, 0xfe27f2ae48b73cb5ULL,
    0xaf6ed60a78d9be28ULL, 0x7a0113a0154b2296ULL, 0xe5d462015134063eULL, 0x970fd8087cd57a37ULL,
    0xecdd971d4229d960ULL, 0x58a70e36fa31c05eULL, 0xba4a5c3c68c6c4cdULL, 0xdb50fc4a1b82e09dULL,
    0x64a37585f2d5e562ULL, 0x96efd1ab1329a631ULL, 0xfd52896c3517ef07ULL, 0x7cf7385df1a400e9ULL,
    0x5b1fc48a43fa1a9aULL, 0xb46e2f1113d47136ULL, 0x1e893965f0971c87ULL, 0xcb7a70e36c2f984eULL,
    0xddca0046973e5099ULL, 0x045a4c1beea4f8c0ULL, 0x0c966b963b18e3a5ULL, 0x395dbc95e53fdfd6ULL,
    // row 6
    0x659583711052bbe7ULL, 0x36aa4bd801bc9fa5ULL, 0xdafd2aa8f3b69a3bULL, 0x5710694c5fddce8dULL,
    0x72f8bcdbe3164911ULL, 0x447aab4319a6c017ULL, 0x00e215ab968ac9aaULL, 0x0501c594fa780486ULL,
    0x1b4b4d161cb714d8ULL, 0xd3752c2f95d0784bULL, 0xdf52b9f4b731c953ULL, 0x2814598e2637c8d5ULL,
    0xd766b9cc63ea180dULL, 0x2f42c9adc995ee7fULL, 0x317a797e5a8b64dfULL, 0xef848f499bfe0102ULL,
    0x98ebb8823eb2a182ULL, 0xae2fc0e997d1b55eULL, 0xf90e92a94f6cedd3ULL, 0xd330900ff5d3a1edULL,
    0xa2aed923176e584dULL, 0x7f7df7c25bade5aeULL, 0xb7b290a129136297ULL, 0x745151ac0f1c2904ULL,
    0x7d3b48c64943bd06ULL, 0x739beda11182c14aULL, 0x40170f2df9f394a0ULL, 0xe771739e7e1d2fa1ULL,
    0xb530240caa324f83ULL, 0x03b3671109f7208cULL, 0x12bd7298938a531fULL, 0x55821f4cf0a8d463ULL,
    0x9e24156d1bf56599ULL, 0xc5a1a44c6d1d3021ULL, 0x19cf9da6605e86f8ULL, 0x98cea4b9332ee569ULL,
    0xf5702f9e1b6f50d7ULL, 0x72d25a7727bbf837ULL, 0x17f005effdffe3aaULL, 0x934e214a3cd9ff3bULL,
    0xf4408610d483325dULL, 0xb8aef0d39094e202ULL, 0xf4b535c2b77274bdULL, 0x43bf01aa90e5021bULL,
    0x935b57cc5cae3d96ULL, 0x469e573442e8de2aULL, 0xd93b507551c5a578ULL, 0xd04f8554d9fbd9a2ULL,
    0xd242ef20f12cd20fULL, 0x2447b78e2b628896ULL, 0xac8cad30efa7b0a6ULL, 0x000c20a6916aff59ULL,
    0x7c423059e6d5626aULL, 0x7ea43bbf867c9378ULL, 0x1df0a37502ece449ULL, 0xc3b6ea7f40bda471ULL,
    0x1e498c63a5afa867ULL, 0x081beee5935578e9ULL, 0x883c2864700d00bcULL, 0xd86c9c59a49df701ULL,
    0x14823fca71c48983ULL, 0x38f249f962e9777cULL, 0x764cfcd176ed5986ULL, 0x0a8fd8f344a238a3ULL,
    // row 7
    0xc37fb2ea5bacd65dULL, 0x070c5a35a209949eULL, 0xd5c7f0ebfea55eb4ULL, 0x019ff964fd7a78e1ULL,
    0x54b203e5f519bca7ULL, 0x11b78513871a638eULL, 0x121d353d05495344ULL, 0x16fc9cde9261720fULL,
    0x2ad9e29a510901bcULL, 0x9840bd603aca1967ULL, 0xf1605cc1ad3da252ULL, 0xb0da0388e8350bb7ULL,
    0x7592af458462bbd9ULL, 0xe03ce76cb2a15456ULL, 0xf83e5789319d62d0ULL, 0x964b9777f9f678e1ULL,
    0x59e6e43cbac56d8dULL, 0x3f47fe32deae6021ULL, 0x133d85555334fce9ULL, 0xe6dcba5e00a7fc1bULL,
    0x2b96afb600189badULL, 0x148d3bd642305febULL, 0xf0eb625d2109ab60ULL, 0x2e0887a5f8b8df83ULL,
    0x1905dd80ab623886ULL, 0xac7adfa82d1e5704ULL, 0xbf3476673bcfb5f9ULL, 0xe01a2eb357933366ULL,
    0x6ebb4fff057c3beeULL, 0xc8819fa2557605e1ULL, 0x0a5a3634633024e1ULL, 0xb3f9c86ae20e09deULL,
    0x8ca357793822a05cULL, 0xb3b94ac4cb3a430dULL, 0x5d27d9caf56ae165ULL, 0x642624804bd7ef7fULL,
    0x3fa231a182ae5f22ULL, 0x0e49481a763414feULL, 0x966eebb50425b964ULL, 0xf8d5494bfbc93409ULL,
    0x7478fc3d523752afULL, 0x2ea402d5e996f05eULL, 0xf34a66ccca424fa9ULL, 0x8ccef1bca0fc8da9ULL,
    0x6ca277d1ee9124b3ULL, 0x44e0d62d5f4878f3ULL, 0x3bb2d34a72e89ab8ULL, 0x52062b62b1579a4bULL,
    0xfd0f90557ae0a914ULL, 0xfbff90a8fd42eed3ULL, 0xc4ce738a140942f1ULL, 0x84b935ba48041b37ULL,
    0x92e6c082a04e9ffbULL, 0x47b280c6c1981781ULL, 0x7260eb7d165ffb22ULL, 0x53a23ba94d206b42ULL,
    0x899608ba74c51221ULL, 0x424bd980a2c6a733ULL, 0x3c496802d65183dfULL, 0xb275b741e20c4279ULL,
    0xcfb222059472200bULL, 0x11e92bb7046d7c5bULL, 0x023703ce7afcf179ULL, 0xd3acab5f587c5199ULL,
    // row 8
    0x83ca27758c3f6d7cULL, 0xea3fd02ea6f9648aULL, 0xa38f4dd9ebabe15eULL, 0x9b220bcb23fc9704ULL,
    0xe5dbc14a22f57120ULL, 0x793a0bd487d8bea4ULL, 0x780f921560d5537bULL, 0x943bc611860e4a42ULL,
    0xc51d7b11f86717a0ULL, 0xfbbca068b7151b8eULL, 0xb56db7bb49d08198ULL, 0x98a88ab193495986ULL,
    0xdbaf5942e8e806aeULL, 0xc6691b7e42949a1dULL, 0xe6df4ff047ca011cULL, 0xd632afe7134f6ae4ULL,
    0x15229b7eec70cc8dULL, 0x2345f2e4678bd898ULL, 0x85b5f18d4cc73abeULL, 0x219a7398ab2d6873ULL,
    0x8df78dd12d027c6bULL, 0xdcf392fbf173383cULL, 0x3767b482d0e1fa3bULL, 0x0ba20ef7278db64dULL,
    0x96af15f738b6216cULL, 0x5ab43bce2ca291a9ULL, 0x2f99d83f2fffac12ULL, 0x1ededd04f5e5a645ULL,
    0x8c42f05423f6cb7cULL, 0x94010de20c973b90ULL, 0x9f1a767ac2b59497ULL, 0x08751cd538f36113ULL,
    0x7047670c590fff96ULL, 0x3e6786189e414f3aULL, 0x5100d995ba1afb27ULL, 0xc4fdce78b489d7a9ULL,
    0x11d1d5091692b6ccULL, 0xbe8926f611b62638ULL, 0x62a592d1dd26e404ULL, 0x4d8ef56b97837320ULL,
    0x63abd1bfb6deb035ULL, 0xbb924e18615dcfd6ULL, 0x8f577851bd4c8f99ULL, 0xd20a853a355d8ba3ULL,
    0xa481243cd5b35af0ULL, 0x1605857c06b24cdfULL, 0xe624d2e581fe3a24ULL, 0xfd7c5d2c06543e18ULL,
    0x1b85dd4e56f5f61fULL, 0xe70c05409dc06f43ULL, 0xbc983a75f53f443bULL, 0x7a3abc410fa2d563ULL,
    0xa8e363f034d9085fULL, 0xf6e756ef74cc70f7ULL, 0xf8c5874605c0d312ULL, 0x67c7d68141081944ULL,
    0xf75862527ecee8a7ULL, 0x4fb0885571db56eeULL, 0x44f33199299e9fe1ULL, 0x59a3d930d965d507ULL,
    0x2fb7f5fb9b15feb8ULL, 0xeeec967cecb41f5bULL, 0xdbb8cf3b1ff868faULL, 0x5e8205bfc3cf90c3ULL,
    // row 9
    0xdea0ecf686025c29ULL, 0xd77e7be744157991ULL, 0x1b8031d27189bf27ULL, 0xcc716779dd7d297fULL,
    0x52c3c66c243e89cbULL, 0x4fe39769af6a86d4ULL, 0x1697515f8eaf4fbaULL, 0x650e19be24f13c8cULL,
    0x1091c6f56dbdd006ULL, 0xfcaa31bfe2662afcULL, 0x57aba425a9655044ULL, 0xc8727d32dc37091aULL,
    0x40c0b2fe2c103033ULL, 0xb93c5b884e22e9f1ULL, 0x16caea27f59bd7a9ULL, 0x22d93cfc8248de28ULL,
    0x0a78402710521c94ULL, 0x7dcb6ba4308f8376ULL, 0xca88b54c3ac3cf5fULL, 0x067a321611b66ab0ULL,
    0x7d653dbecb42fbe3ULL, 0x519b383eee882a7cULL, 0x30b04fae0646e971ULL, 0x3a032c4e48e34845ULL,
    0x867fba8f82fe4a9aULL, 0xc678edb28477b804ULL, 0x048b3e4379c64e6eULL, 0xb031b55c159eca2cULL,
    0x11b5cff9edc420dbULL, 0x25986ffad601c039ULL, 0x5a0215a704bc664fULL, 0x3fcb9b7c3454d353ULL,
    0x12a199a86fdd3790ULL, 0x5ae9ea51762544f9ULL, 0xacac715d16b09509ULL, 0x5745886f1a812980ULL,
    0x16b0258dc5dc64d4ULL, 0x49fddd3077896345ULL, 0x576a8da44844a717ULL, 0x45cb152aef47af16ULL,
    0x6deea48a7a8d28e5ULL, 0x64e35b65c8e02c27ULL, 0x3b7d58e5eb8c428aULL, 0x1a1a571d34dee9f7ULL,
    0x9b04a0e9da6ecb35ULL, 0x26aed299c2f95502ULL, 0xb0391a9d918b1ed1ULL, 0xb363c0d537172515ULL,
    0x5d53ca52b46e53a2ULL, 0xa2bf30bb224725ceULL, 0xd8b6c98bed54c7acULL, 0x110428a0fff26df0ULL,
    0xdf37cf4142be5de2ULL, 0xcce6664ef68f98e2ULL, 0x45899aa60ebe7b48ULL, 0x221a64a47358d9dfULL,
    0xa7f4c026c1301a74ULL, 0x23b3907fa9cf4f3cULL, 0xd7d22503e7abed9fULL, 0x3977fb96e5c5ec45ULL,
    0x64e7bb6d8045a682ULL, 0x1ee713459847c372ULL, 0xdd147afb9a028e2aULL, 0x14c46ef1f46c4026ULL,
    // row 10
    0xee6fe4785726b9e3ULL, 0x94d78848e658b700ULL, 0x065c1c5047c6dc45ULL, 0x2b491971942c71b4ULL,
    0xec72c76b584d37ecULL, 0x222d7517084e695cULL, 0xa36d80199f395662ULL, 0x15f2f9302039f063ULL,
    0x1ece15133b3d82efULL, 0xff2bf69676dbfa82ULL, 0x21430e5084e2c636ULL, 0x17b50a587886ecd3ULL,
    0xdb6bb534bdfc2d5fULL, 0x80c19452326eafffULL, 0x795a0ed4254b8a10ULL, 0x203b778ebfb642a4ULL,
    0xe0648d9edc003214ULL, 0x1445913239de36fcULL, 0x4b3efb8e5708a760ULL, 0x6f22f807a8eb61e4ULL,
    0x8ec8f2e9fbeb5019ULL, 0x7549e2a914302ca0ULL, 0xf9522bca20144c31ULL, 0x099c68d66795fcc8ULL,
    0x64938b3ff136aa9bULL, 0x0e4643d1ef2790e2ULL, 0x834ab0090852b0abULL, 0x93a97334f5e7184bULL,
    0xb2ec396191538e50ULL, 0x99a29fbfc9df1cabULL, 0xac0bcee3bbebcbb2ULL, 0x26eaa6b7437ae7b1ULL,
    0x161e63f016359f53ULL, 0x15b5c42818f4e973ULL, 0x8ac395a5449d1ef5ULL, 0xc4d0a0ca0b3e9fe2ULL,
    0x77b76245134a556bULL, 0xc8fe81d10bd9cd46ULL, 0xfc4f258b81c2f7a3ULL, 0xf01a58739396d8cfULL,
    0x73f291e225d3f85bULL, 0xa6bf82045e27581eULL, 0x0f375cd4bdcd7a46ULL, 0x9ecf0e3e71d51749ULL,
    0x1d00b6e0bf407348ULL, 0xb2f001795597e2fcULL, 0x2a116d18d402fd14ULL, 0x24beccd4bea1a291ULL,
    0x118d26344da01a55ULL, 0xffa7b9debee82406ULL, 0x408ffd7cc058f161ULL, 0xe509e1181ede6a5bULL,
    0x5f1d4d7143043478ULL, 0xb112923afd1865e2ULL, 0x322407fb04a2c5e8ULL, 0x6c0c0cedd28d9539ULL,
    0xe59861de32434d75ULL, 0x61c4964c6f8a5ec6ULL, 0xe47f3aa679bab562ULL, 0x90b3575763ecdae4ULL,
    0xae12d75dcfe76470ULL, 0xdfd632e40d810a5bULL, 0x67b7ed7b144d787dULL, 0x8f307290c513384aULL,
    // row 11
    0x274a413343749d8dULL, 0x85fa981ccc8cf580ULL, 0x82d60ab17611aea9ULL, 0x8ff8a8564061095dULL,
    0x2cd8bfd545c8acc2ULL, 0x36e1f958b0071c1bULL, 0x6ba2d803e767bedcULL, 0xf0a240c38ba24f26ULL,
    0x8c0d13ebec8a92f9ULL, 0x3e05407658d6b081ULL, 0xa67ed2b753996e41ULL, 0x1e272f4c40706858ULL,
    0xbad0f9d7374d6198ULL, 0x4d8c46ed7969f7ddULL, 0x0feae6b8dc10abebULL, 0xc9431cdfdf661b95ULL,
    0xf4869454afd4b4d4ULL, 0x45fba90adddb7065ULL, 0x91992b06e7864267ULL, 0x50171fb18fd0d41cULL,
    0xe1892e220c3826e5ULL, 0x4e260e7714f494d2ULL, 0x5b852eadb08d12bbULL, 0x24244e4142971a19ULL,
    0x600e8e7a5e79a7adULL, 0x237da8d1e6fbd91cULL, 0xcae3f2ca74841787ULL, 0xf08f7e555428c1b3ULL,
    0x4446425f7e4287f7ULL, 0x8570f8075803a784ULL, 0x572d976d10fa10caULL, 0x88dba1d06da9176dULL,
    0x2b2c4ace31d63b2aULL, 0x002321c33a8100faULL, 0x2e7e0641f6233cfcULL, 0x6fabbb5831e1fe41ULL,
    0x468b1936bd771d56ULL, 0xf79e8b09a7a6c03fULL, 0xb8fa2050a1838addULL, 0x0ff395f362e5e15aULL,
    0x8477cc419a4f7d07ULL, 0xa9a3bf7fe21496a3ULL, 0x1545f0db7668fb2cULL, 0x0a9aba8215eb515eULL,
    0xf6e218a2214532f4ULL, 0xa1e2698dc029b257ULL, 0x261c2be4ea72c10dULL, 0x773832c10a06f683ULL,
    0x83b10933c39702f8ULL, 0xf8c83d15245a39e0ULL, 0x8b82f7b37e0d8372ULL, 0xa2d268538a88630aULL,
    0xe318e2ec7f9f16e2ULL, 0xc0a03f1c8182ad2aULL, 0xb054e474309b365bULL, 0xe0c58c6d328d8b68ULL,
    0xa5bca464cb5d578bULL, 0xc82d6f11ac1b0681ULL, 0xbc9bc1769f1048acULL, 0x461f42296e9c4b48ULL,
    0xd7118d9d85cce446ULL, 0xb6fcc25d59d805efULL, 0x0ce791cb445534adULL, 0xd1ed3038936bde4cULL,
    // row 12
    0xcdbef2d5600bf2e2ULL, 0x8fb9081656348fe6ULL, 0x7fbd030744f14f58ULL, 0x730a70be4eda1a67ULL,
    0xd7c473a3da71d0d0ULL, 0x30eaebd4f9782e1eULL, 0x746c3029640718b1ULL, 0xafa5ffdd1304cae4ULL,
    0x0ee77a9ba31a2260ULL, 0x378c8b7969c3f45cULL, 0xee3bcb51a81f478aULL, 0x754045a45dfb204cULL,
    0x6d682987a5a5519eULL, 0xa9fa889f67f52220ULL, 0x3c102f83491275beULL, 0xd77fb30bf3279e79ULL,
    0xfb1a616758434cc8ULL, 0x6e5231bfb72bdce9ULL, 0xb806b3b241edb58bULL, 0x11eb51692220c731ULL,
    0x54ec53a363328113ULL, 0xcc974ee05340af77ULL, 0xfac9a25ad786c4a9ULL, 0x69d879b2fc7d2222ULL,
    0x50fdf49b7f31d363ULL, 0x8d51fe53e4d1c673ULL, 0xe70269583314bb35ULL, 0x0fe0d713a7a7739fULL,
    0x73c07450bb80def3ULL, 0xd3947abab0691a78ULL, 0xb6f5548407875949ULL, 0xb0984928e5f2f6f4ULL,
    0x617c10b4e096422aULL, 0x617f92560b026154ULL, 0xe9126c5d5bdc2461ULL, 0x15c6254c5f5e2886ULL,
    0xf638fd8dda72cf66ULL, 0x26d093348f6680b7ULL, 0x84a47f2b00add6acULL, 0x150623f81e13d4a6ULL,
    0xd1f1ef8fd49bcaabULL, 0xedfe96a265ceedb5ULL, 0x60a2762f7da894a7ULL, 0xbbc4a11eab026f95ULL,
    0x2de6b9b1aa19c499ULL, 0x1a5f2e5a75d5939cULL, 0x09fc4689e99055f8ULL, 0x11896fce7b4f3204ULL,
    0xe4582aab50478149ULL, 0x7a7867917abc9277ULL, 0xe93bbf6aa3f83b95ULL, 0xa771d40e7b200939ULL,
    0x6ed77a94464279abULL, 0x0a6a06523ffb9f1aULL, 0x22e2852ebf8088caULL, 0xd0d9d43c2f83c139ULL,
    0xa84f08114c9a0fbdULL, 0xa3413e7dbd080661ULL, 0x2ce07fd370e59379ULL, 0xceb9d262be10cd26ULL,
    0x840493b115cf4e2eULL, 0x402c6e894336750cULL, 0x0b8384fc7fee9a1eULL, 0xcd26033ff5efae08ULL,
    // row 13
    0xdab30226e552cff8ULL, 0x89d60d198a41b8acULL, 0xcc9a73002d670711ULL, 0x53192002aa5178f9ULL,
    0x141f6528ddcbc7b9ULL, 0xd9311006aae29745ULL, 0x16527f2ec07d0ff9ULL, 0x5bff206ab19711fbULL,
    0xe5ea072c80227d0eULL, 0x0e05f5e996c79966ULL, 0x75284d816a0821daULL, 0x7654766d8e345bf9ULL,
    0x5ba007d01689bbf3ULL, 0x877a22f03e414862ULL, 0xc6ab5b2baa0f5238ULL, 0x8589fc73a2e172e8ULL,
    0x0f14d65b24ed433aULL, 0x8c64b1407182c5e3ULL, 0x3b0ae8204c42ef9cULL, 0x581a4e97c3e48983ULL,
    0xbbc4e5036a147d8fULL, 0xa5f468387e8b10c1ULL, 0x09b456f2417b0401ULL, 0x0935f682dccb280aULL,
    0xa2282716a74e80ddULL, 0xf349da2c99c7a3fcULL, 0x396f38e518a6fdd9ULL, 0xab89f5399d29d25cULL,
    0xbd63c4c027c22bc8ULL, 0x9b19e968bdf09a12ULL, 0x0a70d8905201fd57ULL, 0xd3c1665e02ebd663ULL,
    0xc41441ef5744b82eULL, 0xd220426d86031d79ULL, 0x64395daea8e60993ULL, 0x0b92868066fb5b23ULL,
    0x6fa5d383e2532417ULL, 0x49124aaa8de49c6cULL, 0xa902516a7cf0bf14ULL, 0xf50cd97087d9b7aaULL,
    0xd14a53d5180ffa3cULL, 0x585d152d7710d4edULL, 0xc151510ade901e0aULL, 0x574a1287bb93e19eULL,
    0x3d016841f5b51f05ULL, 0x11199749d645c666ULL, 0x4a85cf0323696dd4ULL, 0xa8686e96583fc5d3ULL,
    0xe04394c4ca99a5e9ULL, 0xebf4710aa3e2df23ULL, 0x02bb23b218d89a46ULL, 0x28bbee6fdf65e6e8ULL,
    0x01e8dd63fc1d92bbULL, 0x7702641719d15e31ULL, 0x4a79ec758d6854b5ULL, 0x0cac62b639a7a8f1ULL,
    0x4422b234229ba516ULL, 0x750f182d977f0456ULL, 0x63fbd23ba68b2c31ULL, 0x80ad67504db7042eULL,
    0x707dd4c11d6bcdbbULL, 0x758d1b11a4d0742cULL, 0xe810dee0754b250eULL, 0x695180331b2072daULL,
    // row 14
    0x0450cd25e3d0ea47ULL, 0x0072e27ff5958061ULL, 0x08c290fc73b8e68dULL, 0x6414e5cfcc4cca6cULL,
    0x4681bb7b2f74ba8cULL, 0x2e05e7d007ed87c7ULL, 0x2346066d03942d19ULL, 0xc062a999c3a51879ULL,
    0x0aab4543c45cd75cULL, 0xa578703d884a195fULL, 0xb551e7b4e0ad30ccULL, 0x61be0422163d7642ULL,
    0x6c2ec3bd89aa01b2ULL, 0x13470e3b3d272da3ULL, 0xcc61db4a803f5d2fULL, 0xeef812e7e253def3ULL,
    0xf6127693f1d3c696ULL, 0x875a505fc7ded266ULL, 0x11f5944f3df91593ULL, 0x26bc8bbd7d3bf946ULL,
    0x0325d4d2fb982faaULL, 0xa0635a948b660522ULL, 0xb22af02a23b3f3fbULL, 0xec7676eb343f3816ULL,
    0x0e31e100cb58b5abULL, 0x3ac2ec121d2947b1ULL, 0xba189aab176a0029ULL, 0x9cb3bc5c71aa6b3bULL,
    0xd0f227a43705778cULL, 0xc5dbc41f71ca714dULL, 0xb422f88aee35bcffULL, 0xbabb8a042a8c1cf0ULL,
    0x468923c34682f896ULL, 0x1fac0380f5ac0ec9ULL, 0x7f4d390bf509ee6dULL, 0x3c5cdcb69ce7aa9dULL,
    0x3f5e8aa17d1f38acULL, 0x26b8655ee8281be9ULL, 0x1a1aac60a3e39679ULL, 0x3ef040084a0eabc7ULL,
    0x651ad63a1eae7cecULL, 0xdb6b68a020423ea3ULL, 0x48ebae774955782dULL, 0x1efaa5624b0df8ceULL,
    0x01eed674934376c8ULL, 0xfce4e508d1569cafULL, 0x824ac96bbe5ccf98ULL, 0x0c840e2f9be7173fULL,
    0xaeec2230d56c3a2eULL, 0xae66f5a381939a0aULL, 0xd3e9e905757b01a0ULL, 0x7ce5fcb7fb77a378ULL,
    0x5a69df8a91538467ULL, 0x4d08d52745a7c6a4ULL, 0xfe625ffd67692be1ULL, 0x872f3d9f90e5d5b5ULL,
    0xa25417c541a3811bULL, 0x3a73f8c471f999b8ULL, 0xbb3cb4eaffb96f7bULL, 0xf090eba1059c0090ULL,
    0x942fd589f2a6c9eaULL, 0xac87237a0194a99aULL, 0x23e8f7abd424bf34ULL, 0x69a588030aa77daeULL,
    // row 15
    0x9aeb0a86976f71a3ULL, 0xbfa02ff157de8f29ULL, 0x92edcdc5373bf033ULL, 0xef4b4e9485ac5431ULL,
    0x73a8503c42626b08ULL, 0x639d24e93934abeaULL, 0x656a6ca856c1eb65ULL, 0x9310642fe0d6e744ULL,
    0xa30f52fdc268e249ULL, 0x4a5c636c9d2c8c6aULL, 0xc21a468ac5851967ULL, 0xf20e6eb1125548bdULL,
    0x4ce3b1217cf25051ULL, 0x5cb1c670591b315cULL, 0x56f078af47580dbfULL, 0x339a71aee9a30c75ULL,
    0x1ea85f2c1e884b09ULL, 0x7c7421d46725f66bULL, 0x1d7b813877f2dec2ULL, 0x32c781802911473dULL,
    0x047382356dc4a31bULL, 0x8a4fff668c4e00e4ULL, 0x07e8077cfeea5744ULL, 0xeb7a4d857715b07cULL,
    0x2ad5176717c81456ULL, 0x6d5816b19a3a0a7eULL, 0x371c5ca58110931dULL, 0x54afcaf1b2115f75ULL,
    0xa66ded6167480f3cULL, 0x9c0d7859bd7b7404ULL, 0xa034192ad556f5efULL, 0x9c3456d798ad33d1ULL,
    0x90499e9b64329d2fULL, 0x15eff773b651d736ULL, 0xd5555d6878d05f8bULL, 0xa7f59e87478190efULL,
    0x6f573f61e1fa8450ULL, 0xc6fb6788b59d1766ULL, 0xe60451367257ebbbULL, 0x9b5bba7e340c3e30ULL,
    0x435beb994e91cba1ULL, 0x0eb92b3bea026140ULL, 0xbbf5df1c5440a6adULL, 0x23dc58b63abf274cULL,
    0x10805bb974ef212fULL, 0x49f2b889cefdb92dULL, 0x2c5bfcaaed0f4c43ULL, 0xff79d7993ea77455ULL,
    0x8bfec6d0e914fea7ULL, 0xd1d9d03b1020035bULL, 0xd4c83d0a29b8e920ULL, 0x6add2de2058266a4ULL,
    0x767e6e43ea40508fULL, 0xb7f614ffaa844704ULL, 0x79d4d69d942d4f32ULL, 0x359d9d2d93926844ULL,
    0x3521d85a0b0cdc64ULL, 0x5e8e3bca086b69d8ULL, 0x39fab9eee0d276dcULL, 0x79c29036467cec50ULL,
    0x88e49addd939eaa6ULL, 0xb6b7c871b4955ef3ULL, 0x75a12852ff849ca4ULL, 0x62945aa71e011915ULL,
};
