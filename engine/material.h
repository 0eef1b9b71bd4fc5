// Evaluation: material imbalance, the material scale table, the endgame
// recognizers and the bare-king drive.
#ifndef CORVANE_ENGINE_MATERIAL_H
#define CORVANE_ENGINE_MATERIAL_H

#include "corvane.h"

// Fills the material scale table; called by initEvaluationModule.
void initMaterialScaleTable();

// The scale 0..16 for the side that score favours (score < 0: black, else
// white).
int32_t getMaterialScale(const Position* position, int32_t score);

// Packed value from white's point of view.
int32_t evaluateMaterialImbalance(const Position* position);

// The final blend of a packed total by phase and material scale, from
// white's point of view.
int32_t interpolateScore(int32_t total, const Position* position);

// The bare-king drive of the evaluation (only without pawns): whether it
// applies with colour as the weak side, and its value for the weak side.
bool isBareKingDriveCase(const Position* position, int32_t colour);
int32_t getBareKingDrive(const Position* position, int32_t weak);

#endif
