// Evaluation: tunable parameters, evaluation tables and the static evaluation.
#include "engine/evaluation.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "engine/bitbase.h"
#include "engine/kingsafety.h"
#include "engine/material.h"
#include "engine/pawnstructure.h"
#include "engine/pieces.h"

int32_t valueBishopPairOpening = DEFAULT_VALUE_BISHOP_PAIR_OPENING;
int32_t valueBishopPairEndgame = DEFAULT_VALUE_BISHOP_PAIR_ENDGAME;
int32_t threatLimit = DEFAULT_THREAT_LIMIT;

// Filled by initKingDangerTable in ascending order; entries never decrease and stop at 500.
int32_t kingDangerTable[100];
int32_t kingDangerBase[64];
int32_t centreProfile[64];
const int32_t outsideMenBonus[16] = {0, 2, 5, 8, 11, 14, 17, 20, 20, 20, 20, 20, 20, 20, 20, 20};
// Indexed by king square, then by the colour of the pawns that bear on the squares around that
// king.
Bitboard kingPawnSources[64][2];
// First index is the pawn's colour, second its square. The pawn's own rank belongs to the span and
// to the support span below, so a pawn standing beside it counts in both.
Bitboard pawnSpan[2][64];
Bitboard pawnSupportSpan[2][64];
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
// Both bonus tables are indexed by attacker code, then target code, and hold packed opening and
// endgame values. White codes are even and the matching black code is one higher, which
// mirrorBlackRows relies on.
int32_t lineTargetBonus[16][16];
int32_t threatBonus[16][16];

// ---------------------------------------------------------------- helpers

static int32_t minimum(int32_t a, int32_t b) { return a < b ? a : b; }

// The set is a by-value copy, so emptying it square by square leaves the caller's bitboard
// untouched. An empty set gives 0. XOR with 56 flips the rank and keeps the file: a2 is 8 and
// becomes 48, a7.
Bitboard mirrorBitboard(Bitboard set) {
    Bitboard mirrored = 0;
    int32_t s;
    while ((s = popHighestSquare(&set)) != NO_SQUARE) mirrored |= squareBit[s ^ 56];
    return mirrored;
}

// Turns a table laid out as a printed board into one indexed from a1 = 0. Source row 7, file 6
// (index 62) lands at target index 6, g1. Source and target must be different arrays, because a
// copy in place would overwrite rows before they were read.
void copyTableRows(const int32_t* source, int32_t* target) {
    for (int32_t row = 0; row < 8; row++) {
        for (int32_t file = 0; file < 8; file++) target[(7 - row) * 8 + file] = source[row * 8 + file];
    }
}

// ---------------------------------------------------------------- masks

static void initConstantMasks() {
    whiteHalf = 0x00000000ffffffffULL;
    blackHalf = 0xffffffff00000000ULL;
    centreFiles = 0x1818181818181818ULL;
    castledKingSquares[WHITE] = squareBit[A1] | squareBit[B1] | squareBit[C1] | squareBit[F1] |
                                squareBit[G1] | squareBit[H1] | squareBit[A2] | squareBit[B2] |
                                squareBit[G2] | squareBit[H2];
    // Black's sets are derived from White's, so a change to the white squares carries over. The
    // white set has to be assigned first.
    castledKingSquares[BLACK] = mirrorBitboard(castledKingSquares[WHITE]);
    // Files c to f on ranks 2 to 4. countSpace depends on this area staying within White's half,
    // because it uses the other 32 bits for a second set of squares.
    spaceArea[WHITE] = 0x000000003c3c3c00ULL;
    spaceArea[BLACK] = mirrorBitboard(spaceArea[WHITE]);
    centreRanks34 = 0x000000003c3c0000ULL;
    centreRanks56 = 0x00003c3c00000000ULL;
    rookFilesABGH = 0xc3c3c3c3c3c3c3c3ULL;
}

// The ranks ahead of a square (strictly) and behind it (strictly), in the
// colour's direction of travel.
static Bitboard ranksAhead(int32_t color, int32_t square) {
    return color == WHITE ? squaresAbove[square] : squaresBelow[square];
}

static Bitboard ranksBehind(int32_t color, int32_t square) {
    return color == WHITE ? squaresBelow[square] : squaresAbove[square];
}

