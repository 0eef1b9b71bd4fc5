// Evaluation: the king-and-pawn bitbase carried in the program.
//
// Two bits for every position in which each side has its king and at most
// one pawn, seen from the side to move: 0 draw, 1 the side to move wins,
// 2 it loses (3 does not occur and reads as a loss). The table is constant
// data linked into the program from data/kp-bitbase.bin, which our own
// retrograde generator (tools/kpgen) makes; it is read by every thread
// without locks, and nothing is loaded or computed at start-up.
//
// Layout after normalisation (the side to move becomes White by mirroring
// the ranks, s ^ 56, and exchanging the colours; its king is brought to files
// a-d by mirroring the files of every man): K the side to move's king, k the
// other king, P the side to move's pawn, p the other pawn, 56 for a missing
// pawn. Word k + 64 * (P - 8) + 3136 * (p - 8), bits 2 * (rank(K) * 4 +
// file(K)) and the one above.
#ifndef CORVANE_ENGINE_BITBASE_H
#define CORVANE_ENGINE_BITBASE_H

#include "corvane.h"

constexpr int32_t KING_PAWN_BITBASE_WORDS = 153664;
// The square that stands for a missing pawn in the index.
constexpr int32_t BITBASE_NO_PAWN = 56;

extern "C" const uint64_t kingPawnBitbase[KING_PAWN_BITBASE_WORDS];

// Each side has its king and at most one pawn, nothing else, and there is no
// en-passant square.
bool isKingPawnEnding(const Position* position);

// +800 when the side to move wins, -800 when it loses, 0 for a draw. Only
// meaningful when isKingPawnEnding holds.
//
// The node search takes its king-and-pawn shortcut (return 0 without
// searching) on this answer being 0, not on the static evaluation being 0:
// the evaluation also gives exactly 0 in some won or lost king-and-pawn
// positions (a rook's pawn scaled away, terms that cancel).
int32_t probeEndgameBitbase(const Position* position);

// Bit index of the position's entry, 0 .. 64 * KING_PAWN_BITBASE_WORDS - 2.
int32_t getBitbaseIndex(const Position* position);
// 2 * foldSquareToHalfBoard(king) + 64 * otherKing + 4096 * pawn
// + 200704 * otherPawn - 1638400, for normalised coordinates.
int32_t combineBitbaseIndex(int32_t king, int32_t otherKing, int32_t pawn, int32_t otherPawn);
// rank * 4 + file of a square on files a-d: 0..31.
int32_t foldSquareToHalfBoard(int32_t square);

#endif
