// Tablebase material lookup tree.
#include "tablebase/materialtree.h"

#include "tablebase/allocate.h"

// Finds a table id from the men on the board by walking one tree level for each of the ten counts,
// White's five and then Black's. initClassLookupTree must have run before ids are stored;
// addClassToMaterialTree then turns a table name into counts and writes its leaves, and
// findTablebaseClass reads them back for the probe. Every path shares a budget of four men besides
// the kings.
MaterialTreeSlot materialTree[5];

static uint8_t materialTreeBuilt;

MaterialTreeNode* allocateLookupLevel(int32_t a, int32_t levelsBelow) {
    const uint64_t size = sizeof(MaterialTreeNode) + sizeof(MaterialTreeSlot) * (a + 1);
    MaterialTreeNode* node = static_cast<MaterialTreeNode*>(allocateOrDie(size));
    node->highestCount = a;
    node->slot = reinterpret_cast<MaterialTreeSlot*>(node + 1);
    for (int32_t k = 0; k <= a; k++) {
        if (levelsBelow > 0) {
            // A count of k leaves a - k men for the levels below: after two white pawns and one
            // knight, highestCount is 1 for the bishops.
            node->slot[k].child = allocateLookupLevel(a - k, levelsBelow - 1);
        } else {
            node->slot[k].id = 0;
        }
    }
    return node;
}

void initClassLookupTree() {
    // Later calls keep the tree with the ids already stored, so a leaf can name a table that now
    // has no files.
    if (materialTreeBuilt) {
        return;
    }
    for (int32_t pawns = 0; pawns <= 4; pawns++) {
        materialTree[pawns].child = allocateLookupLevel(4 - pawns, 8);
    }
    materialTreeBuilt = 1;
}

const char* parsePieceLetters(int32_t counts[5], const char* text) {
    for (int32_t i = 0; i < 5; i++) {
        counts[i] = 0;
    }
    for (; *text != '\0' && *text != 'k'; text++) {
        switch (*text) {
        case 'n': counts[1]++; break;
        case 'b': counts[2]++; break;
        case 'r': counts[3]++; break;
        case 'q': counts[4]++; break;
        default: counts[0]++; break;
        }
    }
    return text;
}

void parseClassName(MaterialCounts* out, const char* name) {
    const char* end = parsePieceLetters(*out, name[0] != '\0' ? name + 1 : name);
    parsePieceLetters(*out + 5, *end == 'k' ? end + 1 : end);
}

// The leaf slot of the material, or null when a count is negative or above
// what its level allows (or the tree is not built).
static MaterialTreeSlot* findMaterialLeaf(const MaterialCounts* counts) {
    const int32_t* c = *counts;
    // The unsigned cast turns a negative count into a huge one, so one comparison rejects both
    // ends before the array is indexed.
    if (static_cast<uint32_t>(c[0]) > 4 || materialTree[c[0]].child == nullptr) {
        return nullptr;
    }
    MaterialTreeNode* node = materialTree[c[0]].child;
    for (int32_t level = 1;; level++) {
        if (c[level] < 0 || c[level] > node->highestCount) {
            return nullptr;
        }
        if (level == 9) {
            return &node->slot[c[level]];
        }
        node = node->slot[c[level]].child;
    }
}

bool setMaterialTreeLeaf(int32_t value, const MaterialCounts* counts) {
    MaterialTreeSlot* leaf = findMaterialLeaf(counts);
    if (leaf == nullptr) {
        return false;
    }
    leaf->id = value;
    return true;
}

int32_t findTablebaseClass(const MaterialCounts* counts) {
    const MaterialTreeSlot* leaf = findMaterialLeaf(counts);
    return leaf == nullptr ? 0 : leaf->id;
}

bool addClassToMaterialTree(const TablebaseDescriptor* descriptor) {
    MaterialCounts counts;
    parseClassName(&counts, descriptor->name);
    if (!setMaterialTreeLeaf(descriptor->id, &counts)) {
        return false;
    }
    // With equal material on both sides the second store would hit the same leaf and replace id by
    // -id.
    if (descriptor->flags & TABLEBASE_ONE_FILE) {
        return true;
    }
    MaterialCounts swapped;
    for (int32_t i = 0; i < 5; i++) {
        swapped[i] = counts[i + 5];
        swapped[i + 5] = counts[i];
    }
    return setMaterialTreeLeaf(-descriptor->id, &swapped);
}
