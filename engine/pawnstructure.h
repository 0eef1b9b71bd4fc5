// Evaluation: pawn structure, passed pawns and the per-thread pawn cache.
#ifndef CORVANE_ENGINE_PAWNSTRUCTURE_H
#define CORVANE_ENGINE_PAWNSTRUCTURE_H

#include "corvane.h"

struct EvaluationState;

// Entries of one thread's pawn cache; index = pawnHashValue & 0xFFFF.
constexpr int32_t PAWN_CACHE_SIZE = 65536;

// What the pawn structure alone decides, cached under the pawn key. An entry
// is valid when its key equals the position's pawnHashValue and that key is
// not 0.
struct PawnStructureEntry {
    uint64_t key;
    Bitboard pawnAttacks[2];
    Bitboard passedPawns[2];
    Bitboard holes[2];
    Bitboard pawnAttackReach[2];
    uint8_t pawnPlay[2];
    int32_t score;                 // packed, white's point of view
    int32_t pawnWeightLight[2];
    int32_t pawnWeightDark[2];
};

// Packed o/e values by file a..h, or by relative rank (candidates).
extern const int32_t isolatedOpenPenalty[8];
extern const int32_t isolatedPenalty[8];
extern const int32_t backwardOpenPenalty[8];
extern const int32_t backwardPenalty[8];
extern const int32_t connectedBonus[8];
extern const int32_t doubledPenalty[8];
extern const int32_t candidateBonus[8];
// Endgame value of an unstoppable passed pawn by relative rank 0..6.
extern const int32_t unstoppableValue[7];

// Writes key 0 into every entry of a cache of PAWN_CACHE_SIZE entries.
void resetPawnCache(PawnStructureEntry* cache);

// Fills every pawn set and weight of the record from the pawns.
void evaluatePawnStructure(const Position* position, EvaluationState* state);
// Adds the structure score (weak, candidate, connected, doubled pawns).
void evaluateWeakPawns(const Position* position, EvaluationState* state);
// The pawn structure through the cache: a hit copies the cached fields and
// the cached score into the record, a miss computes and stores them.
void loadPawnStructure(const Position* position, EvaluationState* state, PawnStructureEntry* cache);

// One passed pawn's value; the opponent's kingDanger is raised to it.
void evaluateWhitePassedPawn(const Position* position, EvaluationState* state, int32_t square);
void evaluateBlackPassedPawn(const Position* position, EvaluationState* state, int32_t square);
// Every white passed pawn, then every black one, highest square first.
void evaluatePassedPawns(const Position* position, EvaluationState* state);
// The colour's king escorts its pawn on the square to promotion.
bool isKingEscortingPawn(const Position* position, int32_t square, int32_t color);

#endif
