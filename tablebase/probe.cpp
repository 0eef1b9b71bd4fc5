// Tablebase: the probe, the value scale, the module initialiser with the
// tablebase lock, and the module self-test.
#include "tablebase/tablebase.h"

#include <pthread.h>

#include <atomic>
#include <memory>

#include "board/bitboard.h"
#include "board/position.h"
#include "tablebase/cache.h"
#include "tablebase/descriptors.h"
#include "tablebase/materialtree.h"
#include "tablebase/registration.h"

// Serialises everything from the presence test to the value read: the
// index tables are shared, and so are the block cache, its files and the
// one decoder.
static pthread_spinlock_t tablebaseLock;

int32_t initTablebaseModule() {
    pthread_spin_init(&tablebaseLock, PTHREAD_PROCESS_PRIVATE);
    if (commandLineOptions.tablebasePath != nullptr) {
        return initializeTablebases(commandLineOptions.tablebasePath);
    }
    return 0;
}

bool isTablebaseRegistered(int32_t id, int32_t side) {
    return isTablebasePresent(id, side);
}

// ---------------------------------------------------------------- values

// kppkp, Black to move: entries that hold -32639 (mated in 127 moves),
// more than a byte can say; they are not read.
static constexpr int32_t KPPKP_ID = 36;
static constexpr uint64_t KPPKP_FIXED_ENTRIES[7] = {56802428, 56811076, 56849992, 56858640,
                                                     59592489, 67775659, 71071628};
static constexpr int32_t KPPKP_FIXED_VALUE = -32639;

int32_t oneByteTablebaseValue(int32_t byte) {
    if (byte == 0) return 0;
    if (byte == -127) return -32640;
    if (byte == -128) return 32640;
    return byte > 0 ? 32640 + byte : byte - 32640;
}

int32_t readTablebaseEntry(int32_t id, int32_t side, uint64_t index) {
    const TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
    if (descriptor.flags & TABLEBASE_ONE_FILE) {
        side = 0;
    }
    if (cacheBlockCount == 0 || descriptor.cacheChains[side] == nullptr) {
        return TABLEBASE_NO_VALUE;
    }
    if (descriptor.flags & TABLEBASE_TWO_BYTE_ENTRIES) {
        const uint32_t block = uint32_t(index >> 12);
        const uint32_t offset = 2 * uint32_t(index & 0xFFF);
        const int32_t low = readCachedTablebaseValue(id, side, block, offset);
        if (low == TABLEBASE_NO_VALUE) return TABLEBASE_NO_VALUE;
        const int32_t high = readCachedTablebaseValue(id, side, block, offset + 1);
        if (high == TABLEBASE_NO_VALUE) return TABLEBASE_NO_VALUE;
        return int16_t(uint16_t((uint32_t(high) & 0xFF) << 8 | (uint32_t(low) & 0xFF)));
    }
    if (id == KPPKP_ID && side == 1) {
        for (uint64_t fixed : KPPKP_FIXED_ENTRIES) {
            if (index == fixed) return KPPKP_FIXED_VALUE;
        }
    }
    const int32_t byte = readCachedTablebaseValue(id, side, uint32_t(index >> 13), uint32_t(index & 0x1FFF));
    return byte == TABLEBASE_NO_VALUE ? TABLEBASE_NO_VALUE : oneByteTablebaseValue(byte);
}

int32_t tablebaseValueToScore(int32_t a) {
    return a <= 0 ? -2 * a - 30000 : 30001 - 2 * a;
}

// Distances of this many moves or more would give scores of the wrong sign.
static constexpr int32_t LONGEST_SCORED_DISTANCE = 15000;

int32_t tablebaseValueScore(int32_t value) {
    if (value == TABLEBASE_NO_VALUE || value < -32766) return TABLEBASE_NO_RESULT;
    if (value == 0) return 0;
    const int32_t moves = value > 0 ? 32767 - value : value + 32766;
    if (moves >= LONGEST_SCORED_DISTANCE) return TABLEBASE_NO_RESULT;
    return tablebaseValueToScore(value > 0 ? moves : -moves);
}

// ---------------------------------------------------------------- probe

