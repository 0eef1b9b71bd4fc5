// Tablebase descriptors: the 440 tables the program knows, by id (record 0
// is a placeholder), with their names, flags, entry counts and index
// functions, and the run-time fields that registration fills.
#ifndef CORVANE_TABLEBASE_DESCRIPTORS_H
#define CORVANE_TABLEBASE_DESCRIPTORS_H

#include <cstdio>

#include "corvane.h"
#include "tablebase/indextables.h"
#include "tablebase/tablelist.h"

struct CompressedFileState;
struct TablebaseCacheBlock;

constexpr int32_t TABLEBASE_COUNT = 440;
constexpr int32_t MAX_TABLEBASE_EXTENTS = 18;

// Descriptor flags.
constexpr int32_t TABLEBASE_ONE_FILE = 1;         // the white-to-move file serves both sides
constexpr int32_t TABLEBASE_TWO_BYTE_ENTRIES = 2; // entries of two bytes, low byte first
constexpr int32_t TABLEBASE_SPLIT = 4;            // extent files of 2^31 bytes

// Maps the piece lists of the side written first and of the other side, the
// en-passant square (NO_EN_PASSANT when none) and the colour flip to the
// position's entry index in that side's table.
typedef uint64_t (*TablebaseIndexFunction)(const PieceList* white, const PieceList* black,
                                           int32_t epSquare, int32_t flip);

struct TablebaseDescriptor {
    int32_t id;
    int32_t flags;
    TablebaseIndexFunction indexFunction[2]; // [0] white to move, [1] black to move
    char name[8];
    uint64_t entryCount[2];
    // Run-time fields, null until registration fills them.
    char* extentPath[2][MAX_TABLEBASE_EXTENTS];
    FILE* extentFile[2][MAX_TABLEBASE_EXTENTS];
    CompressedFileState* extentCompressed[2][MAX_TABLEBASE_EXTENTS];
    TablebaseCacheBlock** cacheChains[2];
};

// The list of tables as constant data, record 0 the placeholder.
struct TableListEntry {
    const char* name; // upper-case first letter: "Kpk"
    int32_t flags;
    uint64_t shortfall[2];
};

#define TABLE_LIST_ENTRY(Name, flags, whiteShortfall, blackShortfall) \
    {#Name, flags, {whiteShortfall, blackShortfall}},
inline constexpr TableListEntry tableList[TABLEBASE_COUNT + 1] = {
    {"Kk", 1, {0, 0}}, TABLEBASE_LIST(TABLE_LIST_ENTRY)};
#undef TABLE_LIST_ENTRY

// The id of a table name (either case of its first letter), 0 when unknown.
constexpr int32_t tableIdOf(const char* name) {
    if (name[0] == '\0') {
        return 0;
    }
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        const char* listed = tableList[id].name;
        int32_t i = 1;
        while (listed[i] != '\0' && listed[i] == name[i]) {
            i++;
        }
        if (listed[i] == '\0' && name[i] == '\0' && (name[0] == 'k' || name[0] == 'K')) {
            return id;
        }
    }
    return 0;
}

// The number of men of a table, from its id range.
constexpr int32_t tableMenCount(int32_t id) {
    return id > 145 ? 6 : id > 35 ? 5 : id > 5 ? 4 : 3;
}

// Piece-list kinds of men in name order from strongest: queen 4 ... pawn 0;
// slot = 3 x kind + number among the side's men of that kind.
constexpr int32_t MAN_PAWN = 0, MAN_KNIGHT = 1, MAN_BISHOP = 2, MAN_ROOK = 3, MAN_QUEEN = 4;

constexpr int32_t manKindOfLetter(char letter) {
    return letter == 'q' ? MAN_QUEEN : letter == 'r' ? MAN_ROOK : letter == 'b' ? MAN_BISHOP
         : letter == 'n' ? MAN_KNIGHT : MAN_PAWN;
}

// [0] the placeholder "kk", [1..440] the tables in id order. The static
// fields are constant data; registration writes the run-time fields.
extern TablebaseDescriptor tablebaseDescriptors[TABLEBASE_COUNT + 1];

#endif
