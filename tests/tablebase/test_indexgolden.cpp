// Every worked number of the tablebase indexing, one row each: king-pair
// numbers, legal-square counts, group totals, group function and index
// function results, en-passant codes and regions, six-men indices.
#include <gtest/gtest.h>

#include <functional>

#include "tablebase/enpassant.h"
#include "tablebase/indexfunctions.h"
#include "tablebase/indexdescription.h"
#include "table_positions.h"

namespace {

// One worked number: a call that computes it and the literal it must equal. The call is stored
// rather than its result because goldenRows is initialised before main, while the index tables are
// only ready once the test has run initIndexTables.
struct GoldenRow {
    const char* what;
    std::function<uint64_t()> value;
    // Has to be 64 bits wide: the knpknp en-passant row expects 12895814536, which is beyond 32
    // bits.
    uint64_t expected;
};

// The index of the table's function for the side, with the men given as
// text ("Kg6 Bf5 Ne4") for the side written first and the other side.
uint64_t indexOf(const char* table, int32_t side, const char* white, const char* black,
                 int32_t epSquare = NO_EN_PASSANT, int32_t flip = 0) {
    PieceList lists[2];
    setPieceList(lists[0], white);
    setPieceList(lists[1], black);
    const TablebaseDescriptor& d = tablebaseDescriptors[tableIdOf(table)];
    // The list written first is passed first for either side to move; only the choice of function
    // depends on side. In the krbnkn row with BLACK, the king and knight on b1 and d4 are the
    // mover's men although they are the second list.
    return d.indexFunction[side](&lists[0], &lists[1], epSquare, flip);
}

// Counts the entries of a king-pair table that hold a real number. A negative anchor counts the
// whole table, a square from 0 to 63 just the row of that first king. The pawnless rows add up: 33
// for a1, 58 for each of b1, c1 and d1, 30 for each of b2, c3 and d4, 55 for each of c2, d2 and
// d3, together 462.
uint64_t admittedPairs(const int16_t (*pairs)[64], int32_t anchor) {
    uint64_t n = 0;
    for (int32_t a = 0; a < 64; a++) {
        for (int32_t b = 0; b < 64; b++) {
            // The condition is added as 0 or 1, so pairs outside the requested row are still
            // visited but contribute nothing.
            n += pairs[a][b] != ILLEGAL_KING_PAIR && (anchor < 0 || a == anchor);
        }
    }
    return n;
}

// Smallest or largest number of squares a man of this type can have over all 64 king squares. For
// a rook the extremes are 59, with the king away from the edge (64 less its own square and four
// neighbours), and 61 in a corner, where only two neighbours drop out.
uint64_t countRange(int32_t type, bool highest) {
    // Each start value is one that no count can beat from the wrong side: a count is at least 0
    // and at most 64, so the first king square already replaces or equals it.
    int32_t result = highest ? 0 : 64;
    for (int32_t k = 0; k < 64; k++) {
        const int32_t n = legalSquareCount[type][k];
        result = highest ? (n > result ? n : result) : (n < result ? n : result);
    }
    return static_cast<uint64_t>(result);
}

// Size of the group made of both kings and one man. For the free pawn, 1806 king pairs times 48
// squares is 86688; the first king stands on ranks 2 to 7 in 1338 pairs and so does the second,
// each time taking one square away, which leaves 84012.
uint64_t oneManTotal(bool pawnful, int32_t type) {
    const int8_t types[1] = {static_cast<int8_t>(type)};
    const int32_t number = indexGroupNumber(pawnful, 1, types);
    // The group number is only meaningful in the array that matches the pawnful flag it was
    // computed with, so the same flag must choose both.
    return static_cast<uint64_t>(pawnful ? groupTotalPawnful[number] : groupTotalPawnless[number]);
}

// Scans both arrays of totals, so a new group that outgrows the rest changes the result and fails
// its row, even if no other row names that group.
uint64_t largestTotal() {
    int64_t largest = 0;
    for (int64_t total : groupTotalPawnful) {
        largest = total > largest ? total : largest;
    }
    for (int64_t total : groupTotalPawnless) {
        largest = total > largest ? total : largest;
    }
    return static_cast<uint64_t>(largest);
}

// First index of the en-passant region; ordinary positions stay below it. For kpkp it is 3838208.
// With kings e1 and e8, pawns d5 and e5 and en passant on e6, the position is mirrored to d1, d8,
// e5 and d6: king pair 229, capture code 3, 14 codes per pair, so 3838208 + 229 * 14 + 3 =
// 3841417.
uint64_t normalRangeOf(const char* table, int32_t side) {
    return describeSide(tableIdOf(table), side).normalRange;
}

// P and FP differ in the squares from which a pawn would give check. Beside a king on e4 a free
// pawn loses only e4 itself, 48 - 1 = 47, while a pawn also loses d3 and f3, which gives 45.
constexpr int32_t P = INDEX_TYPE_PAWN, FP = INDEX_TYPE_FREE_PAWN, N = INDEX_TYPE_KNIGHT,
                  B = INDEX_TYPE_BISHOP, R = INDEX_TYPE_ROOK, Q = INDEX_TYPE_QUEEN;
// Pairs are numbered by first king, then by ascending second king, skipping squares on or next to
// the first. The kings a1, b1 and c1 take 60 + 58 + 58 = 176 numbers; d8 is square 59 and six
// squares before it are skipped for d1, so d1 d8 is 176 + 53 = 229.
const auto& pawnful = kingPairIndexPawnful;
// With the first king on the a1-h8 diagonal the second must be on or below it, hence 36 - 3 = 33
// pairs for a1 and number 33 for the first pair of b1. The pair a1 a3 is not admitted; the knk row
// with those kings is reflected to a1 c1 instead.
const auto& pawnless = kingPairIndexPawnless;

// Rows labelled c and M are parts of the index row beside them: for krbnkn, 5117 * 215940 + 194461
// = 1105159441. Rows with men exchanged repeat the number above, as slot order must not matter.
// With both kings on the diagonal no reflection is applied, so knights on b1 and a2 keep separate
// indices, 12869 and 12876.
const GoldenRow goldenRows[] = {
    // King pairs.
    {"pawnful pair a1 c1", [] { return uint64_t(pawnful[A1][C1]); }, 0},
    {"pawnful pair a1 d1", [] { return uint64_t(pawnful[A1][D1]); }, 1},
    {"pawnful pair b1 d1", [] { return uint64_t(pawnful[B1][D1]); }, 60},
    {"pawnful pair d8 h8 (last)", [] { return uint64_t(pawnful[D8][H8]); }, 1805},
    {"pawnful pairs", [] { return admittedPairs(pawnful, -1); }, 1806},
    {"pawnless pair a1 c1", [] { return uint64_t(pawnless[A1][C1]); }, 0},
    {"pawnless pair b1 d1", [] { return uint64_t(pawnless[B1][D1]); }, 33},
    {"pawnless pair d4 h8 (last)", [] { return uint64_t(pawnless[D4][H8]); }, 461},
    {"pawnless pairs", [] { return admittedPairs(pawnless, -1); }, 462},
    {"pawnless pair a1 a3", [] { return uint64_t(pawnless[A1][A3]); }, 4000},
    {"pawnless pairs of a1", [] { return admittedPairs(pawnless, A1); }, 33},
    {"pawnless pairs of b1", [] { return admittedPairs(pawnless, B1); }, 58},
    {"pawnless pairs of c1", [] { return admittedPairs(pawnless, C1); }, 58},
    {"pawnless pairs of d1", [] { return admittedPairs(pawnless, D1); }, 58},
    {"pawnless pairs of b2", [] { return admittedPairs(pawnless, B2); }, 30},
    {"pawnless pairs of c3", [] { return admittedPairs(pawnless, C3); }, 30},
    {"pawnless pairs of d4", [] { return admittedPairs(pawnless, D4); }, 30},
    {"pawnless pairs of c2", [] { return admittedPairs(pawnless, C2); }, 55},
    {"pawnless pairs of d2", [] { return admittedPairs(pawnless, D2); }, 55},
    {"pawnless pairs of d3", [] { return admittedPairs(pawnless, D3); }, 55},
    // Legal squares beside a king.
    {"free pawn squares beside e4", [] { return uint64_t(legalSquareCount[FP][E4]); }, 47},
    {"pawn squares beside e4", [] { return uint64_t(legalSquareCount[P][E4]); }, 45},
    {"knight squares beside e4", [] { return uint64_t(legalSquareCount[N][E4]); }, 55},
    {"bishop squares beside e4", [] { return uint64_t(legalSquareCount[B][E4]); }, 59},
    {"rook squares beside e4", [] { return uint64_t(legalSquareCount[R][E4]); }, 59},
    {"queen squares beside e4", [] { return uint64_t(legalSquareCount[Q][E4]); }, 55},
    {"free pawn squares, fewest", [] { return countRange(FP, false); }, 47},
    {"free pawn squares, most", [] { return countRange(FP, true); }, 48},
    {"pawn squares, fewest", [] { return countRange(P, false); }, 45},
    {"pawn squares, most", [] { return countRange(P, true); }, 48},
    {"knight squares, fewest", [] { return countRange(N, false); }, 55},
    {"knight squares, most", [] { return countRange(N, true); }, 61},
    {"bishop squares, fewest", [] { return countRange(B, false); }, 59},
    {"bishop squares, most", [] { return countRange(B, true); }, 62},
    {"rook squares, fewest", [] { return countRange(R, false); }, 59},
    {"rook squares, most", [] { return countRange(R, true); }, 61},
    {"queen squares, fewest", [] { return countRange(Q, false); }, 55},
    {"queen squares, most", [] { return countRange(Q, true); }, 60},
    {"free pawn squares beside e1", [] { return uint64_t(legalSquareCount[FP][E1]); }, 48},
    {"free pawn squares beside e8", [] { return uint64_t(legalSquareCount[FP][E8]); }, 48},
    {"pawn squares beside e1", [] { return uint64_t(legalSquareCount[P][E1]); }, 48},
    {"pawn squares beside a8", [] { return uint64_t(legalSquareCount[P][A8]); }, 47},
    {"pawn squares beside e8 (d7 and f7 check)", [] { return uint64_t(legalSquareCount[P][E8]); }, 46},
    // Group totals.
    {"total free pawn", [] { return oneManTotal(true, FP); }, 84012},
    {"total pawn", [] { return oneManTotal(true, P); }, 81664},
    {"total knight", [] { return oneManTotal(true, N); }, 102748},
    {"total bishop", [] { return oneManTotal(true, B); }, 106500},
    {"total rook", [] { return oneManTotal(true, R); }, 105684},
    {"total queen", [] { return oneManTotal(true, Q); }, 100212},
    {"total knight pawnless", [] { return oneManTotal(false, N); }, 26282},
    {"total bishop pawnless", [] { return oneManTotal(false, B); }, 27243},
    {"total rook pawnless", [] { return oneManTotal(false, R); }, 27036},
    {"total queen pawnless", [] { return oneManTotal(false, Q); }, 25635},
    {"largest total of all groups", [] { return largestTotal(); }, 354930000},
    {"total rook-bishop-knight pawnful", [] {
         const int8_t types[3] = {R, B, N};
         // Equals the expected value of the largest-total row, so the two rows together show which
         // group sets that maximum.
         return uint64_t(groupTotalPawnful[indexGroupNumber(true, 3, types)]);
     }, 354930000},
    // Group functions and three- to five-men indices.
    {"indexKingsPawnPawnful a1 a2 c1", [] { return indexKingsPawnPawnful(A1, A2, C1); }, 0},
    {"kpk W Ka1 Pa2 / Kc1", [] { return indexOf("kpk", WHITE, "Ka1 Pa2", "Kc1"); }, 0},
    {"knk W Ka1 Nh1 / Ka3 (transposed)", [] { return indexOf("knk", WHITE, "Ka1 Nh1", "Ka3"); }, 50},
    {"knk W Ka1 Na8 / Kc1", [] { return indexOf("knk", WHITE, "Ka1 Na8", "Kc1"); }, 50},
    {"knk W Kb2 Nb1 / Ke5 (kings on the diagonal)", [] { return indexOf("knk", WHITE, "Kb2 Nb1", "Ke5"); }, 12869},
    {"knk W Kb2 Na2 / Ke5", [] { return indexOf("knk", WHITE, "Kb2 Na2", "Ke5"); }, 12876},
    {"krk W Ke1 Ra1 / Ke8", [] { return indexOf("krk", WHITE, "Ke1 Ra1", "Ke8"); }, 11816},
    {"krk B Ke1 Ra1 / Ke8", [] { return indexOf("krk", BLACK, "Ke1 Ra1", "Ke8"); }, 12585},
    {"kbnk W Kg6 Bf5 Ne4 / Kh8", [] { return indexOf("kbnk", WHITE, "Kg6 Bf5 Ne4", "Kh8"); }, 792735},
    {"kbnk B Kg6 Bf5 Ne4 / Kh8", [] { return indexOf("kbnk", BLACK, "Kg6 Bf5 Ne4", "Kh8"); }, 23754},
    {"kqkr W Kc3 Qd5 / Ka8 Rb7", [] { return indexOf("kqkr", WHITE, "Kc3 Qd5", "Ka8 Rb7"); }, 1198968},
    {"kqkr B Kc3 Qd5 / Ka8 Rb7", [] { return indexOf("kqkr", BLACK, "Kc3 Qd5", "Ka8 Rb7"); }, 54070},
    {"kpkp W Ke1 Pe2 / Ke8 Pe7", [] { return indexOf("kpkp", WHITE, "Ke1 Pe2", "Ke8 Pe7"); }, 492931},
    {"kpkp B Ke1 Pe2 / Ke8 Pe7", [] { return indexOf("kpkp", BLACK, "Ke1 Pe2", "Ke8 Pe7"); }, 492892},
    {"kpkp W Ke1 Pe2 / Ke8 Pe7 flip", [] { return indexOf("kpkp", WHITE, "Ke1 Pe2", "Ke8 Pe7", NO_EN_PASSANT, 1); }, 3721651},
    {"krpkr W Kg1 Ra1 Pc5 / Kd7 Rh6", [] { return indexOf("krpkr", WHITE, "Kg1 Ra1 Pc5", "Kd7 Rh6"); }, 17033257},
    {"krpkr B Kg1 Ra1 Pc5 / Kd7 Rh6", [] { return indexOf("krpkr", BLACK, "Kg1 Ra1 Pc5", "Kd7 Rh6"); }, 256832666},
    {"kbbnk B Kb2 Bc1 Bh3 Nd2 / Kf7", [] { return indexOf("kbbnk", BLACK, "Kb2 Bc1 Bh3 Nd2", "Kf7"); }, 32100675},
    {"kbbnk B bishops exchanged", [] { return indexOf("kbbnk", BLACK, "Kb2 Bh3 Bc1 Nd2", "Kf7"); }, 32100675},
    {"knnkp B Kf3 Ng5 Ne2 / Kh1 Ph2", [] { return indexOf("knnkp", BLACK, "Kf3 Ng5 Ne2", "Kh1 Ph2"); }, 133376334},
    {"knnkp B knights exchanged", [] { return indexOf("knnkp", BLACK, "Kf3 Ne2 Ng5", "Kh1 Ph2"); }, 133376334},
    // En passant.
    {"capture code b5 onto a6", [] { return uint64_t(enPassantCodeWhiteOnePawn(B5, A6)); }, 0},
    {"capture code g5 onto h6", [] { return uint64_t(enPassantCodeWhiteOnePawn(G5, H6)); }, 13},
    {"capture code e5 onto d6", [] { return uint64_t(enPassantCodeWhiteOnePawn(E5, D6)); }, 3},
    {"pawnful pair d1 d8", [] { return uint64_t(pawnful[D1][D8]); }, 229},
    {"kpkp normal range", [] { return normalRangeOf("kpkp", WHITE); }, 3838208},
    {"kpkp W Ke1 Pd5 / Ke8 Pe5 ep e6", [] { return indexOf("kpkp", WHITE, "Ke1 Pd5", "Ke8 Pe5", E6); }, 3841417},
    {"kpkp W Ke1 Pf5 / Ke8 Pe5 ep e6", [] { return indexOf("kpkp", WHITE, "Ke1 Pf5", "Ke8 Pe5", E6); }, 3841423},
    {"kpkp B Ke1 Pe4 / Ke8 Pd4 ep e3", [] { return indexOf("kpkp", BLACK, "Ke1 Pe4", "Ke8 Pd4", E3); }, 3862725},
    {"kppkp W Ka1 Pd5 Pf5 / Kh8 Pe5 ep e6", [] { return indexOf("kppkp", WHITE, "Ka1 Pd5 Pf5", "Kh8 Pe5", E6); }, 83143598},
    {"kppkp W Ka1 Pf5 Pb2 / Kh8 Pe5 ep e6", [] { return indexOf("kppkp", WHITE, "Ka1 Pf5 Pb2", "Kh8 Pe5", E6); }, 83143228},
    {"kppkp B Ka1 Pe4 Pb2 / Kh8 Pd4 ep e3", [] { return indexOf("kppkp", BLACK, "Ka1 Pe4 Pb2", "Kh8 Pd4", E3); }, 89251521},
    {"knpkp W Kb1 Nc3 Pd5 / Kg8 Pe5 ep e6", [] { return indexOf("knpkp", WHITE, "Kb1 Nc3 Pd5", "Kg8 Pe5", E6); }, 218575451},
    {"knpkp B Kb1 Nc3 Pe4 / Kg8 Pf4 ep e3", [] { return indexOf("knpkp", BLACK, "Kb1 Nc3 Pe4", "Kg8 Pf4", E3); }, 231622797},
    // Six men.
    {"knnknn W Kb1 Nc3 Ne4 / Kh8 Na8 Nd8", [] { return indexOf("knnknn", WHITE, "Kb1 Nc3 Ne4", "Kh8 Na8 Nd8"); }, 251307963},
    {"knnknn W black knights exchanged", [] { return indexOf("knnknn", WHITE, "Kb1 Nc3 Ne4", "Kh8 Nd8 Na8"); }, 251307963},
    {"knnknn W c", [] { return indexKingsKnightPairPawnless(B1, C3, E4, H8); }, 141981},
    {"krbnkn B Kh8 Ra8 Bc8 Ne8 / Kb1 Nd4", [] { return indexOf("krbnkn", BLACK, "Kh8 Ra8 Bc8 Ne8", "Kb1 Nd4"); }, 1105159441},
    {"krbnkn B c", [] { return indexKingsKnightPawnless(B1, D4, H8); }, 5117},
    {"krbnkn B M", [] { return describeSide(tableIdOf("krbnkn"), BLACK).waitingRadix; }, 215940},
    {"knpknp W Kb1 Nc3 Pe5 / Kh8 Na8 Pd5", [] { return indexOf("knpknp", WHITE, "Kb1 Nc3 Pe5", "Kh8 Na8 Pd5"); }, 843756220},
    {"knpknp W ep d6", [] { return indexOf("knpknp", WHITE, "Kb1 Nc3 Pe5", "Kh8 Na8 Pd5", D6); }, 12895814536ull},
    {"knpknp W normal range", [] { return normalRangeOf("knpknp", WHITE); }, 12890515113ull},
    {"knpknp W ep region: g(knight)", [] { return indexKingsKnightPawnful(B1, C3, H8); }, 6640},
    {"knpknp B same lists", [] { return indexOf("knpknp", BLACK, "Kb1 Nc3 Pe5", "Kh8 Na8 Pd5"); }, 417562275},
    {"kbpknp W Kb1 Bc2 Pe2 / Kh8 Na8 Pd7", [] { return indexOf("kbpknp", WHITE, "Kb1 Bc2 Pe2", "Kh8 Na8 Pd7"); }, 875987684},
    {"kbpknp W c", [] { return indexKingsBishopPawnPawnful(B1, C2, E2, H8); }, 315898},
    {"kbnpkb B index space", [] { return describeSide(tableIdOf("kbnpkb"), BLACK).indexSpace; }, 18096480000ull},
};

} // namespace

TEST(TablebaseIndex, GoldenTableOfWorkedNumbers) {
    // Must come before the loop, since the rows read the king-pair, square-count and total tables
    // when they are called.
    initIndexTables();
    for (const GoldenRow& row : goldenRows) {
        // A non-fatal check, so one run reports every wrong row by its label. Index rows depend on
        // king pairs and totals, so start with the topmost failure.
        EXPECT_EQ(row.value(), row.expected) << row.what;
    }
}