void bitboardToSquareList(const Bitboard* set, int32_t* count, int32_t* squares) {
    Bitboard rest = *set;
    while (rest) {
        squares[(*count)++] = popHighestSquare(&rest);
    }
}

// Piece codes of the list slots, White's; Black's are one more.
static constexpr int32_t LIST_KINDS[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

// Counts from the position (White's five, then Black's): no list is
// written before the material is known to have a table.
static void materialCountsOf(const Position* position, MaterialCounts* counts) {
    for (int32_t colour = 0; colour < 2; colour++) {
        for (int32_t kind = 0; kind < 5; kind++) {
            (*counts)[colour * 5 + kind] =
                countBits(position->piecesOfCode[LIST_KINDS[kind] + colour]);
        }
    }
}

static void pieceListOf(const Position* position, int32_t colour, PieceList* list) {
    for (int32_t& slot : *list) slot = 0;
    for (int32_t kind = 0; kind < 5; kind++) {
        int32_t count = 0;
        bitboardToSquareList(&position->piecesOfCode[LIST_KINDS[kind] + colour], &count, *list + 3 * kind);
    }
    (*list)[PIECE_LIST_KING] = position->kingSquare[colour];
}

// The en-passant square when a pawn of the side to move can take there.
static int32_t enPassantSquareOf(const Position* position) {
    const int32_t square = position->enPassantSquare;
    if (square < 0 || square > 63) {
        return NO_EN_PASSANT;
    }
    const int32_t mover = position->activeColor;
    const Bitboard takers = emptyBoardAttacks[PAWN + (1 - mover)][square];
    return (takers & position->piecesOfCode[PAWN + mover]) ? square : NO_EN_PASSANT;
}

// Everything under the lock: the presence test, the index, the value read.
static int32_t readLocked(int32_t id, int32_t side, const PieceList* first, const PieceList* second,
                          int32_t epSquare, int32_t flip) {
    if (!isTablebaseRegistered(id, side)) {
        return TABLEBASE_NO_VALUE;
    }
    const TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
    const uint64_t index = descriptor.indexFunction[side](first, second, epSquare, flip);
    if (index >= descriptor.entryCount[side]) {
        return TABLEBASE_NO_VALUE;
    }
    return readTablebaseEntry(id, side, index);
}

int32_t probeTablebase(const Position* position) {
    MaterialCounts counts;
    materialCountsOf(position, &counts);
    int32_t id = findTablebaseClass(&counts);
    if (id == 0) {
        return TABLEBASE_NO_RESULT;
    }
    PieceList lists[2];
    pieceListOf(position, WHITE, &lists[WHITE]);
    pieceListOf(position, BLACK, &lists[BLACK]);
    int32_t side = position->activeColor;
    int32_t flip = 0;
    if (id < 0) {
        // The table is stored with the colours exchanged.
        id = -id;
        side = 1 - side;
        flip = 1;
    }
    const int32_t epSquare = enPassantSquareOf(position);
    pthread_spin_lock(&tablebaseLock);
    const int32_t value = readLocked(id, side, &lists[flip], &lists[1 - flip], epSquare, flip);
    pthread_spin_unlock(&tablebaseLock);
    return tablebaseValueScore(value);
}

// ---------------------------------------------------------------- self-test

static void probeFen(const char* fen) {
    std::unique_ptr<SearchContext> context(new SearchContext());
    setupPositionFromFen(context.get(), fen);
    probeTablebase(&context->position);
}

void testTablebaseKbnk() {
    probeFen("B6k/8/8/8/8/8/8/K6N w - - 0 1");
    probeFen("B6k/8/8/8/8/8/8/K6N b - - 0 1");
}

void testTablebaseKrk() {
    probeFen("R6k/8/6K1/8/8/8/8/8 b - - 0 1");
    probeFen("7k/8/6K1/8/8/8/8/R7 w - - 0 1");
}

int32_t testTablebaseModule() {
    if (loadRelaxed(tablebasesAvailable) &&
        commandLineOptions.tablebasePath != nullptr) {
        testTablebaseKbnk();
        testTablebaseKrk();
    }
    return 0;
}
