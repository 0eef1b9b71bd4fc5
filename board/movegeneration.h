// Movegeneration: the move generators that fill a StagedMoveList, the stage
// table that drives it, the move picker, and the full legal move list.
//
// Every list keeps its moves in descending order of the ordering value in
// bits 16-31; moves of equal value keep their order of generation.
#ifndef CORVANE_BOARD_MOVEGENERATION_H
#define CORVANE_BOARD_MOVEGENERATION_H

#include "corvane.h"

// ---------------------------------------------------------------- stages

constexpr int32_t STAGE_HASH_MOVE = 0;
constexpr int32_t STAGE_END = 1;
constexpr int32_t STAGE_CAPTURES = 2;
constexpr int32_t STAGE_QUIESCENCE_CAPTURES = 3;
constexpr int32_t STAGE_KILLERS = 4;
constexpr int32_t STAGE_QUIET_MOVES = 5;
constexpr int32_t STAGE_BAD_CAPTURES = 6;
constexpr int32_t STAGE_EVASIONS = 7;
constexpr int32_t STAGE_CHECKS = 8;
constexpr int32_t STAGE_QUIET_CHECKS = 9;
constexpr int32_t STAGE_SEVENTH_RANK_PUSHES = 10;

// Start indices of the stage sequences in moveStages.
constexpr int32_t STAGES_SEARCH = 0;
constexpr int32_t STAGES_EVASIONS = 6;
constexpr int32_t STAGES_QUIESCENCE_CHECKS = 9;
constexpr int32_t STAGES_QUIESCENCE = 13;
constexpr int32_t STAGES_FORCING = 16;
constexpr int32_t STAGES_CHECKS = 23;

constexpr int32_t MOVE_STAGE_COUNT = 27;
constexpr int32_t HISTORY_TABLE_SIZE = 49152;   // u16 counters per history table

extern int32_t moveStages[MOVE_STAGE_COUNT];
extern int32_t captureVictimRank[16];
extern int32_t captureSortBase[16];

int32_t initMovegenerationModule();

// ---------------------------------------------------------------- generators

void generateCaptures(StagedMoveList* list);
void generateQuiescenceCaptures(StagedMoveList* list);
void generateQuietMoves(StagedMoveList* list);
void generateChecks(StagedMoveList* list, bool includeCaptures);
void generateEvasions(StagedMoveList* list);
void generateSeventhRankPawnPushes(StagedMoveList* list);

void addCaptureMoves(StagedMoveList* list, int32_t from, Bitboard targets);
void addPromotionMoves(StagedMoveList* list, int32_t from, Bitboard targets);
void insertMoveSorted(StagedMoveList* list, Move move);
void removeMoveFromList(StagedMoveList* list, Move move);
int32_t getCaptureSortValue(const Position* position, int32_t square, int32_t pieceCode);
int32_t getHistoryIndex(Move move, const Position* position);
int32_t getHistoryScore(const Position* position, const StagedMoveList* list, Move move);
Bitboard getPiecesReachingSquare(const Position* position, int32_t square, int32_t color);

// ---------------------------------------------------------------- staged lists

void initSearchMoveList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                        uint16_t* historyTable, Move hashMove, bool inCheck);
void initForcingMoveList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                         uint16_t* historyTable, Move hashMove, bool inCheck);
void initQuiescenceMoveList(StagedMoveList* list, Position* position, PlyRecord* plyRecord,
                            uint16_t* historyTable, int32_t depth, bool inCheck);
void initCheckMoveList(StagedMoveList* list, Position* position, uint16_t* historyTable);
void initCheckMoveListWithoutHistory(StagedMoveList* list, Position* position);

// The next move with its ordering value, NO_MOVE when the list is exhausted.
Move getNextMove(StagedMoveList* list);
// The capture stages' test of a move put aside: a capture by a man worth
// more than its victim (an empty target is worth nothing) that loses
// material in the exchange on its square.
bool isLosingCapture(Position* position, Move move);
// All legal moves of the context's current position, sorted; clears killer
// slots [0] and [1] of the current ply.
void generateLegalMoves(SearchContext* context, StagedMoveList* out);

// Negative when a sorts before b: the signed value of b minus that of a.
int32_t compareMoveValues(Move a, Move b);
// Stable sort of the first count moves by descending value.
void sortMoveList(StagedMoveList* list);
// 1 when one of the first count moves equals the move (value bits ignored).
int32_t listContainsMove(const StagedMoveList* list, Move move);

#endif