// Reads the distance, file and rank tables for all 64 squares, so they must hold their values
// before this runs.
static void initPawnAndKingMasks() {
    for (int32_t s = 0; s < 64; s++) {
        int32_t file = fileOf(s), rank = rankOf(s);
        Bitboard own = fileMask[file];
        // The same helper serves twice: given a whole file it yields the files beside it, given
        // one square it yields that square's neighbours on the rank.
        Bitboard sides = getSideNeighbours(own);
        adjacentFiles[s] = sides;
        kingNeighboursOnRank[s] = getSideNeighbours(squareBit[s]);
        for (int32_t color = WHITE; color <= BLACK; color++) {
            Bitboard ahead = ranksAhead(color, s), behind = ranksBehind(color, s);
            Bitboard ownRank = rankMask[rank];
            // For a white pawn on e4 this is files d, e and f on ranks 4 to 8, while the support
            // span is files d and f on ranks 1 to 4.
            pawnSpan[color][s] = (own | sides) & (ownRank | ahead);
            pawnSupportSpan[color][s] = sides & (ownRank | behind);
            Bitboard square = 0;
            for (int32_t k = 0; k < 64; k++) {
                // The square of the pawn: from its own rank onwards, within as many king moves as
                // the pawn has ranks left to promotion. A white pawn on b5 has three left, so its
                // square is files a to e on ranks 5 to 8. Whose turn it is plays no part in the
                // mask.
                bool inside = color == WHITE
                                  ? rankOf(k) >= rank && distance[s][k] <= 7 - rank
                                  : rankOf(k) <= rank && distance[s][k] <= rank;
                if (inside) square |= squareBit[k];
            }
            pawnSquare[color][s] = square;
        }
        // From a rook on files a-c towards file c, from files f-h towards
        // file f; none for files d and e.
        Bitboard trap = 0;
        if (file <= 2) {
            // A rook on a1 gets b1 and c1, one on b1 gets c1, and one on c1 gets nothing. On the
            // other wing the loop starts at file f and stops short of the rook, so h1 gets f1 and
            // g1.
            for (int32_t f = file + 1; f <= 2; f++) trap |= squareBit[makeSquare(f, rank)];
        } else if (file >= 5) {
            for (int32_t f = 5; f < file; f++) trap |= squareBit[makeSquare(f, rank)];
        }
        rookTrapSquares[s] = trap;
    }
}

// ---------------------------------------------------------------- mating drive

static void initMatingDriveTables() {
    // Higher values mean the square is better for the side driving the king there. Each entry adds
    // the distance from the nearest centre square to the closeness of a corner, and the constants
    // 21 and 6 keep the results from falling below zero.
    static const int32_t centre[4] = {D4, E4, D5, E5};
    for (int32_t s = 0; s < 64; s++) {
        int32_t d = distance[s][centre[0]];
        for (int32_t i = 1; i < 4; i++) d = minimum(d, distance[s][centre[i]]);
        int32_t dark = minimum(taxicabDistance[s][A1], taxicabDistance[s][H8]);
        int32_t light = minimum(taxicabDistance[s][A8], taxicabDistance[s][H1]);
        // The corner term weighs three times the centre term, so the wrong corner earns little: a1
        // gives 3 - 0 + 21 = 24, but a8, seven steps from either dark corner, gives 3 - 21 + 21 =
        // 3, the same as d4.
        cornerDriveDark[s] = d - 3 * dark + 21;
        cornerDriveLight[s] = d - 3 * light + 21;
        // With any corner good enough both terms weigh the same: a corner scores 3 - 0 + 6 = 9 and
        // d4 scores 0 - 6 + 6 = 0.
        cornerDriveAny[s] = d - minimum(dark, light) + 6;
    }
}

// ---------------------------------------------------------------- king safety tables

void initKingPawnSources() {
    // A pawn counts when it attacks a neighbour of the king's square; attacking the king's square
    // itself is not enough. For a king on e8 and white pawns, e7 is a source through d8 and f8,
    // while d7 is not, since it attacks just c8 and e8.
    for (int32_t k = 0; k < 64; k++) {
        for (int32_t color = WHITE; color <= BLACK; color++) {
            Bitboard sources = 0;
            for (int32_t p = 0; p < 64; p++) {
                if (emptyBoardAttacks[PAWN + color][p] & emptyBoardAttacks[KING][k]) sources |= squareBit[p];
            }
            kingPawnSources[k][color] = sources;
        }
    }
}

