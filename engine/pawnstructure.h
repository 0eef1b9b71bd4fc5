// Evaluation: pawn structure, passed pawns and the per-thread pawn cache.
#ifndef CORVANE_ENGINE_PAWNSTRUCTURE_H
#define CORVANE_ENGINE_PAWNSTRUCTURE_H

#include "corvane.h"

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

// Writes key 0 into every entry of a cache of PAWN_CACHE_SIZE entries.
void resetPawnCache(PawnStructureEntry* cache);

#endif
