// The descriptor table: the names follow the id-ordering rules, the flag
// census, the entry counts quoted for the tables (checked when the program
// is built), extents, and record 0.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tablebase/indexfunctions.h"
#include "tablebase/indexdescription.h"
#include "table_positions.h"

namespace {

// Being constexpr, this lets the static_asserts below stop the build on a wrong count. A name that
// is not in the table resolves to id 0, the placeholder, so a misspelt name would compare the
// wrong record.
constexpr uint64_t countOf(const char* name, int32_t side) {
    return tableEntryCount(tableIdOf(name), side);
}

// Extents of a split side: one per 2^31 bytes.
constexpr uint64_t extentsOf(const char* name, int32_t side) {
    const int32_t id = tableIdOf(name);
    const uint64_t bytes = countOf(name, side) * (tableList[id].flags & TABLEBASE_TWO_BYTE_ENTRIES ? 2 : 1);
    // The shift counts the full extents and the added one is the last, partly filled extent. For
    // kbnpkb with black to move, 18096480000 >> 31 is 8, which gives 9 extents, the last holding
    // 916610816 bytes.
    return (bytes >> 31) + 1;
}

static_assert(countOf("kpk", WHITE) == 81664 && countOf("kpk", BLACK) == 84012);
static_assert(countOf("knk", WHITE) == 26282 && countOf("knk", BLACK) == 28644);
static_assert(countOf("kqkr", WHITE) == 1563735 && countOf("kqkr", BLACK) == 1649196);
static_assert(countOf("kpkp", WHITE) == 3863492 && countOf("kpkp", BLACK) == 3863492);
static_assert(countOf("kppkpp", WHITE) == 1917741812 && countOf("kppkpp", BLACK) == 1917741812);
// This side has more than 2^31 entries while its flags are 0, so size alone does not imply the
// split flag. EntryCounts counts the tables of this sort.
static_assert(countOf("krbnkn", WHITE) == 5356454122ull && tableList[tableIdOf("krbnkn")].flags == 0);
static_assert(countOf("kbnpkb", BLACK) == 18096480000ull);
static_assert(extentsOf("kbnpkb", BLACK) == 9 &&
              countOf("kbnpkb", BLACK) - 8 * (uint64_t(1) << 31) == 916610816);
static_assert(extentsOf("krbknp", WHITE) == 17);

// Indexed by rank, pawn 0 up to queen 4. The ordering rules compare these ranks, so the order of
// the letters matters.
const char letters[5] = {'p', 'n', 'b', 'r', 'q'};

std::string menText(const std::vector<int32_t>& ranks) {
    std::string text;
    for (int32_t r : ranks) {
        text += letters[r];
    }
    return text;
}

// Groups of men in pair or triple order: by the strongest man, then the
// next; each written strongest first. lowest 0 with pawns, 1 without.
std::vector<std::vector<int32_t>> menGroups(int32_t size, int32_t lowest) {
    std::vector<std::vector<int32_t>> groups;
    for (int32_t a = lowest; a <= 4; a++) {
        // Sizes 1 and 2 leave the deeper loops early, and any other size yields triples. Each
        // inner loop stops at the man before it, so a group appears once: 5 singles, 15 pairs and
        // 35 triples with pawns, 10 pairs and 20 triples without.
        if (size == 1) {
            groups.push_back({a});
            continue;
        }
        for (int32_t b = lowest; b <= a; b++) {
            if (size == 2) {
                groups.push_back({a, b});
                continue;
            }
            for (int32_t c = lowest; c <= b; c++) {
                groups.push_back({a, b, c});
            }
        }
    }
    return groups;
}

bool hasPawn(const std::vector<int32_t>& men) {
    for (int32_t m : men) {
        if (m == 0) {
            return true;
        }
    }
    return false;
}

// Comparing neighbours is enough because menGroups writes the men in descending rank, which puts
// equal men side by side. Other input would have to be sorted first.
bool hasIdentical(const std::vector<int32_t>& men) {
    for (size_t i = 1; i < men.size(); i++) {
        if (men[i] == men[i - 1]) {
            return true;
        }
    }
    return false;
}

// Builds the expected names in id order, so the sequence of the loops below is itself the rule
// under test. The three- to five-men names take ids 1 to 145, the pawnless two-against-two names
// end at 200, those with pawns at 265, the pawnless three-against-one names at 345 and the rest at
// 440.
std::vector<std::string> namesByOrderingRules() {
    std::vector<std::string> names;
    auto add = [&](const std::vector<int32_t>& white, const std::vector<int32_t>& black) {
        std::string name(1, 'k');
        name.append(menText(white)).append(1, 'k').append(menText(black));
        names.push_back(name);
    };
    const auto singles = menGroups(1, 0), pairs = menGroups(2, 0), triples = menGroups(3, 0);
    for (const auto& x : singles) {
        add(x, {});
    }
    for (const auto& x : singles) {
        for (const auto& y : singles) {
            // The stronger man goes to white, since krkq would be kqkr with the colours exchanged.
            // This leaves 15 of the 25 combinations.
            if (y[0] <= x[0]) {
                add(x, y);
            }
        }
    }
    for (const auto& xy : pairs) {
        add(xy, {});
    }
    for (const auto& xy : pairs) {
        for (const auto& z : singles) {
            add(xy, z);
        }
    }
    for (const auto& xyz : triples) {
        add(xyz, {});
    }
    // Six men, two a side, without pawns: a side with identical men, then
    // the same mixed pair on both sides, then two different mixed pairs.
    const auto pieces = menGroups(2, 1);
    // Each block scans the same 55 combinations and keeps its own part: 34 with identical men, 6
    // with the same mixed pair twice and 15 with different mixed pairs. The three conditions
    // exclude one another, so no name is added twice.
    for (int32_t block = 0; block < 3; block++) {
        for (size_t i = 0; i < pieces.size(); i++) {
            for (size_t j = 0; j <= i; j++) {
                const bool identical = hasIdentical(pieces[i]) || hasIdentical(pieces[j]);
                if ((block == 0 && identical) || (block == 1 && !identical && i == j) ||
                    (block == 2 && !identical && i != j)) {
                    add(pieces[i], pieces[j]);
                }
            }
        }
    }
    for (size_t i = 0; i < pairs.size(); i++) {
        for (size_t j = 0; j <= i; j++) {
            // The pawnless combinations were already added by the blocks above. Skipping them here
            // leaves 120 - 55 = 65 names.
            if (hasPawn(pairs[i]) || hasPawn(pairs[j])) {
                add(pairs[i], pairs[j]);
            }
        }
    }
    // Six men, three against one, without pawns: triples with identical men
    // for W = n, b, r, q, then the triples of three different men.
    const auto pieceTriples = menGroups(3, 1);
    for (bool identical : {true, false}) {
        for (int32_t w = 1; w <= 4; w++) {
            for (const auto& xyz : pieceTriples) {
                if (hasIdentical(xyz) == identical) {
                    add(xyz, {w});
                }
            }
        }
    }
    for (int32_t w = 0; w <= 4; w++) {
        for (const auto& xyz : triples) {
            // Against a lone pawn all 35 triples are still to be added. Against a piece the
            // pawnless triples are already listed, so just the 15 with a pawn remain.
            if (w == 0 || hasPawn(xyz)) {
                add(xyz, {w});
            }
        }
    }
    return names;
}

TEST(TablebaseDescriptors, NamesFollowTheIdOrderingRules) {
    const std::vector<std::string> names = namesByOrderingRules();
    // The loop reads names[id - 1], so a list of the wrong length has to end the test here instead
    // of being indexed.
    ASSERT_EQ(names.size(), 440u);
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        EXPECT_EQ(d.id, id);
        EXPECT_EQ(std::string(d.name), names[id - 1]) << id;
        EXPECT_EQ(tableIdOf(d.name), id);
        EXPECT_NE(d.indexFunction[WHITE], nullptr);
        EXPECT_NE(d.indexFunction[BLACK], nullptr);
        EXPECT_NE(d.indexFunction[WHITE], d.indexFunction[BLACK]);
        // The two kings are taken off the length and added back for the comparison, as
        // tableMenCount includes them: kpk has three men.
        const int32_t men = static_cast<int32_t>(strlen(d.name)) - 2;
        EXPECT_EQ(tableMenCount(id), men + 2) << d.name;
    }
    // The checks in the loop would still pass if the two sides' functions were exchanged. These
    // two named functions, at ids 1 and 329, pin down which side is which.
    EXPECT_EQ(tablebaseDescriptors[tableIdOf("kpk")].indexFunction[WHITE], indexKpkWhiteToMove);
    EXPECT_EQ(tablebaseDescriptors[tableIdOf("kqqqkq")].indexFunction[BLACK], indexKqqqkqBlackToMove);
}