void initKingDangerTable() {
    for (int32_t i = 0; i < 100; i++) {
        // Grows with the square of the index, then in a straight line, then not at all. Index 10
        // gives 16. At 40 the square term of 256 is held to 243 + 12 = 255, index 60 gives 495,
        // and from 61 on the value is 500.
        int32_t v = i * i * 16 / 100;
        // Uses the entry just written for i - 1, so the loop must run upwards. The test on i keeps
        // the first pass from reading before the table.
        if (i > 0) v = minimum(v, kingDangerTable[i - 1] + 12);
        kingDangerTable[i] = minimum(v, 500);
    }
}

// ---------------------------------------------------------------- attack tables

// Rows are written for the white pieces; each black row is the white row with
// the colours of the target columns exchanged.
static void mirrorBlackRows(int32_t table[16][16]) {
    // Attacker and target change colour together: the black rook's entry for the white queen is
    // copied from the white rook's entry for the black queen. The black rows are overwritten in
    // full, so a black attacker listed in the source entries would be lost.
    for (int32_t c = 0; c < 16; c += 2) {
        for (int32_t t = 0; t < 16; t += 2) {
            table[c + 1][t] = table[c][t + 1];
            table[c + 1][t + 1] = table[c][t];
        }
    }
}

static void initAttackTables() {
    struct Entry {
        int32_t attacker, target, opening, endgame;
    };
    // Targets of the attacker's own colour are listed as well as enemy ones. A pair that is not
    // listed scores zero.
    static const Entry lineTargets[] = {
        {WHITE_ROOK, WHITE_KING, 3, 5},     {WHITE_ROOK, WHITE_KNIGHT, 3, 5},
        {WHITE_ROOK, WHITE_BISHOP, 3, 5},   {WHITE_ROOK, BLACK_KNIGHT, 2, 5},
        {WHITE_ROOK, BLACK_BISHOP, 2, 5},   {WHITE_ROOK, BLACK_PAWN, 2, 5},
        {WHITE_ROOK, BLACK_QUEEN, 10, 20},
        {WHITE_BISHOP, WHITE_KING, 3, 5},   {WHITE_BISHOP, WHITE_ROOK, 3, 5},
        {WHITE_BISHOP, WHITE_KNIGHT, 3, 5}, {WHITE_BISHOP, WHITE_PAWN, 3, 5},
        {WHITE_BISHOP, BLACK_ROOK, 15, 25}, {WHITE_BISHOP, BLACK_KNIGHT, 2, 5},
        {WHITE_BISHOP, BLACK_PAWN, 2, 5},   {WHITE_BISHOP, BLACK_QUEEN, 10, 20},
        {WHITE_QUEEN, WHITE_KING, 2, 4},    {WHITE_QUEEN, WHITE_ROOK, 2, 4},
        {WHITE_QUEEN, WHITE_KNIGHT, 2, 4},  {WHITE_QUEEN, WHITE_BISHOP, 2, 4},
        {WHITE_QUEEN, WHITE_PAWN, 1, 2},    {WHITE_QUEEN, BLACK_ROOK, 2, 5},
        {WHITE_QUEEN, BLACK_KNIGHT, 2, 5},  {WHITE_QUEEN, BLACK_BISHOP, 2, 5},
    };
    static const Entry threats[] = {
        {WHITE_KNIGHT, BLACK_ROOK, 8, 10},  {WHITE_KNIGHT, BLACK_BISHOP, 4, 5},
        {WHITE_KNIGHT, BLACK_PAWN, 3, 4},   {WHITE_KNIGHT, BLACK_QUEEN, 8, 10},
        {WHITE_BISHOP, BLACK_ROOK, 8, 10},  {WHITE_BISHOP, BLACK_KNIGHT, 5, 5},
        {WHITE_BISHOP, BLACK_PAWN, 3, 4},   {WHITE_BISHOP, BLACK_QUEEN, 8, 10},
        {WHITE_ROOK, BLACK_KNIGHT, 4, 5},   {WHITE_ROOK, BLACK_BISHOP, 4, 5},
        {WHITE_ROOK, BLACK_PAWN, 2, 3},     {WHITE_ROOK, BLACK_QUEEN, 8, 10},
        {WHITE_QUEEN, BLACK_ROOK, 2, 2},    {WHITE_QUEEN, BLACK_KNIGHT, 2, 2},
        {WHITE_QUEEN, BLACK_BISHOP, 2, 2},  {WHITE_QUEEN, BLACK_PAWN, 1, 1},
        // A pawn's row: the value for the piece it attacks, counted for that
        // piece's side.
        {WHITE_PAWN, BLACK_ROOK, -8, -11},  {WHITE_PAWN, BLACK_KNIGHT, -5, -8},
        {WHITE_PAWN, BLACK_BISHOP, -5, -8}, {WHITE_PAWN, BLACK_QUEEN, -8, -11},
    };
    // Clearing comes first because the lists below fill just some of the pairs, and it lets the
    // function run again with the same result.
    for (int32_t c = 0; c < 16; c++) {
        for (int32_t t = 0; t < 16; t++) {
            lineTargetBonus[c][t] = 0;
            threatBonus[c][t] = 0;
        }
    }
    for (const Entry& e : lineTargets) lineTargetBonus[e.attacker][e.target] = packScore(e.opening, e.endgame);
    for (const Entry& e : threats) threatBonus[e.attacker][e.target] = packScore(e.opening, e.endgame);
    // Must follow the two loops above, since it copies the white rows they fill.
    mirrorBlackRows(lineTargetBonus);
    mirrorBlackRows(threatBonus);
}

