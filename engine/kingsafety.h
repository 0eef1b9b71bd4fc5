// Evaluation: king shelter, pawn storm, king danger and the per-thread
// king-shelter cache.
#ifndef CORVANE_ENGINE_KINGSAFETY_H
#define CORVANE_ENGINE_KINGSAFETY_H

#include "corvane.h"

// Entries of one thread's king-shelter cache; index = key & 0x7FFFF.
constexpr int32_t KING_SHELTER_CACHE_SIZE = 1 << 19;

// An entry is valid when its key equals the probe key and the key is not 0.
struct KingShelterEntry {
    uint64_t key;
    int32_t value;
};

// Writes key 0 into every entry of a cache of KING_SHELTER_CACHE_SIZE entries.
void resetKingShelterCache(KingShelterEntry* cache);

#endif
