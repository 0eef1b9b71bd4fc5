// Every legal position of the three- and four-men tables that the square
// normalisation leaves unchanged (en-passant positions included), per side:
// distinct positions get distinct indices, the highest index + 1 is the
// stored entry count, the slot order of identical men does not matter, and
// a one-file table's black-to-move index is its white-to-move index with
// the lists exchanged. Five and six men: a fixed random sample per side.
#include <gtest/gtest.h>

#include <vector>

#include "tablebase/indexfunctions.h"
#include "tablebase/indexdescription.h"
#include "table_positions.h"

namespace {

struct SideCensus {
    uint64_t positions = 0;
    uint64_t enPassantPositions = 0;
    uint64_t highest = 0;
    uint64_t repeated = 0;      // indices given to two positions
    uint64_t outside = 0;       // indices outside the index space (or its part)
    uint64_t slotOrder = 0;     // indices that change with the slot order
    uint64_t oneFile = 0;       // one-file black indices unlike white's with the lists exchanged
};

class SideEnumeration {
public:
    SideEnumeration(int32_t id, int32_t side)
        : id_(id), side_(side), men_(tableMen(id)), description_(describeSide(id, side)),
          table_(tablebaseDescriptors[id]), seen_(description_.indexSpace / 64 + 1, 0) {
        for (int32_t s = 0; s < 2; s++) {
            for (int32_t i = 0; i < men_.count[s]; i++) {
                flat_[flatCount_][0] = s;
                flat_[flatCount_][1] = i;
                flatCount_++;
                identical_ = identical_ || (i > 0 && men_.kind[s][i - 1] == men_.kind[s][i]);
            }
        }
    }

    SideCensus run() {
        const bool pawnful = description_.pawnful;
        for (int32_t anchor = 0; anchor < 64; anchor++) {
            if (pawnful ? fileOf(anchor) > 3 : !isTriangleSquare[anchor]) {
                continue;
            }
            for (int32_t second = 0; second < 64; second++) {
                if (!isSquareAllowed(INDEX_TYPE_QUEEN, anchor, second) ||
                    (!pawnful && !isOffDiagonal[anchor] && !isOnOrBelowDiagonal[second])) {
                    continue;
                }
                position_.king[side_] = anchor;
                position_.king[1 - side_] = second;
                place(0);
            }
        }
        return census_;
    }

private:
    void place(int32_t depth) {
        if (depth == flatCount_) {
            visit();
            return;
        }
        const int32_t s = flat_[depth][0], i = flat_[depth][1];
        const int32_t kind = men_.kind[s][i];
        // Identical men as a set: ascending squares.
        int32_t first = kind == MAN_PAWN ? 8 : 0;
        if (i > 0 && men_.kind[s][i - 1] == kind) {
            first = position_.man[s][i - 1] + 1;
        }
        const int32_t last = kind == MAN_PAWN ? 55 : 63;
        for (int32_t square = first; square <= last; square++) {
            position_.man[s][i] = square;
            place(depth + 1);
        }
    }

    uint64_t indexOf(const PieceList* lists, int32_t epSquare) const {
        return table_.indexFunction[side_](&lists[0], &lists[1], epSquare, 0);
    }

    void record(uint64_t index, uint64_t low, uint64_t high) {
        if (index < low || index >= high) {
            census_.outside++;
            return;
        }
        uint64_t& word = seen_[index / 64];
        const uint64_t bit = uint64_t(1) << (index % 64);
        census_.repeated += (word & bit) != 0;
        word |= bit;
        census_.highest = index > census_.highest ? index : census_.highest;
    }

    void checkLists(PieceList* lists, int32_t epSquare, uint64_t index) {
        // The other slot order of identical men.
        if (identical_) {
            PieceList swapped[2];
            memcpy(swapped, lists, sizeof(swapped));
            for (int32_t s = 0; s < 2; s++) {
                for (int32_t kind = 0; kind < 5; kind++) {
                    if (swapped[s][3 * kind + 1] >= 0 && swapped[s][3 * kind + 1] < 64) {
                        const int32_t t = swapped[s][3 * kind];
                        swapped[s][3 * kind] = swapped[s][3 * kind + 1];
                        swapped[s][3 * kind + 1] = t;
                    }
                }
            }
            if (indexOf(swapped, epSquare) != index) {
                census_.slotOrder++;
            }
        }
        if ((table_.flags & TABLEBASE_ONE_FILE) && side_ == BLACK &&
            table_.indexFunction[WHITE](&lists[1], &lists[0], epSquare, 0) != index) {
            census_.oneFile++;
        }
    }

