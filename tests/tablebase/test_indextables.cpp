// Index tables and group functions: built once, the run-time totals equal
// the ones computed when the program was built, the named group functions
// are the groups the index descriptions use, the anchor rule, Mirrored
// functions, and the slot order of identical men.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tablebase/indexdescription.h"
#include "table_positions.h"

namespace {

TEST(TablebaseIndexTables, BuiltOnceWithTheTotalsKnownAtBuildTime) {
    initIndexTables();
    ASSERT_TRUE(indexTablesBuilt);
    const void* tables[3] = {legalSquareOrdinal, groupStartPawnful, groupStartPawnless};
    initIndexTables();
    EXPECT_EQ(tables[0], static_cast<const void*>(legalSquareOrdinal));
    EXPECT_EQ(tables[1], static_cast<const void*>(groupStartPawnful));
    EXPECT_EQ(tables[2], static_cast<const void*>(groupStartPawnless));
    EXPECT_EQ(INDEX_TABLE_BYTES, 988224u);
    for (int32_t g = 0; g < PAWNFUL_GROUPS; g++) {
        EXPECT_EQ(groupTotalPawnful[g], indexTableTotals.pawnful[g]) << g;
        EXPECT_EQ(groupStartPawnful[g][0], 0);
        for (int32_t p = 1; p < PAWNFUL_KING_PAIRS; p++) {
            ASSERT_LT(groupStartPawnful[g][p - 1], groupStartPawnful[g][p]) << g;
        }
        EXPECT_LT(groupStartPawnful[g][PAWNFUL_KING_PAIRS - 1], groupTotalPawnful[g]);
    }
    for (int32_t g = 0; g < PAWNLESS_GROUPS; g++) {
        EXPECT_EQ(groupTotalPawnless[g], indexTableTotals.pawnless[g]) << g;
        EXPECT_EQ(groupStartPawnless[g][0], 0);
        for (int32_t p = 1; p < PAWNLESS_KING_PAIRS; p++) {
            ASSERT_LT(groupStartPawnless[g][p - 1], groupStartPawnless[g][p]) << g;
        }
    }
    for (int32_t type = 0; type < INDEX_TYPE_COUNT; type++) {
        for (int32_t k = 0; k < 64; k++) {
            EXPECT_EQ(legalSquareCount[type][k], legalSquareTablesAtBuild.count[type][k]);
        }
    }
}

// The function name a group has by the naming rule.
std::string groupFunctionName(const GroupForm& form) {
    const char* words[INDEX_TYPE_COUNT] = {"FreePawn", "Pawn", "Knight", "Bishop", "Rook", "Queen"};
    std::string name;
    for (int32_t i = 0; i < form.group.count;) {
        int32_t run = 1;
        while (i + run < form.group.count && form.group.type[i + run] == form.group.type[i]) {
            run++;
        }
        name += words[form.group.type[i]];
        name += run == 2 ? "Pair" : run == 3 ? "Triple" : "";
        i += run;
    }
    name += form.group.pawnful ? "Pawnful" : "Pawnless";
    name += form.mirrored ? "Mirrored" : "";
    return name;
}

#define GROUP_FUNCTION_NAME(Name) #Name,
const char* const namedGroupFunctions[] = {INDEX_GROUP_FUNCTIONS(
    GROUP_FUNCTION_NAME, GROUP_FUNCTION_NAME, GROUP_FUNCTION_NAME)};
#undef GROUP_FUNCTION_NAME

// The named group functions are every plain group but the free pawns', and
// the Mirrored forms that some index function uses.
TEST(TablebaseIndexTables, NamedGroupFunctionsAreTheGroupsInUse) {
    std::set<std::string> expected;
    for (int32_t g = 0; g < 55; g++) {
        expected.insert(groupFunctionName({indexGroup(true, g), false, static_cast<int16_t>(g)}));
    }
    for (int32_t g = 0; g < PAWNLESS_GROUPS; g++) {
        expected.insert(groupFunctionName({indexGroup(false, g), false, static_cast<int16_t>(g)}));
    }
    std::set<std::string> used;
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        for (int32_t side = 0; side < 2; side++) {
            const SideDescription d = describeSide(id, side);
            if (d.groupKind != KING_PAIR_ONLY) {
                used.insert(groupFunctionName(d.group));
                expected.insert(groupFunctionName(d.group));
            }
            if (d.epPieceCount > 0) {
                EXPECT_FALSE(d.epGroup.mirrored);
                used.insert(groupFunctionName(d.epGroup));
            }
        }
    }
    std::set<std::string> named(std::begin(namedGroupFunctions), std::end(namedGroupFunctions));
    EXPECT_EQ(named.size(), 98u);
    EXPECT_EQ(named, expected);
    for (const char* name : namedGroupFunctions) {
        const GroupForm form = parseGroupFunctionName(name);
        EXPECT_EQ(groupFunctionName(form), name);
        EXPECT_GE(form.number, 0) << name;
        if (form.mirrored) {
            EXPECT_TRUE(used.count(name)) << name;
        }
    }
}