static void initKnightPairZoneAndPawnFiles() {
    // One base square for each file. On files b and g the zone begins two ranks further up than on
    // the other six.
    static const int32_t zoneBases[8] = {A3, B5, C3, D3, E3, F3, G5, H3};
    Bitboard zone = 0;
    for (int32_t i = 0; i < 8; i++) zone |= pawnFrontSpan[WHITE][zoneBases[i]];
    knightPairWinZone[WHITE] = zone;
    knightPairWinZone[BLACK] = mirrorBitboard(zone);
    // These hold just the rank 1 bit of each file, one bit standing for the whole file. Pawns
    // never stand on rank 1, so testing these masks directly against a pawn bitboard gives an
    // empty result.
    pawnFilesAC = squareBit[A1] | squareBit[C1];
    pawnFilesFH = squareBit[F1] | squareBit[H1];
    pawnFilesAB = squareBit[A1] | squareBit[B1];
    pawnFilesGH = squareBit[G1] | squareBit[H1];
}

// Both sources are written rank 8 first.
static void initCopiedTables() {
    static const int32_t centreSource[64] = {
        0, 0, 0, 0, 0, 0, 0, 0,
        1, 1, 2, 2, 2, 2, 1, 1,
        1, 2, 3, 3, 3, 3, 2, 1,
        1, 2, 3, 5, 5, 3, 2, 1,
        1, 2, 3, 5, 5, 3, 2, 1,
        1, 2, 3, 3, 3, 3, 2, 1,
        1, 1, 2, 2, 2, 2, 1, 1,
        0, 0, 0, 0, 0, 0, 0, 0,
    };
    // Seen from White's side: g1 and b1 cost nothing, e1 costs 5, and every square from rank 4
    // upwards costs 15. Unlike the centre table it is not symmetric between the ranks, so the flip
    // in copyTableRows matters here.
    static const int32_t kingDangerSource[64] = {
        15, 15, 15, 15, 15, 15, 15, 15,
        15, 15, 15, 15, 15, 15, 15, 15,
        15, 15, 15, 15, 15, 15, 15, 15,
        15, 15, 15, 15, 15, 15, 15, 15,
        15, 15, 15, 15, 15, 15, 15, 15,
        7, 10, 12, 12, 12, 12, 10, 7,
        2, 2, 4, 8, 8, 4, 2, 2,
        2, 0, 2, 5, 5, 2, 0, 2,
    };
    copyTableRows(centreSource, centreProfile);
    copyTableRows(kingDangerSource, kingDangerBase);
}

// Works from the board module's tables (squareBit, distance, emptyBoardAttacks, pawnFrontSpan and
// others), which must be ready beforehand. No step reports a failure, so the result is 0 in every
// case.
int32_t initEvaluationModule() {
    initConstantMasks();
    initPawnAndKingMasks();
    initMatingDriveTables();
    initKingPawnSources();
    initKingDangerTable();
    initAttackTables();
    initKnightPairZoneAndPawnFiles();
    initMaterialScaleTable(); // after the masks it reads, before the copied rows
    initCopiedTables();
    return 0;
}

// ---------------------------------------------------------------- static evaluation