    void visit() {
        if (!isLegalTablePosition(men_, position_, side_)) {
            return;
        }
        PieceList lists[2];
        fillPieceLists(men_, position_, lists);
        const uint64_t index = indexOf(lists, NO_EN_PASSANT);
        census_.positions++;
        record(index, 0, description_.normalRange);
        checkLists(lists, NO_EN_PASSANT, index);
        int32_t epSquares[2];
        const int32_t n =
            description_.enPassant ? enPassantSquares(men_, position_, side_, epSquares) : 0;
        for (int32_t k = 0; k < n; k++) {
            const uint64_t epIndex = indexOf(lists, epSquares[k]);
            census_.enPassantPositions++;
            record(epIndex, description_.normalRange, description_.indexSpace);
            checkLists(lists, epSquares[k], epIndex);
        }
    }

    int32_t id_, side_;
    TableMen men_;
    SideDescription description_;
    const TablebaseDescriptor& table_;
    std::vector<uint64_t> seen_;
    int32_t flat_[6][2] = {};
    int32_t flatCount_ = 0;
    bool identical_ = false; // a side has two men of one kind
    TablePosition position_ = {};
    SideCensus census_;
};

void expectSideEnumerates(int32_t id, int32_t side) {
    const SideCensus census = SideEnumeration(id, side).run();
    const TablebaseDescriptor& table = tablebaseDescriptors[id];
    const char* who = side == WHITE ? " white to move" : " black to move";
    EXPECT_GT(census.positions, 0u) << table.name << who;
    EXPECT_EQ(census.repeated, 0u) << table.name << who;
    EXPECT_EQ(census.outside, 0u) << table.name << who;
    EXPECT_EQ(census.slotOrder, 0u) << table.name << who;
    EXPECT_EQ(census.oneFile, 0u) << table.name << who;
    EXPECT_EQ(census.highest + 1, table.entryCount[side])
        << table.name << who << ": " << census.positions << " positions, "
        << census.enPassantPositions << " with en passant";
    if (describeSide(id, side).enPassant) {
        EXPECT_GT(census.enPassantPositions, 0u) << table.name << who;
    }
}

#if defined(__SANITIZE_THREAD__)
// Unoptimised sanitizer builds: the three-men tables, and of four men the
// one with en passant (and with AddressSanitizer a pawnless one-file one).
const char* const enumeratedTables[] = {"kpk", "knk", "kbk", "krk", "kqk", "kpkp"};
#elif defined(__SANITIZE_ADDRESS__)
const char* const enumeratedTables[] = {"kpk", "knk", "kbk", "krk", "kqk", "kpkp", "knkn"};
#else
const char* const enumeratedTables[] = {
    "kpk",  "knk",  "kbk",  "krk",  "kqk",  "kpkp", "knkp", "knkn", "kbkp", "kbkn",
    "kbkb", "krkp", "krkn", "krkb", "krkr", "kqkp", "kqkn", "kqkb", "kqkr", "kqkq",
    "kppk", "knpk", "knnk", "kbpk", "kbnk", "kbbk", "krpk", "krnk", "krbk", "krrk",
    "kqpk", "kqnk", "kqbk", "kqrk", "kqqk"};
#endif

class TablebaseEnumeration : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { initIndexTables(); }
};

TEST_P(TablebaseEnumeration, EveryLegalPositionHasItsOwnIndex) {
    const int32_t id = tableIdOf(GetParam());
    ASSERT_GT(id, 0);
    expectSideEnumerates(id, WHITE);
    expectSideEnumerates(id, BLACK);
}