// The anchor's square lowers a man's ordinal only when it is among the
// squares counted beside the second king: not for a knight a knight's move
// from it.
TEST(TablebaseIndexTables, AnchorLowersOrdinalsOnlyWhereCounted) {
    initIndexTables();
    const int8_t knight[1] = {INDEX_TYPE_KNIGHT}, bishop[1] = {INDEX_TYPE_BISHOP};
    const int32_t k = indexGroupNumber(false, 1, knight), b = indexGroupNumber(false, 1, bishop);
    // c2 is a knight's move from the anchor a1; c1 is not.
    EXPECT_EQ(legalSquareOrdinal[INDEX_TYPE_KNIGHT][C2][A1], EXCLUDED_SQUARE);
    EXPECT_EQ(indexKingsKnightPawnless(A1, H8, C2),
              uint64_t(groupStartPawnless[k][kingPairIndexPawnless[A1][C2]] +
                       legalSquareOrdinal[INDEX_TYPE_KNIGHT][C2][H8]));
    EXPECT_EQ(indexKingsKnightPawnless(A1, H8, C1),
              uint64_t(groupStartPawnless[k][kingPairIndexPawnless[A1][C1]] +
                       legalSquareOrdinal[INDEX_TYPE_KNIGHT][C1][H8] - 1));
    EXPECT_EQ(indexKingsBishopPawnless(A1, H8, C2),
              uint64_t(groupStartPawnless[b][kingPairIndexPawnless[A1][C2]] +
                       legalSquareOrdinal[INDEX_TYPE_BISHOP][C2][H8] - 1));
    // A man below the anchor keeps its ordinal.
    EXPECT_EQ(indexKingsBishopPawnless(B1, A1, D1),
              uint64_t(groupStartPawnless[b][kingPairIndexPawnless[B1][D1]] +
                       legalSquareOrdinal[INDEX_TYPE_BISHOP][D1][A1]));
}

// Random squares of a group that the pair admits, the men on squares
// allowed beside the second king; mirror = 56 for Mirrored functions.
bool randomGroupSquares(TestRandom& random, const GroupForm& form, int32_t* anchor,
                        int32_t* men, int32_t* second) {
    const int32_t mirror = form.mirrored ? 56 : 0;
    const int16_t(*pairs)[64] = form.group.pawnful ? kingPairIndexPawnful : kingPairIndexPawnless;
    *anchor = random.below(64);
    *second = random.below(64);
    if (pairs[*anchor ^ mirror][*second ^ mirror] == ILLEGAL_KING_PAIR) {
        return false;
    }
    uint64_t used = (uint64_t(1) << *anchor) | (uint64_t(1) << *second);
    for (int32_t i = 0; i < form.group.count; i++) {
        men[i] = random.below(64);
        if ((used >> men[i] & 1) ||
            !isSquareAllowed(form.group.type[i], *second ^ mirror, men[i] ^ mirror)) {
            return false;
        }
        used |= uint64_t(1) << men[i];
    }
    return true;
}

template <GroupForm F>
void expectMirroredIsPlainOfTheReflection(TestRandom& random) {
    constexpr GroupForm plain = groupForm(true, F.group.count, F.group.type, false);
    int32_t done = 0;
    while (done < 2000) {
        int32_t a, men[3], b;
        if (!randomGroupSquares(random, F, &a, men, &b)) {
            continue;
        }
        int32_t reflected[3];
        for (int32_t i = 0; i < F.group.count; i++) {
            reflected[i] = men[i] ^ 56;
        }
        const uint64_t value = checkedGroupValue<F>(a, men, b);
        ASSERT_LT(value, uint64_t(groupTotalPawnful[F.number]));
        ASSERT_EQ(value, checkedGroupValue<plain>(a ^ 56, reflected, b ^ 56));
        done++;
    }
}

