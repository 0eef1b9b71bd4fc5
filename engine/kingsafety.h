// Evaluation: king shelter, pawn storm, king danger and the per-thread
// king-shelter cache.
#ifndef CORVANE_ENGINE_KINGSAFETY_H
#define CORVANE_ENGINE_KINGSAFETY_H

#include "corvane.h"

struct EvaluationState;

// Entries of one thread's king-shelter cache; index = key & 0x7FFFF.
constexpr int32_t KING_SHELTER_CACHE_SIZE = 1 << 19;

// An entry is valid when its key equals the probe key and the key is not 0.
struct KingShelterEntry {
    uint64_t key;
    int32_t value;
};

// Shelter weights by rank index (counted from the king's own side; 0 also
// stands for no pawn): [folded king file][nearest own pawn on the diagonal
// towards the centre], and [row][nearest own / enemy pawn of a file] with
// row 0 the neighbouring file on the edge side, 1 the king's file, 2 the
// neighbouring file on the centre side.
extern const int32_t shelterDiagonal[4][8];
extern const int32_t shelterPawn[3][8];
extern const int32_t shelterStorm[3][8];

// Writes key 0 into every entry of a cache of KING_SHELTER_CACHE_SIZE entries.
void resetKingShelterCache(KingShelterEntry* cache);

// The shelter weakness (at least 1) of a king of the colour on the square.
int32_t getKingShelterValue(const Position* position, int32_t square, int32_t color);
// The cache key: pawns, the king's square and the colour's castling rights.
uint64_t getKingShelterKey(const Position* position, int32_t color);
// Works out both kings' cache keys into the record and starts loading their
// entries of the record's cache into the processor cache, so that the reads
// in king safety, late in the evaluation, find them there.
void prefetchKingShelterEntries(const Position* position, EvaluationState* state);
// The shelter of the colour's king averaged with its best castled shelter,
// through the cache.
int32_t getKingShelterEntry(const Position* position, int32_t color, KingShelterEntry* cache);
// The danger value of the colour's king: shelter plus the attack index.
int32_t getKingDanger(const Position* position, EvaluationState* state, int32_t color);

#endif
