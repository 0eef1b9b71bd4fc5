// Position: the board record with its hashing keys and per-piece tables,
// search-context set-up, making and unmaking moves, attacks, legality and
// static exchange evaluation.
//
// A Position is built in two steps: its board and state fields are written
// (by readFen, or by placing men after clearPosition), then
// initializePosition checks castling rights and the en-passant square against
// the board and derives every other field. Make and unmake keep all fields
// up to date incrementally.
#ifndef CORVANE_BOARD_POSITION_H
#define CORVANE_BOARD_POSITION_H

#include "corvane.h"

// ---------------------------------------------------------------- tables

// 16 rows of 64 keys, indexed [piece code * 64 + square]. Row 0 also holds
// the castling keys (column = the whole castling rights value 0..15) and the
// en-passant keys (column = the square); rows 0..2 serve the king-shelter
// cache key. Fixed data, the same in every run and build.
constexpr int32_t ZOBRIST_KEY_COUNT = 1024;
extern const uint64_t zobristKeys[ZOBRIST_KEY_COUNT];

constexpr int32_t PHASE_WEIGHT_LIMIT = 88;   // last index of phaseOfWeight
constexpr int32_t MATERIAL_INDEX_TABLE_SIZE = 9 * 4096;

// castlingRights &= castlingRightsMask[from] & castlingRightsMask[to].
extern uint8_t castlingRightsMask[64];
// Rook origin by king destination of a castling move (c1, g1, c8, g8).
extern int32_t castlingRookSquare[64];
// Exchange values by piece code: king 30000, pawn 112, the others the larger
// of the opening and endgame option values at start-up.
extern int32_t pieceValue[16];
// Position of the 4-bit count of a piece code in materialSignature (32 for
// kings and pawns, which are not counted) and its unit (0 when not counted).
extern int32_t materialCountShift[16];
extern int32_t materialCountUnit[16];
extern int32_t phaseWeightOfPiece[16];
// Phase by phase weight 0..88: 0 with full material, 256 with bare kings.
// phaseFromWeight computes one entry.
int32_t phaseFromWeight(int32_t weight);
extern int32_t phaseOfWeight[PHASE_WEIGHT_LIMIT + 1];
// By queens + 16 * rooks + 256 * knights + 4096 * pawns of one side.
extern int32_t materialIndexTable[MATERIAL_INDEX_TABLE_SIZE];

// Builds the tables above and the piece-square table (board/piecesquare.h).
// Returns 0.
int32_t initPositionModule();
void initMaterialIndexTable();

// ---------------------------------------------------------------- position record

// Empties the board; white to move, no castling rights, no en-passant
// square, move number 1, half-move clock 0. Derived fields are left alone.
void clearPosition(Position* position);
// Drops castling rights and an en-passant square that the board
// contradicts, then derives every other field from the board.
void initializePosition(Position* position);

// Checks a position that comes from outside (after initializePosition):
// exactly one king per side, no pawn on rank 1 or 8, at most 16 men and 8
// pawns per side, at most 15 men of one piece code, and the side not to
// move not in check. Returns POSITION_VALID (0) for a valid position,
// otherwise the first fault found.
constexpr int32_t POSITION_VALID = 0;
constexpr int32_t POSITION_KING_COUNT = 1;
constexpr int32_t POSITION_TOO_MANY_MEN = 2;
constexpr int32_t POSITION_TOO_MANY_PAWNS = 3;
constexpr int32_t POSITION_TOO_MANY_OF_CODE = 4;
constexpr int32_t POSITION_PAWN_ON_BACK_RANK = 5;
constexpr int32_t POSITION_OPPONENT_IN_CHECK = 6;
int32_t validatePosition(const Position* position);

// Small queries the evaluation makes many times per position: inline.
inline int32_t getMaterialCount(const Position* position, int32_t pieceCode) {
    return (int32_t)((position->materialSignature >> materialCountShift[pieceCode]) & 15);
}
// Men of the colour that are not pawns, the king included.
inline int32_t getNonPawnCount(const Position* position, int32_t color) {
    return position->pieceCount[color] - position->pawnCount[color];
}
inline bool hasMoreThanKing(const Position* position, int32_t color) {
    return position->pieceCount[color] > 1;
}
inline Bitboard getPiecesExceptPawns(const Position* position, int32_t color) {
    return position->piecesOfColor[color] & ~position->piecesOfCode[PAWN + color];
}
// Men of the colour without its pawns and its king.
inline Bitboard getMovablePieces(const Position* position, int32_t color) {
    return getPiecesExceptPawns(position, color) & ~position->piecesOfCode[KING + color];
}
inline bool hasPieceOfCode(const Position* position, int32_t pieceCode) {
    return position->piecesOfCode[pieceCode] != 0;
}
inline Bitboard getRooksAndQueens(const Position* position, int32_t color) {
    return position->piecesOfCode[ROOK + color] | position->piecesOfCode[QUEEN + color];
}
inline bool hasQueen(const Position* position, int32_t color) {
    return position->piecesOfCode[QUEEN + color] != 0;
}

