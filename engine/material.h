// Evaluation: material imbalance, the material scale table, the endgame
// recognizers and the bare-king drive.
#ifndef CORVANE_ENGINE_MATERIAL_H
#define CORVANE_ENGINE_MATERIAL_H

#include "corvane.h"

// ---------------------------------------------------------------- material codes

// The material of one side in 9 bits: bit 0 a queen (at most one counted),
// bits 1-2 rooks (at most 3), bit 3 a bishop on a light square, bit 4 a
// bishop on a dark square, bits 5-6 knights (at most 3), bits 7-8 pawns (at
// most 3). The material key of a position is code(white) + 512 * code(black).
constexpr int32_t MATERIAL_CODE_COUNT = 512;
constexpr int32_t MATERIAL_KEY_COUNT = MATERIAL_CODE_COUNT * MATERIAL_CODE_COUNT;
constexpr int32_t MATERIAL_QUEEN_SHIFT = 0;
constexpr int32_t MATERIAL_ROOK_SHIFT = 1;
constexpr int32_t MATERIAL_LIGHT_BISHOP_SHIFT = 3;
constexpr int32_t MATERIAL_DARK_BISHOP_SHIFT = 4;
constexpr int32_t MATERIAL_KNIGHT_SHIFT = 5;
constexpr int32_t MATERIAL_PAWN_SHIFT = 7;

// The six fields of a material code.
struct MaterialCodeFields {
    int32_t queens;
    int32_t rooks;
    int32_t lightBishops;
    int32_t darkBishops;
    int32_t knights;
    int32_t pawns;
};

MaterialCodeFields splitMaterialCode(int32_t code);
// The code of the given counts, each capped to what its field holds.
int32_t joinMaterialCode(const MaterialCodeFields& fields);

int32_t getMaterialConfigurationKey(const Position* position);

// ---------------------------------------------------------------- scale table

// Recognizers: position tests that may lower a side's scale further.
constexpr int32_t NO_RECOGNIZER = 0;
constexpr int32_t RECOGNIZER_PAWNS_ONLY = 1;
constexpr int32_t RECOGNIZER_KNIGHT_PAIR = 2;
constexpr int32_t RECOGNIZER_BISHOP_AND_PAWNS = 3;
constexpr int32_t RECOGNIZER_ROOK_PAWN_BISHOP = 4;
constexpr int32_t RECOGNIZER_ROOK_PAWN_ROOK = 5;
constexpr int32_t RECOGNIZER_ROOK_TWO_PAWNS_ROOK = 6;
constexpr int32_t RECOGNIZER_QUEEN_PAWN_QUEEN = 7;
constexpr int32_t RECOGNIZER_QUEEN_TWO_PAWNS_QUEEN = 8;

// scale[c]: the factor 0..16 applied when colour c stands better;
// recognizer[c]: 0 or the recognizer that may lower it.
struct MaterialScaleEntry {
    uint8_t scale[2];
    int32_t recognizer[2];
};

extern MaterialScaleEntry materialScaleTable[MATERIAL_KEY_COUNT];

// Fills the material scale table; called by initEvaluationModule.
void initMaterialScaleTable();

// The rules the table is built from, on material codes. canWin stores the
// recognizer of the material (0 for none) and tells whether own can win at
// all; tradeDown removes the material both sides have alike.
bool canWin(int32_t own, int32_t opp, int32_t* recognizer);
void tradeDown(int32_t* own, int32_t* opp);
int32_t pawnScale(int32_t own, int32_t opp);
int32_t pawnlessScale(int32_t own, int32_t opp);

// ---------------------------------------------------------------- scale of a position

// The scale 0..16 for the side that score favours (score < 0: black, else
// white).
int32_t getMaterialScale(const Position* position, int32_t score);

// The factor 0..16 that recognizer id gives colour as the better side.
int32_t getRecognizerScale(const Position* position, int32_t id, int32_t colour);

// Packed value from white's point of view.
int32_t evaluateMaterialImbalance(const Position* position);

// The final blend of a packed total by phase and material scale, from
// white's point of view.
int32_t interpolateScore(int32_t total, const Position* position);

// The bare-king drive of the evaluation (only without pawns): whether it
// applies with colour as the weak side, and its value for the weak side.
bool isBareKingDriveCase(const Position* position, int32_t colour);
int32_t getBareKingDrive(const Position* position, int32_t weak);

// ---------------------------------------------------------------- material queries

// knights + bishops + 2 * rooks + 4 * queens of the colour.
int32_t getPhaseWeight(const Position* position, int32_t colour);
// The colour has a rook or a queen.
bool hasMajorPiece(const Position* position, int32_t colour);
// The colour has bishops on both square colours.
bool hasBishopPair(const Position* position, int32_t colour);
// Each side has exactly one bishop, and they stand on different square
// colours.
bool hasOppositeBishops(const Position* position);
// Square k lies in the span of a pawn of the colour on square s: its own
// and the adjacent files, its rank and every rank ahead.
bool isSquareInPawnSpan(int32_t k, int32_t s, int32_t colour);

#endif
