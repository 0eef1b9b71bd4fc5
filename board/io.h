// Io: moves, squares, scores, times, node counts and positions as text, and
// the stop routine used when a game file holds a move that cannot be played.
// Every formatter writes into the caller's buffer and returns it.
#ifndef CORVANE_BOARD_IO_H
#define CORVANE_BOARD_IO_H

#include "corvane.h"

// Buffer sizes that hold the longest text of each formatter and its NUL.
constexpr int32_t SQUARE_TEXT_SIZE = 3;       // "e4"
constexpr int32_t MOVE_TEXT_SIZE = 8;         // "e7-e8=Q" (UCI "e7e8q" is shorter)
constexpr int32_t SCORE_TEXT_SIZE = 16;       // "-#1073726824" at the extreme
constexpr int32_t TIME_TEXT_SIZE = 16;        // "01:02:05"
constexpr int32_t THOUSANDS_TEXT_SIZE = 32;   // "18,446,744,073,709,551,615"
constexpr int32_t DIAGRAM_TEXT_SIZE = 86;     // 8 lines of 9 + "White to move"

char* squareToText(int32_t square, char* buffer);
// The square named by a file letter and a rank digit, NO_SQUARE when the two
// characters do not name one.
int32_t parseSquare(char file, char rank);
// UCI coordinate move, "e2e4"; a promotion adds its lower-case letter, "e7e8q".
char* moveToText(Move move, char* buffer);
// Hyphenated coordinate move, "e2-e4"; a promotion adds "=Q".
char* moveToCoordinateText(Move move, char* buffer);
// Centipawns as "0.35", mates as "#2" or "-#1".
char* formatScore(int32_t score, char* buffer);
// Seconds as "hh:mm:ss" (the hours wrap at 60).
char* formatTime(int64_t seconds, char* buffer);
// Decimal with ',' between groups of three: "1,234,567".
char* formatWithThousands(uint64_t number, char* buffer);
// Eight ranks from rank 8 down, then "White to move" or "Black to move".
char* getPositionDiagram(const Position* position, char* buffer);

void logPositionDiagram(const Position* position);
void logMoveWithValue(Move move);
void haltProgram();
void dumpPositionAndHalt(const Position* position);

#endif
