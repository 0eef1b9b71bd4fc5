// Tablebase material lookup: a tree keyed by the numbers of pawns, knights,
// bishops, rooks and queens of each side, whose leaves hold the id of the
// table for that material (+id when White has the men the table name lists
// first, -id when Black has them, 0 when no table is registered).
#ifndef CORVANE_TABLEBASE_MATERIALTREE_H
#define CORVANE_TABLEBASE_MATERIALTREE_H

#include "corvane.h"
#include "tablebase/descriptors.h"

// White pawns, knights, bishops, rooks, queens, then Black's; no kings.
typedef int32_t MaterialCounts[10];

struct MaterialTreeNode;

// A slot of a node: a child node above the last level, a table id there.
union MaterialTreeSlot {
    MaterialTreeNode* child;
    int32_t id;
};

// A level of the tree: the highest count allowed here and its slots 0..a.
struct MaterialTreeNode {
    int32_t highestCount;
    MaterialTreeSlot* slot; // highestCount + 1 slots, allocated with the node
};

// The root: 0 to 4 white pawns.
extern MaterialTreeSlot materialTree[5];

// Builds the tree (every leaf 0) on its first call.
void initClassLookupTree();
// A node with highest count a; levelsBelow further levels under it.
MaterialTreeNode* allocateLookupLevel(int32_t a, int32_t levelsBelow);
// Counts the men named before the next 'k' (or the end): 'n', 'b', 'r',
// 'q', and a pawn for any other character. Returns the 'k' or the end.
const char* parsePieceLetters(int32_t counts[5], const char* text);
// The counts of a table name "k<white men>k<black men>".
void parseClassName(MaterialCounts* out, const char* name);
// Stores the value at the material's leaf; false (nothing stored) when a
// count is outside what the tree holds.
bool setMaterialTreeLeaf(int32_t value, const MaterialCounts* counts);
// The material's leaf value, 0 when no leaf exists for it.
int32_t findTablebaseClass(const MaterialCounts* counts);
// +id at the table's material and, unless one file serves both sides, -id
// at the colour-swapped material. False when the material does not fit.
bool addClassToMaterialTree(const TablebaseDescriptor* descriptor);

#endif