INSTANTIATE_TEST_SUITE_P(ThreeAndFourMen, TablebaseEnumeration,
                         ::testing::ValuesIn(enumeratedTables),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// ---------------------------------------------------------------- samples

// The lists with the slots of each kind's men in another order: reversed,
// or rotated by one.
void reorderSlots(const TableMen& men, PieceList* lists, bool rotate) {
    for (int32_t s = 0; s < 2; s++) {
        int32_t count[5] = {};
        for (int32_t i = 0; i < men.count[s]; i++) {
            count[men.kind[s][i]]++;
        }
        for (int32_t kind = 0; kind < 5; kind++) {
            int32_t* slot = &lists[s][3 * kind];
            if (count[kind] == 2 || (count[kind] == 3 && !rotate)) {
                const int32_t t = slot[0];
                slot[0] = slot[count[kind] - 1];
                slot[count[kind] - 1] = t;
            } else if (count[kind] == 3) {
                const int32_t t = slot[0];
                slot[0] = slot[1];
                slot[1] = slot[2];
                slot[2] = t;
            }
        }
    }
}

constexpr int32_t SAMPLES_PER_SIDE = SANITIZED_BUILD ? 50 : 1000;

// Per side of every table: random legal positions (and en-passant ones
// where both sides have pawns) get an index below the entry count, in the
// normal range or in the en-passant region, whatever the slot order and
// whatever en-passant square and flip a table does not use; the
// colour-exchanged position with flip 1 gets the same index; one-file
// tables give Black the index of White with the lists exchanged.
TEST(TablebaseSamples, RandomLegalPositionsOfEverySide) {
    initIndexTables();
    TestRandom random{0x9e3779b97f4a7c15ull};
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        const TablebaseDescriptor& table = tablebaseDescriptors[id];
        const TableMen men = tableMen(id);
        for (int32_t side = 0; side < 2; side++) {
            const SideDescription d = describeSide(id, side);
            const char* who = side == WHITE ? " white to move" : " black to move";
            for (int32_t sample = 0; sample < SAMPLES_PER_SIDE; sample++) {
                const bool enPassant = d.enPassant && sample % 4 == 3;
                TablePosition position;
                int32_t ep;
                ASSERT_TRUE(randomPosition(random, men, side, enPassant, &position, &ep))
                    << table.name << who;
                PieceList lists[2];
                fillPieceLists(men, position, lists);
                const TablebaseIndexFunction f = table.indexFunction[side];
                const uint64_t index = f(&lists[0], &lists[1], ep, 0);
                ASSERT_LT(index, table.entryCount[side]) << table.name << who;
                if (enPassant) {
                    EXPECT_GE(index, d.normalRange) << table.name << who;
                } else {
                    EXPECT_LT(index, d.normalRange) << table.name << who;
                }
                // Pawnless tables ignore the en-passant square and the flip,
                // tables without a pawn on each side the en-passant square.
                if (!d.pawnful) {
                    EXPECT_EQ(f(&lists[0], &lists[1], random.below(64), 1), index) << table.name << who;
                } else if (!d.enPassant) {
                    EXPECT_EQ(f(&lists[0], &lists[1], random.below(64), 0), index) << table.name << who;
                }
                for (bool rotate : {false, true}) {
                    PieceList reordered[2];
                    memcpy(reordered, lists, sizeof(reordered));
                    reorderSlots(men, reordered, rotate);
                    EXPECT_EQ(f(&reordered[0], &reordered[1], ep, 0), index) << table.name << who;
                }
                if (d.pawnful) {
                    PieceList flipped[2];
                    memcpy(flipped, lists, sizeof(flipped));
                    for (int32_t s = 0; s < 2; s++) {
                        for (int32_t slot = 0; slot < 16; slot++) {
                            flipped[s][slot] ^= 56;
                        }
                    }
                    EXPECT_EQ(f(&flipped[0], &flipped[1], enPassant ? ep ^ 56 : ep, 1), index)
                        << table.name << who;
                }
                if ((table.flags & TABLEBASE_ONE_FILE) && side == BLACK) {
                    EXPECT_EQ(table.indexFunction[WHITE](&lists[1], &lists[0], ep, d.pawnful ? 1 : 0),
                              index)
                        << table.name << who;
                }
            }
        }
    }
}

} // namespace
