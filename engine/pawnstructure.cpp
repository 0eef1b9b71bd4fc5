// Evaluation: pawn structure, passed pawns and the per-thread pawn cache.
#include "engine/pawnstructure.h"

void resetPawnCache(PawnStructureEntry* cache) {
    for (int32_t i = 0; i < PAWN_CACHE_SIZE; i++) {
        cache[i].key = 0;
    }
}
