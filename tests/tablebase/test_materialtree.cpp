// The material lookup tree: table ids by material, colour-swapped leaves,
// one-file tables, and materials the tree does not hold.
#include <gtest/gtest.h>

#include "tablebase/materialtree.h"
#include "table_positions.h"

namespace {

// counts of "k<white>k<black>"
int32_t lookUp(const char* name) {
    MaterialCounts counts;
    parseClassName(&counts, name);
    return findTablebaseClass(&counts);
}

TEST(TablebaseMaterialTree, ParsesTableNames) {
    // The five slots run pawn, knight, bishop, rook, queen. An unrecognised letter is added to the
    // pawn slot, so the p and the x of this text together make counts[0] 2.
    int32_t counts[5];
    const char* text = "qrrbnnpx";
    EXPECT_EQ(parsePieceLetters(counts, text), text + 8);
    EXPECT_EQ(counts[0], 2); // the pawn and the unknown letter
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 1);
    EXPECT_EQ(counts[3], 2);
    EXPECT_EQ(counts[4], 1);
    text = "rbkn";
    // Parsing stops at a k and returns a pointer to it, which lets a full class name be read as
    // two runs of letters, one after each king.
    EXPECT_EQ(parsePieceLetters(counts, text), text + 2);
    MaterialCounts material;
    parseClassName(&material, "kbnpkq");
    const MaterialCounts expected = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int32_t i = 0; i < 10; i++) {
        EXPECT_EQ(material[i], expected[i]) << i;
    }
    parseClassName(&material, "kq"); // no second king: Black has nothing
    EXPECT_EQ(material[4], 1);
    EXPECT_EQ(material[9], 0);
}

TEST(TablebaseMaterialTree, LeavesByMaterial) {
    initClassLookupTree();
    // The root's child pointer is kept to show that a second initialisation leaves the tree in
    // place instead of building new nodes.
    const MaterialTreeNode* firstNode = materialTree[0].child;
    initClassLookupTree();
    EXPECT_EQ(materialTree[0].child, firstNode);
    const int32_t kqkr = tableIdOf("kqkr"), knkn = tableIdOf("knkn"), kpkp = tableIdOf("kpkp");
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        ASSERT_TRUE(addClassToMaterialTree(&tablebaseDescriptors[id])) << id;
    }
    // Twice, as registration does for every extent file: the same leaves.
    ASSERT_TRUE(addClassToMaterialTree(&tablebaseDescriptors[kqkr]));
    EXPECT_EQ(lookUp("kqkr"), kqkr);
    EXPECT_EQ(lookUp("krkq"), -kqkr);
    // Both sides have the same men here, so one leaf serves both colours. For knkn it is positive,
    // while for kpkp it is negative, meaning that the table is read with the colours exchanged.
    EXPECT_EQ(lookUp("knkn"), knkn);
    EXPECT_EQ(lookUp("kpkp"), -kpkp);
    EXPECT_EQ(lookUp("kk"), 0);
    EXPECT_EQ(lookUp("kqqkqqq"), 0); // five men besides the kings
    EXPECT_EQ(lookUp("kqqqqk"), 0);  // four queens: no table
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        EXPECT_EQ(lookUp(d.name), id == kpkp ? -id : id) << d.name;
        // Swapping the counts of knkn gives the same counts and so the same positive leaf, not
        // -id. The only leaf of kpkp is negative already.
        if (!(d.flags & TABLEBASE_ONE_FILE) && id != kpkp) {
            MaterialCounts counts, swapped;
            parseClassName(&counts, d.name);
            for (int32_t i = 0; i < 5; i++) {
                swapped[i] = counts[i + 5];
                swapped[i + 5] = counts[i];
            }
            EXPECT_EQ(findTablebaseClass(&swapped), -id) << d.name;
        }
    }
    MaterialCounts fivePawns = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(findTablebaseClass(&fivePawns), 0);
    EXPECT_FALSE(setMaterialTreeLeaf(7, &fivePawns));
    MaterialCounts negative = {1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(findTablebaseClass(&negative), 0);
    EXPECT_FALSE(setMaterialTreeLeaf(7, &negative));
    // No single count exceeds one here; it is the sum, five men besides the kings, that must make
    // the leaf refused.
    MaterialCounts sixMen = {1, 1, 0, 0, 0, 1, 1, 0, 0, 1};
    EXPECT_FALSE(setMaterialTreeLeaf(7, &sixMen));
}

} // namespace