void startEvaluation(const Position* position, EvaluationState* state, PawnStructureEntry* pawnCache,
                     KingShelterEntry* kingShelterCache) {
    // The score and both king dangers are cleared here and not in setUpEvaluation. Running the
    // body again without this call would add to the sums of the previous position.
    state->score = 0;
    state->kingDanger[WHITE] = 0;
    state->kingDanger[BLACK] = 0;
    // Has to be stored before the prefetch, which is handed the state and not the cache itself.
    state->kingShelterCache = kingShelterCache;
    prefetchKingShelterEntries(position, state);
    // Must come before setUpEvaluation, which builds its areas from the pawn attacks of both
    // colours.
    loadPawnStructure(position, state, pawnCache);
}

bool isBitbaseDraw(const Position* position) {
    // The first test guards the probe, so the bitbase is asked about king-and-pawn endings alone.
    return isKingPawnEnding(position) && probeEndgameBitbase(position) == 0;
}

namespace {

template <int32_t C> void setUpColor(const Position* position, EvaluationState* state) {
    constexpr int32_t O = 1 - C;
    const Bitboard men = position->piecesOfColor[C];
    // Mobility leaves out squares held by own men and those covered by enemy pawns; squares
    // occupied by enemy men stay in unless a pawn guards them.
    state->mobilityArea[C] = ~men & ~state->pawnAttacks[O];
    // Counts pawn protection alone: a knight defended by a rook is still in this set.
    state->undefendedMen[C] = men & ~state->pawnAttacks[C];
    state->threats[C] = 0;
    state->menInEnemyHalf[C] = 0;
    // Starts with the pawn attacks; mergePieceAttacks and later mergeQueenAttacks add the rest.
    // King moves are not added by either.
    state->attacks[C] = state->pawnAttacks[C];
    state->knightAttacks[C] = 0;
    state->bishopAttacks[C] = 0;
    state->rookAttacks[C] = 0;
    state->queenAttacks[C] = 0;
    state->lineSources[C] = 0;
    const Bitboard neighbours = getKingAttacks(position->kingSquare[C]);
    // The neighbours and the same squares moved one rank forward. A king on g1 gets f1, h1, f2,
    // g2, h2, f3, g3 and h3. Its own square is included only when there is a rank behind it, as
    // for a king on e4.
    state->kingZone[C] = neighbours | shiftForward<C>(neighbours);
    // Judged by the opponent's pieces: this king counts as endangered only while the other side
    // has a queen and enough company for it.
    state->kingSafetyActive[C] = hasQueen(position, O) && getNonPawnCount(position, O) >= 3;
    state->kingAttack[C] = 0;
    state->kingZoneHits[C] = 0;
}

// Pawns of the colour whose square in front is occupied.
template <int32_t C> int32_t countBlockedPawns(const Position* position) {
    return countBits(shiftForward<C>(position->piecesOfCode[PAWN + C]) & position->allPieces);
}

// The king on its back rank with no square in front of it (on the next
// rank) that is neither attacked nor held by an own pawn that cannot move.
template <int32_t C> void evaluateBackRankOf(const Position* position, EvaluationState* state) {
    constexpr int32_t O = 1 - C;
    const int32_t king = position->kingSquare[C];
    if (relativeRank<C>(king) != 0) return;
    const Bitboard pawns = position->piecesOfCode[PAWN + C];
    // A pawn is stuck behind another own pawn or any enemy man. An own piece in front does not
    // make it stuck, as the piece can move away.
    const Bitboard stuckPawns = pawns & shiftBackward<C>(pawns | position->piecesOfColor[O]);
    // Reads the enemy's complete attacks, so it must run after mergeQueenAttacks. A square held by
    // an own piece or a movable pawn still counts as free: with pawns on f2, g2 and h2 and nothing
    // in front of them, a king on g1 is not penalised unless the enemy attacks all three squares.
    const Bitboard free = getKingAttacks(king) & relativeRankMask<C>(1) & ~state->attacks[O] & ~stuckPawns;
    if (free == 0) addPenalty(state, C, packScore(10, 15));
}

// Squares of the colour's space area that are not held by own pawns, not
// attacked by enemy pawns and not attacked by the enemy alone, plus those of
// them one or two squares behind an own pawn. The area lies in the colour's
// own half of the board, so one count takes both sets: the second one moved
// into the other half.
template <int32_t C> int32_t countSpace(const Position* position, const EvaluationState* state) {
    constexpr int32_t O = 1 - C;
    const Bitboard pawns = position->piecesOfCode[PAWN + C];
    // A square attacked by both sides still counts; it drops out when the enemy attacks it and no
    // own pawn or piece does.
    const Bitboard space = spaceArea[C] & ~pawns & ~state->pawnAttacks[O] & ~(state->attacks[O] & ~state->attacks[C]);
    const Bitboard behind = shiftBackward<C>(pawns);
    const Bitboard sheltered = space & (behind | shiftBackward<C>(behind));
    // Example without enemy attacks: with a lone white pawn on e4, 11 of the 12 squares remain,
    // and e3 and e2 lie behind the pawn and count twice, giving 13. For Black the space is moved
    // down and the sheltered set stays, so the halves never overlap.
    return countBits(C == WHITE ? space | (sheltered << 32) : (space >> 32) | sheltered);
}

} // namespace

