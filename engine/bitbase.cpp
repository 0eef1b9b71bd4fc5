// Evaluation: placeholder until the king-and-pawn bitbase lands: no
// position is treated as a king-and-pawn ending.
#include "engine/bitbase.h"

bool isKingPawnEnding(const Position*) {
    return false;
}

int32_t probeEndgameBitbase(const Position*) {
    return 800;
}
