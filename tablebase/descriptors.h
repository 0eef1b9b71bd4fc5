// Tablebase descriptors: the 440 tables the program knows, by id (record 0
// is a placeholder), with their names, flags, entry counts and index
// functions, and the run-time fields that registration fills.
#ifndef CORVANE_TABLEBASE_DESCRIPTORS_H
#define CORVANE_TABLEBASE_DESCRIPTORS_H

#include <cstdio>

#include "corvane.h"
#include "tablebase/indextables.h"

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

// [0] the placeholder "kk", [1..440] the tables in id order. The static
// fields are constant data; registration writes the run-time fields.
extern TablebaseDescriptor tablebaseDescriptors[TABLEBASE_COUNT + 1];

#endif
