// Arguments outside the domain of the index and group functions: a king or
// man off the board, kings on one square or side by side give the invalid
// index, and no input makes a function read outside its tables (the
// AddressSanitizer build checks the latter).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "tablebase/indexfunctions.h"
#include "table_positions.h"

namespace {

struct DomainRow {
    const char* what;
    std::function<uint64_t()> value;
};

// The table's index with the men as text, after changing one slot of a list.
uint64_t indexWith(const char* table, int32_t side, const char* white, const char* black,
                   int32_t list, int32_t slot, int32_t square, int32_t epSquare = NO_EN_PASSANT) {
    PieceList lists[2];
    setPieceList(lists[0], white);
    setPieceList(lists[1], black);
    if (list >= 0) {
        lists[list][slot] = square;
    }
    return tablebaseDescriptors[tableIdOf(table)].indexFunction[side](&lists[0], &lists[1],
                                                                       epSquare, 0);
}

constexpr int32_t KING = PIECE_LIST_KING;

const DomainRow domainRows[] = {
    {"krk W white king 64", [] { return indexWith("krk", WHITE, "Ke1 Ra1", "Ke8", 0, KING, 64); }},
    {"krk W black king -1", [] { return indexWith("krk", WHITE, "Ke1 Ra1", "Ke8", 1, KING, -1); }},
    {"krk B rook 64", [] { return indexWith("krk", BLACK, "Ke1 Ra1", "Ke8", 0, PIECE_LIST_ROOKS, 64); }},
    {"krk W kings on one square", [] { return indexWith("krk", WHITE, "Ke1 Ra1", "Ke1", -1, 0, 0); }},
    {"krk B kings side by side", [] { return indexWith("krk", BLACK, "Ke1 Ra1", "Ke2", -1, 0, 0); }},
    {"kpk B pawn -8", [] { return indexWith("kpk", BLACK, "Ke1 Pe2", "Ke8", 0, 0, -8); }},
    {"kpkp W en passant, kings side by side", [] { return indexWith("kpkp", WHITE, "Kd6 Pd5", "Ke7 Pe5", -1, 0, 0, E6); }},
    {"kpkp B en passant, pawn 70", [] { return indexWith("kpkp", BLACK, "Ke1 Pe4", "Ke8 Pd4", 1, 0, 70, E3); }},
    {"kpkp W en-passant square 64", [] { return indexWith("kpkp", WHITE, "Ke1 Pd5", "Ke8 Pe5", -1, 0, 0, 64); }},
    {"knpknp B en-passant square -1", [] { return indexWith("knpknp", BLACK, "Kb1 Nc3 Pe4", "Kh8 Na8 Pd4", -1, 0, 0, -1); }},
    {"knnknn W knight 1000", [] { return indexWith("knnknn", WHITE, "Kb1 Nc3 Ne4", "Kh8 Na8 Nd8", 1, 4, 1000); }},
    {"knpknp B kings side by side", [] { return indexWith("knpknp", BLACK, "Kb1 Nc3 Pe5", "Kc2 Na8 Pd5", -1, 0, 0); }},
    {"kbnpkb B bishop INT_MIN", [] { return indexWith("kbnpkb", BLACK, "Kb1 Bc2 Nc3 Pe5", "Kh8 Ba8", 1, 6, INT_MIN); }},
    {"kqqqkq W kings on one square", [] { return indexWith("kqqqkq", WHITE, "Kb1 Qc3 Qd3 Qe3", "Kb1 Qa8", -1, 0, 0); }},
    {"krpkr W white king INT_MAX", [] { return indexWith("krpkr", WHITE, "Kg1 Ra1 Pc5", "Kd7 Rh6", 0, KING, INT_MAX); }},
    {"kppkpp W pawn 64", [] { return indexWith("kppkpp", WHITE, "Kb1 Pc2 Pd2", "Kh8 Pa7 Pb7", 0, 1, 64); }},
    {"indexKingsRookPawnless rook 64", [] { return indexKingsRookPawnless(A1, 64, C1); }},
    {"indexKingsPawnPawnful kings side by side", [] { return indexKingsPawnPawnful(A1, A3, B2); }},
    {"indexKingsQueenTriplePawnless kings on one square", [] { return indexKingsQueenTriplePawnless(D4, A1, B1, C1, D4); }},
    {"indexKingsFreePawnPawnfulMirrored anchor -1", [] { return indexKingsFreePawnPawnfulMirrored(-1, A2, C1); }},
    {"indexKingsKnightPawnful anchor on file h", [] { return indexKingsKnightPawnful(H1, C3, A8); }},
    {"indexKingsRookPairPawnless anchor above the diagonal", [] { return indexKingsRookPairPawnless(A3, B5, C6, H1); }},
};

TEST(TablebaseIndexDomain, OutsideTheDomainIsTheInvalidIndex) {
    initIndexTables();
    EXPECT_EQ(INVALID_TABLEBASE_INDEX, 0xffffffffffffffffull);
    for (const DomainRow& row : domainRows) {
        EXPECT_EQ(row.value(), INVALID_TABLEBASE_INDEX) << row.what;
    }
}

constexpr int32_t ROUNDS = SANITIZED_BUILD ? 40 : 400;

// Any squares on the board, any en-passant square and flip: the men may
// share squares, stand where they give check or pawns on the first or last
// rank. The result is unspecified, but nothing outside a table is read; a
// square off the board always gives the invalid index.
TEST(TablebaseIndexDomain, ArbitraryArgumentsStayInsideTheTables) {
    initIndexTables();
    TestRandom random{2024};
    const int32_t odd[] = {-1, 64, 127, 1000, INT_MIN, INT_MAX};
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        const TablebaseDescriptor& table = tablebaseDescriptors[id];
        const TableMen men = tableMen(id);
        for (int32_t round = 0; round < ROUNDS; round++) {
            PieceList lists[2];
            for (int32_t s = 0; s < 2; s++) {
                for (int32_t slot = 0; slot < 16; slot++) {
                    lists[s][slot] = random.below(64);
                }
            }
            const int32_t ep = round % 3 == 0 ? NO_EN_PASSANT : round % 3 == 1 ? random.below(64)
                                                                              : odd[random.below(6)];
            const int32_t flip = round % 4 == 3 ? odd[random.below(6)] : round % 2;
            for (int32_t side = 0; side < 2; side++) {
                volatile uint64_t index = table.indexFunction[side](&lists[0], &lists[1], ep, flip);
                (void)index;
            }
            // One read square off the board.
            const int32_t s = random.below(2);
            const int32_t n = men.count[s];
            const int32_t which = random.below(n + 1);
            int32_t slot = PIECE_LIST_KING;
            if (which < n) {
                int32_t before = 0;
                for (int32_t i = 0; i < which; i++) {
                    before += men.kind[s][i] == men.kind[s][which];
                }
                slot = 3 * men.kind[s][which] + before;
            }
            lists[s][slot] = odd[random.below(6)];
            for (int32_t side = 0; side < 2; side++) {
                ASSERT_EQ(table.indexFunction[side](&lists[0], &lists[1], ep, flip),
                          INVALID_TABLEBASE_INDEX)
                    << table.name << " slot " << slot << " = " << lists[s][slot];
            }
        }
    }
}