void setUpEvaluation(const Position* position, EvaluationState* state) {
    // Each call reads the other colour's pawn attacks but nothing the other call writes, so the
    // two can run in either order.
    setUpColor<WHITE>(position, state);
    setUpColor<BLACK>(position, state);
}

void mergePieceAttacks(EvaluationState* state) {
    for (int32_t c = WHITE; c <= BLACK; c++) {
        // Queens are held back until after evaluateKingSafety, so getKingDanger sees attack sets
        // without queen attacks.
        state->attacks[c] |= state->knightAttacks[c] | state->bishopAttacks[c] | state->rookAttacks[c];
    }
}

// The dangers are plain values: they act on the opening half.
void evaluateKingSafety(const Position* position, EvaluationState* state) {
    for (int32_t c = WHITE; c <= BLACK; c++) {
        int32_t danger = getKingDanger(position, state, c);
        addPenalty(state, c, danger);
        // Keeps the larger value, so this step can raise a danger already recorded but not lower
        // it. The score receives the new danger in either case.
        if (danger > state->kingDanger[c]) state->kingDanger[c] = danger;
    }
}

void mergeQueenAttacks(EvaluationState* state) {
    // Completes the attack sets that evaluateBackRank and evaluateSpace read.
    for (int32_t c = WHITE; c <= BLACK; c++) state->attacks[c] |= state->queenAttacks[c];
}

void evaluateBlockedPawns(const Position* position, EvaluationState* state) {
    int32_t difference = countBlockedPawns<WHITE>(position) - countBlockedPawns<BLACK>(position);
    // One signed penalty covers both sides: with three blocked white pawns against one black,
    // White loses twice (3, 10), that is 6 in the opening and 20 in the endgame. A negative
    // difference becomes a gain for White.
    addPenalty(state, WHITE, multiplyPacked(packScore(3, 10), difference));
}

void evaluateBareKingDrive(const Position* position, EvaluationState* state) {
    if (position->pawnCount[WHITE] != 0 || position->pawnCount[BLACK] != 0) return;
    for (int32_t weak = WHITE; weak <= BLACK; weak++) {
        if (isBareKingDriveCase(position, weak)) {
            int32_t v = getBareKingDrive(position, weak);
            // The same value goes in both halves, so the drive weighs the same in every game
            // phase. The loop then ends, so at most one side is treated as the weak one.
            addPenalty(state, weak, packScore(v, v));
            return;
        }
    }
}

void evaluateOutsideMen(const Position* position, EvaluationState* state) {
    int32_t white = countBits(position->piecesOfColor[WHITE] & blackHalf);
    int32_t black = countBits(position->piecesOfColor[BLACK] & whiteHalf);
    // The bonus per man itself grows with the number of men across, so the product rises faster
    // than the count. With 3 men across and a counter of 2, five times the bonus for 3 is added.
    // The result is a plain value and so acts on the opening half.
    int32_t value = (white + state->menInEnemyHalf[WHITE]) * getOutsideMenBonus(white) -
                    (black + state->menInEnemyHalf[BLACK]) * getOutsideMenBonus(black);
    addBonus(state, WHITE, value);
}

void evaluateBackRank(const Position* position, EvaluationState* state) {
    evaluateBackRankOf<WHITE>(position, state);
    evaluateBackRankOf<BLACK>(position, state);
}

