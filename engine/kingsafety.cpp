// Evaluation: king shelter, pawn storm, king danger and the per-thread
// king-shelter cache.
#include "engine/kingsafety.h"

void resetKingShelterCache(KingShelterEntry* cache) {
    for (int32_t i = 0; i < KING_SHELTER_CACHE_SIZE; i++) {
        cache[i].key = 0;
    }
}