// The same for the named group functions: any squares on the board are read
// safely, a square off the board gives the invalid index.
TEST(TablebaseIndexDomain, GroupFunctionsStayInsideTheTables) {
    initIndexTables();
    TestRandom random{99};
    std::vector<std::function<uint64_t(const int32_t*)>> functions;
#define GROUP_CALL_ONE(Name) \
    functions.push_back([](const int32_t* s) { return indexKings##Name(s[0], s[1], s[4]); });
#define GROUP_CALL_TWO(Name) \
    functions.push_back([](const int32_t* s) { return indexKings##Name(s[0], s[1], s[2], s[4]); });
#define GROUP_CALL_THREE(Name)                                                        \
    functions.push_back(                                                              \
        [](const int32_t* s) { return indexKings##Name(s[0], s[1], s[2], s[3], s[4]); });
    INDEX_GROUP_FUNCTIONS(GROUP_CALL_ONE, GROUP_CALL_TWO, GROUP_CALL_THREE)
#undef GROUP_CALL_ONE
#undef GROUP_CALL_TWO
#undef GROUP_CALL_THREE
    ASSERT_EQ(functions.size(), 98u);
    for (const auto& f : functions) {
        for (int32_t round = 0; round < ROUNDS; round++) {
            int32_t squares[5];
            for (int32_t& s : squares) {
                s = random.below(64);
            }
            volatile uint64_t value = f(squares);
            (void)value;
            squares[round % 3 == 0 ? 0 : round % 3 == 1 ? 1 : 4] = round % 4 < 2 ? 64 : -1;
            ASSERT_EQ(f(squares), INVALID_TABLEBASE_INDEX);
        }
    }
}

} // namespace