TEST(TablebaseIndexTables, MirroredFunctionsReflectTheBoardFirst) {
    initIndexTables();
    TestRandom random{12345};
    EXPECT_EQ(indexKingsPawnPawnfulMirrored(A8, A7, C8), indexKingsPawnPawnful(A1, A2, C1));
    EXPECT_EQ(indexKingsRookPawnPawnfulMirrored(C6, H1, B3, F4),
              indexKingsRookPawnPawnful(C3, H8, B6, F5));
    expectMirroredIsPlainOfTheReflection<parseGroupFunctionName("PawnPawnfulMirrored")>(random);
    expectMirroredIsPlainOfTheReflection<parseGroupFunctionName("PawnPairPawnfulMirrored")>(random);
    expectMirroredIsPlainOfTheReflection<parseGroupFunctionName("QueenPawnPawnfulMirrored")>(random);
    expectMirroredIsPlainOfTheReflection<parseGroupFunctionName("FreePawnPawnfulMirrored")>(random);
    expectMirroredIsPlainOfTheReflection<parseGroupFunctionName("FreePawnTriplePawnfulMirrored")>(
        random);
}

template <GroupForm F>
void expectSlotOrderFree(TestRandom& random) {
    int32_t done = 0;
    while (done < 2000) {
        int32_t a, men[3], b;
        if (!randomGroupSquares(random, F, &a, men, &b)) {
            continue;
        }
        const uint64_t value = checkedGroupValue<F>(a, men, b);
        const int32_t n = F.group.count;
        int32_t swapped[3] = {men[0], men[1], men[2]};
        // Exchange the two last men (the pair of KnightPawnPair) or the first
        // two (BishopPairKnight), or rotate a triple.
        if (n == 3 && F.group.type[0] == F.group.type[2]) {
            swapped[0] = men[1], swapped[1] = men[2], swapped[2] = men[0];
        } else if (F.group.type[0] == F.group.type[1]) {
            swapped[0] = men[1], swapped[1] = men[0];
        } else {
            swapped[1] = men[2], swapped[2] = men[1];
        }
        ASSERT_EQ(checkedGroupValue<F>(a, swapped, b), value);
        done++;
    }
}

TEST(TablebaseIndexTables, SlotOrderOfIdenticalMenDoesNotMatter) {
    initIndexTables();
    TestRandom random{777};
    EXPECT_EQ(indexKingsBishopKnightPairPawnless(A1, C3, E4, F6, H8),
              indexKingsBishopKnightPairPawnless(A1, C3, F6, E4, H8));
    expectSlotOrderFree<parseGroupFunctionName("KnightPawnPairPawnful")>(random);
    expectSlotOrderFree<parseGroupFunctionName("BishopPairKnightPawnless")>(random);
    expectSlotOrderFree<parseGroupFunctionName("RookTriplePawnless")>(random);
    expectSlotOrderFree<parseGroupFunctionName("FreePawnPairPawnfulMirrored")>(random);
    expectSlotOrderFree<parseGroupFunctionName("PawnTriplePawnful")>(random);
}

// Both normalisations leave every square on the board and put the kings on
// an admitted pair.
TEST(TablebaseIndexTables, NormalisationAdmitsEveryKingPairApart) {
    for (int32_t a = 0; a < 64; a++) {
        for (int32_t b = 0; b < 64; b++) {
            for (int32_t flip = 0; flip < 2; flip++) {
                int32_t pawnful[2] = {a, b}, pawnless[2] = {a, b};
                normaliseSquares(true, a, b, flip, pawnful, 2);
                normaliseSquares(false, a, b, flip, pawnless, 2);
                const bool apart = isSquareAllowed(INDEX_TYPE_QUEEN, a, b);
                EXPECT_EQ(kingPairIndexPawnful[pawnful[0]][pawnful[1]] != ILLEGAL_KING_PAIR, apart);
                EXPECT_EQ(kingPairIndexPawnless[pawnless[0]][pawnless[1]] != ILLEGAL_KING_PAIR, apart);
            }
        }
    }
    // The anchor on the diagonal: the second king below stays, above it is
    // transposed.
    int32_t below[3] = {B2, G1, H8}, above[3] = {B2, A7, H8};
    normaliseSquares(false, B2, G1, 0, below, 3);
    normaliseSquares(false, B2, A7, 0, above, 3);
    EXPECT_EQ(below[1], G1);
    EXPECT_EQ(below[2], H8);
    EXPECT_EQ(above[1], G1);
    // Pawnful with flip: ranks reversed, the anchor on files a-d.
    int32_t flipped[2] = {G2, C7};
    normaliseSquares(true, G2, C7, 1, flipped, 2);
    EXPECT_EQ(flipped[0], B7);
    EXPECT_EQ(flipped[1], F2);
}

} // namespace