void evaluateSpace(const Position* position, EvaluationState* state) {
    int32_t minors = countBits(position->piecesOfCode[WHITE_KNIGHT] | position->piecesOfCode[BLACK_KNIGHT] |
                               position->piecesOfCode[WHITE_BISHOP] | position->piecesOfCode[BLACK_BISHOP]);
    // Without minor pieces the weight below would be zero, so the space counts can be skipped.
    if (minors == 0) return;
    // The square of the minor count makes space matter while many are on the board: an advantage
    // of 3 squares gives 64 * 3 / 4 = 48 with eight minors, but 4 * 3 / 4 = 3 with two.
    int32_t v = minors * minors * (countSpace<WHITE>(position, state) - countSpace<BLACK>(position, state));
    // Integer division rounds towards zero, so swapping the colours gives exactly the opposite
    // value: 9 becomes 2 and -9 becomes -2.
    addBonus(state, WHITE, v / 4);
}

void addWhiteThreatBonus(EvaluationState* state) {
    // A single threat earns nothing here, and more than two earn no more than two do.
    if (state->threats[WHITE] > 1) addBonus(state, WHITE, packScore(15, 25));
}

void addBlackThreatBonus(EvaluationState* state) {
    if (state->threats[BLACK] > 1) addBonus(state, BLACK, packScore(15, 25));
}

void evaluateThreats(EvaluationState* state) {
    addWhiteThreatBonus(state);
    addBlackThreatBonus(state);
}

// The order of these steps matters: pieces fill the attack sets, king safety runs before the
// queens are merged, and the back-rank and space terms need the merged sets. The threat bonus
// reads counters that setUpEvaluation clears.
void evaluatePositionBody(const Position* position, EvaluationState* state) {
    setUpEvaluation(position, state);
    evaluatePieces(position, state);
    mergePieceAttacks(state);
    evaluateKingSafety(position, state);
    mergeQueenAttacks(state);
    evaluateBlockedPawns(position, state);
    evaluatePassedPawns(position, state);
    evaluateBareKingDrive(position, state);
    evaluateOutsideMen(position, state);
    evaluateBackRank(position, state);
    evaluateSpace(position, state);
    evaluateThreats(state);
}

namespace {

// The blend of a positional sum with the piece-square balance, the tempo and
// the material imbalance, for the side to move.
int32_t blendForSideToMove(const Position* position, int32_t positional) {
    // The terms are summed from White's point of view, so Black's tempo enters as a negative value
    // and the sign is turned just once, at the return.
    int32_t tempo = position->activeColor == WHITE ? packScore(20, 10) : packScore(-20, -10);
    int32_t total = addPacked(addPacked(positional, position->pieceSquareBalance),
                              addPacked(tempo, evaluateMaterialImbalance(position)));
    // The packed halves become one number only after all terms are added.
    int32_t value = interpolateScore(total, position);
    return position->activeColor == WHITE ? value : -value;
}

} // namespace

int32_t getFinalScore(const Position* position, EvaluationState* state) {
    return blendForSideToMove(position, state->score);
}

int32_t getGamePhase(const Position* position) {
    int32_t weight = 0;
    for (int32_t code = KING; code < 16; code++) {
        weight += phaseWeightOfPiece[code] * countBits(position->piecesOfCode[code]);
    }
    return phaseFromWeight(weight);
}

int32_t evaluatePosition(Position* position, EvaluationState* state, PawnStructureEntry* pawnCache,
                         KingShelterEntry* kingShelterCache) {
    // Runs even when the bitbase then settles the result. After such a draw the state holds the
    // pawn data, but the attack sets have not been set up for this position.
    startEvaluation(position, state, pawnCache, kingShelterCache);
    // A drawn king-and-pawn ending; other ones are evaluated in full.
    if (isBitbaseDraw(position)) return 0;
    evaluatePositionBody(position, state);
    return getFinalScore(position, state);
}

// ---------------------------------------------------------------- small helpers

int32_t getRaceDistance(int32_t a, int32_t color, int32_t b) {
    // When a is level with b or behind it, the ranks are ignored and only the files between them
    // count. For White, e1 against e4 gives 0, while g8 against e4 gives the full distance of 4.
    bool ahead = color == WHITE ? rankOf(a) > rankOf(b) : rankOf(a) < rankOf(b);
    return ahead ? distance[a][b] : fileDistance[a][b];
}

