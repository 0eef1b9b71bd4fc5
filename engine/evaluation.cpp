// Evaluation: tunable parameters, evaluation tables and the static evaluation.
#include "engine/evaluation.h"

#include "board/bitboard.h"

int32_t valuePawnOpening = 88, valuePawnEndgame = 112;
int32_t valueKnightOpening = 338, valueKnightEndgame = 352;
int32_t valueBishopOpening = 352, valueBishopEndgame = 352;
int32_t valueRookOpening = 528, valueRookEndgame = 560;
int32_t valueQueenOpening = 1078, valueQueenEndgame = 1108;
int32_t valueBishopPairOpening = 52, valueBishopPairEndgame = 67;
int32_t threatLimit = 20;

int32_t pieceSquareValue[16][64];
int32_t kingDangerTable[100];
int32_t kingDangerBase[64];
int32_t centreProfile[64];
const int32_t outsideMenBonus[16] = {0, 2, 5, 8, 11, 14, 17, 20, 20, 20, 20, 20, 20, 20, 20, 20};
Bitboard kingPawnSources[64][2];
Bitboard pawnSpan[2][64];
Bitboard pawnSupportSpan[2][64];
Bitboard pawnAttackSpan[2][64];
Bitboard pawnFrontSpan[2][64];
Bitboard pawnSquare[2][64];
Bitboard adjacentFiles[64];
Bitboard kingNeighboursOnRank[64];
Bitboard rookTrapSquares[64];
Bitboard whiteHalf, blackHalf;
Bitboard centreFiles;
Bitboard castledKingSquares[2];
Bitboard spaceArea[2];
Bitboard centreRanks34, centreRanks56;
Bitboard knightPairWinZone[2];
Bitboard rookFilesABGH;
Bitboard pawnFilesAC, pawnFilesFH, pawnFilesAB, pawnFilesGH;
int32_t cornerDriveDark[64];
int32_t cornerDriveLight[64];
int32_t cornerDriveAny[64];
int32_t lineTargetBonus[16][16];
int32_t threatBonus[16][16];