TEST(TablebaseDescriptors, RecordZeroIsThePlaceholder) {
    const TablebaseDescriptor& d = tablebaseDescriptors[0];
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.flags, TABLEBASE_ONE_FILE);
    EXPECT_STREQ(d.name, "kk");
    EXPECT_EQ(d.indexFunction[WHITE], nullptr);
    EXPECT_EQ(d.indexFunction[BLACK], nullptr);
    EXPECT_EQ(d.entryCount[WHITE], 0u);
    EXPECT_EQ(d.entryCount[BLACK], 0u);
    EXPECT_EQ(tableIdOf("kk"), 0);
    // A name that matches no table also gives 0, so a caller cannot tell it from kk by the id.
    EXPECT_EQ(tableIdOf("kpkpkp"), 0);
}

TEST(TablebaseDescriptors, FlagCensusAndRunTimeFields) {
    std::map<int32_t, int32_t> census;
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        // The key is the whole flag value, so each combination of flags is counted separately.
        // Comparing the complete maps also catches a combination that is not expected.
        census[d.flags]++;
        for (int32_t side = 0; side < 2; side++) {
            EXPECT_EQ(d.cacheChains[side], nullptr);
            for (int32_t e = 0; e < MAX_TABLEBASE_EXTENTS; e++) {
                EXPECT_EQ(d.extentPath[side][e], nullptr);
                EXPECT_EQ(d.extentFile[side][e], nullptr);
                EXPECT_EQ(d.extentCompressed[side][e], nullptr);
            }
        }
    }
    const std::map<int32_t, int32_t> expected = {{0, 264}, {1, 14}, {2, 8}, {3, 1},
                                                 {4, 95},  {5, 3},  {6, 54}, {7, 1}};
    EXPECT_EQ(census, expected);
}