bool isPawnRammedAndSafe(const Position* position, const EvaluationState* state, int32_t square,
                         int32_t color) {
    // The square must not lie on the colour's last rank, or the front index would leave the board.
    // A square holding a pawn meets this.
    int32_t front = square + (color == WHITE ? 8 : -8);
    return position->piece[front] == PAWN + 1 - color && !testSquare(state->pawnAttackReach[1 - color], square);
}

namespace {

int32_t getXrayAttacker(const Position* position, int32_t color, int32_t square, int32_t from, bool anyCode,
                        bool noQueens, int32_t kind) {
    Bitboard candidates = position->piecesOfCode[kind + color];
    // Queens join the candidates by default, since they move along both kinds of line.
    if (!noQueens) candidates |= position->piecesOfCode[QUEEN + color];
    Bitboard lines = kind == ROOK ? getRookAttacks(square, position->allPieces)
                                  : getBishopAttacks(square, position->allPieces);
    Bitboard found = lines & squaresBeyond[square][from] & candidates;
    if (found == 0) return NO_PIECE;
    int32_t code = position->piece[popHighestSquare(&found)];
    // Without anyCode a found queen is rejected, and a rook or bishop counts only when the piece
    // on the from square is a queen.
    if (anyCode || (pieceType(code) == kind && pieceType(position->piece[from]) == QUEEN)) return code;
    return NO_PIECE;
}

} // namespace

int32_t getBishopXrayAttacker(const Position* position, int32_t color, int32_t square, int32_t from,
                              bool anyCode, bool noQueens) {
    return getXrayAttacker(position, color, square, from, anyCode, noQueens, BISHOP);
}

int32_t getRookXrayAttacker(const Position* position, int32_t color, int32_t square, int32_t from, bool anyCode,
                            bool noQueens) {
    return getXrayAttacker(position, color, square, from, anyCode, noQueens, ROOK);
}

int32_t getPasserKingFileSpan(const Position* position, const EvaluationState* state, int32_t color) {
    // The enemy king is part of the set, so the set is never empty, even without passed pawns.
    return getFileSpan(state->passedPawns[color] | squareBit[position->kingSquare[1 - color]]);
}

int32_t getPawnKingFileSpan(const Position* position, int32_t color) {
    return getFileSpan(position->piecesOfCode[PAWN + color] | squareBit[position->kingSquare[1 - color]]);
}

bool hasSymmetricOfficers(const Position* position) {
    for (int32_t type : {QUEEN, ROOK, BISHOP, KNIGHT}) {
        // Adding 1 to a white code gives the black one. Pawns are not compared, nor are the square
        // colours of the bishops.
        if (countBits(position->piecesOfCode[type]) != countBits(position->piecesOfCode[type + 1])) return false;
    }
    return true;
}

int32_t evaluateMaterialOnly(const Position* position) {
    // A zero positional sum still leaves the piece-square balance, the tempo and the imbalance in
    // the result.
    return blendForSideToMove(position, 0);
}

int32_t getPieceMaterial(const Position* position, int32_t color) {
    // Each non-pawn piece counts 300, with the king taken out by the subtraction; rooks and queens
    // are topped up to 500 and 950. Queen, rook and knight give 900 + 200 + 650 = 1750.
    return 300 * (getNonPawnCount(position, color) - 1) + 200 * countBits(position->piecesOfCode[ROOK + color]) +
           650 * countBits(position->piecesOfCode[QUEEN + color]);
}

bool isScoreAgainstSideToMove(const Position* position, int32_t score) {
    // The score is read from White's point of view. Zero counts against neither side.
    return position->activeColor == BLACK ? score > 0 : score < 0;
}

Bitboard getStuckPawns(const Position* position, const EvaluationState* state, int32_t color) {
    const int32_t other = 1 - color;
    // A pawn protected by another own pawn is left out, whatever stands in front of it.
    const Bitboard pawns = position->piecesOfCode[PAWN + color] & ~state->pawnAttacks[color];
    const Bitboard blocking = position->piecesOfCode[PAWN + color] | position->piecesOfColor[other] |
                              state->pawnAttacks[other];
    // Moves the blocking squares back onto the pawns they hold up. An unprotected white pawn on e4
    // is stuck when a black pawn on d6 covers e5, even if e5 is empty.
    return pawns & (color == WHITE ? blocking >> 8 : blocking << 8);
}

MaterialCodeFields unpackMaterialCode(int32_t code) {
    return splitMaterialCode(code);
}
