// Evaluation: placeholder until material scaling lands: full scale, no
// imbalance.
#include "engine/material.h"

#include "engine/evaluation.h"

void initMaterialScaleTable() {}

int32_t getMaterialScale(const Position*, int32_t) {
    return 16;
}

int32_t evaluateMaterialImbalance(const Position*) {
    return 0;
}

int32_t interpolateScore(int32_t total, const Position* position) {
    int32_t e = getEndgameScore(total);
    int32_t o = getOpeningScore(total);
    int32_t m = getMaterialScale(position, e != 0 ? e : o);
    int32_t p = position->phase;
    return (e * p * m + o * (256 - p) * ((3 * m + 16) / 4)) / 4096;
}

bool isBareKingDriveCase(const Position*, int32_t) {
    return false;
}

int32_t getBareKingDrive(const Position*, int32_t) {
    return 0;
}