// Counts: index space less the shortfall, which 177 sides have; the
// largest of three to five men; one-file tables alike; extents; and the
// split flag only on tables with a side of more than 2^31 bytes.
TEST(TablebaseDescriptors, EntryCounts) {
    int32_t shortSides = 0, split = 0, bigNotSplit = 0;
    uint64_t largestFewMen = 0, largest = 0, mostExtents = 0;
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        uint64_t biggest = 0;
        for (int32_t side = 0; side < 2; side++) {
            const SideDescription description = describeSide(id, side);
            EXPECT_EQ(d.entryCount[side], tableEntryCount(id, side));
            EXPECT_LE(d.entryCount[side], description.indexSpace);
            // The comparison adds 1 for each side whose count falls short. One such side is kppkpp
            // with white to move, with 1917741812 entries in an index space of 1917741813.
            shortSides += d.entryCount[side] != description.indexSpace;
            const uint64_t bytes = d.entryCount[side] * (d.flags & TABLEBASE_TWO_BYTE_ENTRIES ? 2 : 1);
            biggest = bytes > biggest ? bytes : biggest;
            largest = d.entryCount[side] > largest ? d.entryCount[side] : largest;
            // Ids up to 145 are the tables of three to five men.
            if (id <= 145) {
                largestFewMen = d.entryCount[side] > largestFewMen ? d.entryCount[side] : largestFewMen;
            }
            if (d.flags & TABLEBASE_SPLIT) {
                const uint64_t extents = (bytes >> 31) + 1;
                mostExtents = extents > mostExtents ? extents : mostExtents;
            }
        }
        if (d.flags & TABLEBASE_ONE_FILE) {
            EXPECT_EQ(d.entryCount[WHITE], d.entryCount[BLACK]) << d.name;
        }
        if (d.flags & TABLEBASE_SPLIT) {
            split++;
            // The larger side decides, so the other side of a split table may stay below the
            // limit.
            EXPECT_GT(biggest, uint64_t(1) << 31) << d.name;
        } else {
            bigNotSplit += biggest > (uint64_t(1) << 31);
        }
    }
    EXPECT_EQ(shortSides, 177);
    // The terms are the census counts of flag values 4 to 7.
    EXPECT_EQ(split, 95 + 3 + 54 + 1);
    EXPECT_EQ(bigNotSplit, 113);
    EXPECT_EQ(largestFewMen, 307483920u);
    EXPECT_EQ(largest, 18096480000ull);
    // The largest split side leaves one of the extent slots unused.
    EXPECT_EQ(mostExtents, uint64_t(MAX_TABLEBASE_EXTENTS - 1));
}

} // namespace
