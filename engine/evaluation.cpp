// Evaluation: tunable parameters, evaluation tables and the static evaluation.
#include "engine/evaluation.h"

int32_t valuePawnOpening = 88, valuePawnEndgame = 112;
int32_t valueKnightOpening = 338, valueKnightEndgame = 352;
int32_t valueBishopOpening = 352, valueBishopEndgame = 352;
int32_t valueRookOpening = 528, valueRookEndgame = 560;
int32_t valueQueenOpening = 1078, valueQueenEndgame = 1108;
int32_t valueBishopPairOpening = 52, valueBishopPairEndgame = 67;
int32_t threatLimit = 20;