// ---------------------------------------------------------------- search context set-up

// The small table that a context gets when it is set up outside a search;
// the Hash module's initialiser gives it its entries.
extern HashTable defaultHashTable;

// ply 0; position and startPosition become copies of the given position.
void setContextPosition(SearchContext* context, const Position* position);
// After a position was placed: node count 0, initializePosition, the
// default hash table, draw values 0, killer slots of plies 0..63 cleared.
void resetSearchContext(SearchContext* context);
// Sets the context up for a FEN text, with no game keys before it; returns
// readFen's result (0, or -1 for a malformed text, after which the position
// is not usable).
int32_t setupPositionFromFen(SearchContext* context, const char* fen);

// ---------------------------------------------------------------- move words

inline Move packMove(int32_t from, int32_t to, int32_t promotion) {
    return ((uint32_t)promotion << 12) | ((uint32_t)to << 6) | (uint32_t)from;
}

inline Move packMoveWithValue(int32_t from, int32_t to, int32_t promotion, int32_t value) {
    return ((uint32_t)value << 16) | packMove(from, to, promotion);
}

inline Move packMoveFromTo(int32_t from, int32_t to) {
    return (uint32_t)from | ((uint32_t)to << 6);
}

inline int32_t getFromSquare(Move move) { return (int32_t)(move & 63); }
inline int32_t getToSquare(Move move) { return (int32_t)((move >> 6) & 63); }
inline int32_t getPromotionPiece(Move move) { return (int32_t)((move >> 12) & 15); }

// Bits 16-31 read as a signed 16-bit value.
inline int32_t getMoveValue(Move move) { return (int16_t)(uint16_t)(move >> 16); }

inline void setMoveValue(Move* move, int32_t value) {
    *move = (*move & 0xffffu) | ((uint32_t)value << 16);
}

// Same from, to and promotion; the value bits are ignored.
inline bool isSameMove(Move a, Move b) { return ((a ^ b) & 0xffffu) == 0; }

inline int32_t getOpponent(int32_t color) { return 1 - color; }

// ---------------------------------------------------------------- making and unmaking moves

// Makes the move on the context's position and saves all undo data in
// plies[ply]. Returns 1 when the move castles and the king's start square or
// the square it crosses is attacked by the opponent, else 0; the move is
// made in either case.
int32_t makeMove(SearchContext* context, Move move);
// Saves the undo data that does not depend on the move into plies[ply];
// must run before makeWhiteMove / makeBlackMove for the same ply.
void savePlyState(SearchContext* context);
// makeMove for a mover of a fixed colour, after savePlyState.
int32_t makeWhiteMove(SearchContext* context, Move move);
int32_t makeBlackMove(SearchContext* context, Move move);
int32_t makeMoveForActiveColor(SearchContext* context, Move move);
// Undoes the last move made on the context (any of the make forms).
void unmakeMove(SearchContext* context);
// Adds the packed delta to pieceSquareBalance for white, subtracts it for
// black.
void addPieceSquareDelta(int32_t delta, Position* position, int32_t color);

// ---------------------------------------------------------------- attacks, legality, exchange

// The colour's men that attack the square when the board's occupancy is the
// given one (the men themselves come from the position).
Bitboard getAttackers(const Position* position, int32_t square, int32_t color,
                      Bitboard occupancy);
// 1 when the king of the side not to move is not attacked.
int32_t isPositionLegal(const Position* position);
// 1 when the king of the side to move is not attacked.
int32_t isNotInCheck(const Position* position);
// The move fits the position apart from king safety (value bits ignored).
bool isPseudoLegalMove(const Position* position, Move move);
// 1 when the move is legal; the position is not changed.
int32_t isLegalMove(const Position* position, Move move);
// The other colour's men pinned to their king by the colour's sliders.
Bitboard getPinnedPieces(const Position* position, int32_t color);
// Material balance of the exchange the move starts on its destination, from
// the mover's point of view, at least -30000. The position is changed while
// the function runs and restored before it returns.
int32_t getStaticExchangeValue(Position* position, Move move);
// One recursive step of the exchange: the value of the capture for its
// side, at least lowerBound.
int32_t getCaptureExchangeValue(Position* position, Move capture, Bitboard attackers[2],
                                int32_t lowerBound);
// 1 when no pawn of the other colour stands ahead of the square on its own
// or a neighbouring file, seen from the colour.
int32_t isPassedPawn(const Position* position, int32_t square, int32_t color);
// 0 when the man on from is not a pawn, else isPassedPawn for it on to.
int32_t isPawnPassedOnSquare(int32_t from, int32_t to, const Position* position);

#endif
