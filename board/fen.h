// Fen: reading a FEN text into a Position and writing a Position as FEN.
#ifndef CORVANE_BOARD_FEN_H
#define CORVANE_BOARD_FEN_H

#include "corvane.h"

// The FEN of the start position.
inline constexpr char START_POSITION_FEN[] =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Size of a buffer that always holds the text writeFen produces.
constexpr int32_t FEN_TEXT_SIZE = 128;

// Piece code by character ('K' 4 ... 'q' 15); 0 for every other character.
extern int32_t fenPieceCode[256];
// FEN letter by piece code ('K', 'k', 'R', ...); 0 for codes 0..3.
extern char fenPieceLetter[16];

// Builds the two letter tables on first use; later calls return at once.
// Safe to call from several threads.
void initFenTables();

// Reads the six fields of a FEN text into the board and state fields of the
// position (piece, activeColor, castlingRights, enPassantSquare,
// halfMoveClock, moveNumber); derived fields are not touched, so the caller
// runs initializePosition next. Returns 0 when the text was read, -1 when a
// field is malformed or missing; the position is then partly written and not
// usable. The half-move clock is clamped to 0..1000, the move number to
// 1..100000.
int32_t readFen(const char* text, Position* position);

// Reads the FEN text with readFen, derives the position's fields and checks
// that it is a position that may be set up and searched (validatePosition).
// Returns 0 when it is, -1 otherwise.
int32_t readValidatedFen(const char* text, Position* position);
// True when readValidatedFen accepts the text (read into a scratch position).
bool isValidFen(const char* text);

// Writes the FEN text of the position, ended by a zero byte, into out, which
// must hold FEN_TEXT_SIZE bytes.
void writeFen(const Position* position, char* out);

#endif
