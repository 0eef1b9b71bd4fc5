// Tablebase probe: the value scale, fixed entries, two-byte and large
// sparse files, the generated tables (mate distances, colour symmetry, the
// self-test positions), pattern probes with en passant, raw and compressed
// twins read alike, and four threads probing at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "tests/tablebase/emd_encoder.h"
#include "tests/tablebase/tablebase_fixtures.h"

namespace {

// Every position and every entry in the optimised builds; a sample in the
// sanitizer and debug builds.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t SAMPLE_STEP = 61;
#elif defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
// Used as a stride over table entries and as a modulus over counted positions, so 1 skips nothing.
constexpr uint32_t SAMPLE_STEP = 1;
#else
// Keep the step odd. The mirror test counts two positions for one arrangement of men, White to
// move on even counts and Black on odd ones, so multiples of 13 (0, 13, 26, 39) fall on both sides
// in turn. An even step would leave Black to move untested.
constexpr uint32_t SAMPLE_STEP = 13;
#endif

int32_t probeFen(const char* fen) {
    const Position position = positionFromFen(fen);
    return probeTablebase(&position);
}

// The position read is thrown away and only the verdict kept. The random tests draw squares
// independently, so they rely on this to turn down impossible placements and then draw again.
bool isValidFen(const std::string& fen) {
    Position position;
    return readValidPosition(fen, &position);
}

class Probe : public TablebaseFilesTest {};

// A mate in n scores 30001 - 2n and a side mated in n scores 2n - 30000, so wins come out odd and
// losses even. The scale is checked for one-byte entries, for two-byte values and for a plain
// count of moves.
TEST_F(Probe, ValueScale) {
    struct Row {
        int32_t value;
        int32_t score;
    };
    // A positive byte v is a mate in 127 - v: 100 gives 27 moves, hence 30001 - 54. A negative one
    // is mated in v + 126: -1 gives 125 moves, hence -29750. The two lowest bytes carry both
    // scales one step further: -127 is mated in 126 and -128 is a mate in 127.
    const Row oneByte[] = {
        {126, 29999}, {1, 29749}, {-126, -30000}, {-1, -29750}, {-127, -29748}, {-128, 29747},
        {0, 0}, {127, TABLEBASE_NO_RESULT}, {100, 30001 - 2 * 27},
    };
    for (const Row& row : oneByte) {
        EXPECT_EQ(tablebaseValueScore(oneByteTablebaseValue(row.value)), row.score) << row.value;
    }
    // The two-byte scale counts from 32767 for wins and from -32766 for losses. It ends at 14999
    // moves, scores 3 and -2. One move more would give 1 for the win and 0 for the loss, and 0
    // already means a draw, so 15000 has to answer no result.
    const Row values[] = {
        {32766, 29999}, {-32766, -30000}, {32767, TABLEBASE_NO_RESULT}, {0, 0},
        {-32767, TABLEBASE_NO_RESULT}, {-32768, TABLEBASE_NO_RESULT},
        {32767 - 14999, 30001 - 29998}, {32767 - 15000, TABLEBASE_NO_RESULT},
        {14999 - 32766, 29998 - 30000}, {15000 - 32766, TABLEBASE_NO_RESULT},
    };
    for (const Row& row : values) {
        EXPECT_EQ(tablebaseValueScore(row.value), row.score) << row.value;
    }
    // This function takes signed moves to mate, not a table value: 0 means mated on the board
    // rather than a draw, 1 is a mate in one, and -9 is mated in nine, 18 - 30000 = -29982.
    EXPECT_EQ(tablebaseValueToScore(0), -30000);
    EXPECT_EQ(tablebaseValueToScore(1), 29999);
    EXPECT_EQ(tablebaseValueToScore(-9), -29982);
}

TEST_F(Probe, TwoByteEntries) {
    // krnknn, White to move: entries of two bytes, low byte first.
    const int32_t id = tableIdOf("krnknn");
    ASSERT_NE(tablebaseDescriptors[id].flags & TABLEBASE_TWO_BYTE_ENTRIES, 0);
    const std::vector<std::pair<uint64_t, std::pair<uint8_t, uint8_t>>> entries = {
        {10, {0x02, 0x80}},   // -32766: mated
        {4095, {0xFE, 0x7F}}, // 32766: mate in 1, the last entry of block 0
        {4096, {0xFF, 0x7F}}, // 32767: no value
        {9000, {0x01, 0x80}}, // -32767: off the scale
        {5000000, {0x00, 0x00}},
        {5000001, {0x10, 0x7F}}, // 32528: mate in 239
    };
    std::vector<std::pair<uint64_t, uint8_t>> bytes;
    for (const auto& [index, pair] : entries) {
        // Entry i occupies bytes 2i and 2i + 1. Entry 4095 therefore ends block 0 at byte 8191 and
        // entry 4096 opens the next block, which checks the index arithmetic on both sides of a
        // block edge.
        bytes.push_back({2 * index, pair.first});
        bytes.push_back({2 * index + 1, pair.second});
    }
    // The file length is in bytes, so it is twice the entry count.
    ASSERT_TRUE(writeSparse(path("krnknn.nbw"), 2 * tablebaseDescriptors[id].entryCount[0], bytes));
    ASSERT_EQ(initializeTablebases("."), 0);
    const int32_t expected[] = {-30000, 29999, TABLEBASE_NO_RESULT, TABLEBASE_NO_RESULT, 0, 30001 - 2 * 239};
    for (size_t i = 0; i < entries.size(); i++) {
        EXPECT_EQ(tablebaseValueScore(readTablebaseEntry(id, 0, entries[i].first)), expected[i])
            << entries[i].first;
    }
}

// Seven entries of this table have a value the reader supplies in place of the file's byte. The
// file holds 5 there, which would read as a win, yet the expected value is a loss.
TEST_F(Probe, FixedKppkpEntries) {
    const int32_t id = tableIdOf("kppkp");
    ASSERT_EQ(id, 36);
    ASSERT_EQ(tablebaseDescriptors[id].entryCount[1], 89391280u);
    const uint64_t fixed[] = {56802428, 56811076, 56849992, 56858640, 59592489, 67775659, 71071628};
    std::vector<std::pair<uint64_t, uint8_t>> bytes;
    for (uint64_t index : fixed) {
        // The byte after each fixed index gets a different value, so that a replacement reaching
        // one entry too far would show.
        bytes.push_back({index, 5});
        bytes.push_back({index + 1, 7});
    }
    ASSERT_TRUE(writeSparse(path("kppkp.nbb"), 89391280, bytes));
    ASSERT_EQ(initializeTablebases("."), 0);
    for (uint64_t index : fixed) {
        // -32639 + 32766 = 127, so the side is mated in 127 and scores 254 - 30000 = -29746. One
        // byte cannot say this: its longest loss is 126 moves, at -127, and -128 is taken by a
        // win.
        EXPECT_EQ(readTablebaseEntry(id, 1, index), -32639);
        EXPECT_EQ(tablebaseValueScore(readTablebaseEntry(id, 1, index)), -29746);
        EXPECT_EQ(readTablebaseEntry(id, 1, index + 1), oneByteTablebaseValue(7));
    }
    // The entry just below the first fixed index was not written, so it must read as the file's
    // zero, a draw.
    EXPECT_EQ(readTablebaseEntry(id, 1, 56802427), 0);
}

// Offsets beyond 32 bits, first within one file and then across a table split into numbered files.
// The files are sparse, so just the few bytes probed are written.
TEST_F(Probe, LargeSparseFiles) {
    // krbnkn, White to move: one file of more than 4 GiB; kbnpkb, Black to
    // move: nine extents of 2^31 entries, the last one shorter.
    const int32_t krbnkn = tableIdOf("krbnkn");
    const uint64_t krbnknCount = tablebaseDescriptors[krbnkn].entryCount[0];
    ASSERT_EQ(krbnknCount, 5356454122u);
    // The indices sit on both sides of 2^31 and beyond 2^32. If 2^32 + 5 were cut to 32 bits, the
    // read would land on entry 5, which is a hole.
    const std::vector<uint64_t> oneFile = {0, (uint64_t(1) << 31) - 1, uint64_t(1) << 31,
                                           (uint64_t(1) << 32) + 5, krbnknCount - 1};
    std::vector<std::pair<uint64_t, uint8_t>> bytes;
    for (uint64_t index : oneFile) bytes.push_back({index, uint8_t(patternByte(index))});
    ASSERT_TRUE(writeSparse(path("krbnkn.nbw"), krbnknCount, bytes));

    const int32_t kbnpkb = tableIdOf("kbnpkb");
    const uint64_t kbnpkbCount = tablebaseDescriptors[kbnpkb].entryCount[1];
    ASSERT_EQ(kbnpkbCount, 18096480000u);
    const uint64_t extent = uint64_t(1) << 31;
    // The first three indices test the seam: extent - 1 is the last byte of file 0 and extent is
    // byte 0 of file 1. The last two are the first and last bytes of file 8.
    const std::vector<uint64_t> split = {0, extent - 1, extent, 4 * extent + 123456789, 8 * extent,
                                         kbnpkbCount - 1};
    for (int32_t e = 0; e < 9; e++) {
        std::vector<std::pair<uint64_t, uint8_t>> extentBytes;
        for (uint64_t index : split) {
            // The quotient picks the file and the remainder the offset in it: 4 * extent +
            // 123456789 goes to file 4 at byte 123456789. Extents that receive no byte are still
            // created at full size, as the table needs the whole set.
            if (index / extent == uint64_t(e)) extentBytes.push_back({index % extent, uint8_t(patternByte(index))});
        }
        // Eight full extents cover 17179869184 entries, which leaves 916610816 for the last file.
        const uint64_t size = e < 8 ? extent : kbnpkbCount - 8 * extent;
        ASSERT_TRUE(writeSparse(path("kbnpkb." + std::to_string(e) + ".nbb"), size, extentBytes));
    }
    ASSERT_EQ(initializeTablebases("."), 0);
    for (uint64_t index : oneFile) {
        EXPECT_EQ(readTablebaseEntry(krbnkn, 0, index), oneByteTablebaseValue(patternByte(index))) << index;
    }
    for (uint64_t index : split) {
        EXPECT_EQ(readTablebaseEntry(kbnpkb, 1, index), oneByteTablebaseValue(patternByte(index))) << index;
    }
    EXPECT_EQ(readTablebaseEntry(kbnpkb, 1, 5 * extent + 17), 0); // a hole reads as a draw
}

// ---------------------------------------------------------------- generated tables

class GeneratedTables : public TablebaseFilesTest {
protected:
    // The generated tables are registered after the base fixture is set up. Tests that need other
    // files write them under path() and call initializeTablebases again, which replaces this
    // registration.
    void SetUp() override {
        TablebaseFilesTest::SetUp();
        ASSERT_EQ(initializeTablebases(generatedTableDirectory().c_str()), 0);
    }
};

// Fixed scores for both sides to move, for exchanged colours and for positions that must answer no
// result. The last group matters because 0 is a real answer, a draw, and must not stand in for a
// missing table.
TEST_F(GeneratedTables, KnownPositions) {
    struct Row {
        const char* fen;
        int32_t score;
    };
    const Row rows[] = {
        {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 30001 - 2 * 9},    // mate in 9
        {"8/8/8/4k3/8/8/8/KQ6 b - - 0 1", 2 * 9 - 30000},    // mated in 9
        {"8/8/8/3k4/8/8/8/KR6 w - - 0 1", 30001 - 2 * 15},   // mate in 15
        {"R6k/8/6K1/8/8/8/8/8 b - - 0 1", -30000},           // mated
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", 29999},            // mate in 1
        {"8/8/8/4K3/8/8/8/kq6 b - - 0 1", 30001 - 2 * 9},    // colours exchanged
        {"8/8/8/8/8/8/8/KN5k w - - 0 1", 0},                 // a draw
        {"8/8/8/8/8/8/8/K6k w - - 0 1", TABLEBASE_NO_RESULT}, // bare kings: no table
        {"8/8/8/8/8/8/8/KQQ4k w - - 0 1", TABLEBASE_NO_RESULT}, // kqqk not registered
        {"8/8/8/8/8/8/8/KkQ5 w - - 0 1", TABLEBASE_NO_RESULT},  // kings side by side
    };
    for (const Row& row : rows) {
        EXPECT_EQ(probeFen(row.fen), row.score) << row.fen;
    }
    // The self-test runs on the registered tables and passes.
    commandLineOptions.tablebasePath = generatedTableDirectory().c_str();
    EXPECT_EQ(testTablebaseModule(), 0);
    commandLineOptions.tablebasePath = nullptr;
    // Bishop and knight win here in a number of moves left open. The bound admits mates of up to
    // 250 moves (30001 - 500 = 29501), far above the 33 that the kbnk table reaches.
    EXPECT_GT(probeFen("B6k/8/8/8/8/8/8/K6N w - - 0 1"), 29500);
}

// Scans the raw bytes of both sides of a table for the longest mate, without going through a
// probe. Zero for knk and kbk means that no entry holds a mate further off than the position
// itself.
TEST_F(GeneratedTables, LongestMates) {
    struct Row {
        const char* name;
        int32_t longest;
    };
    for (const Row& row : {Row{"kqk", 10}, Row{"krk", 16}, Row{"kpk", 28}, Row{"kbnk", 33}, Row{"kqkr", 35},
                           Row{"knk", 0}, Row{"kbk", 0}}) {
        SCOPED_TRACE(row.name);
        int32_t longest = 0;
        for (const char* side : {".nbw", ".nbb"}) {
            const std::vector<uint8_t> bytes = readBytes(generatedTableDirectory() + "/" + row.name + side);
            // The fourth character of the suffix tells the side: 'w' gives index 0 and 'b' index
            // 1. One byte per entry makes the file size equal the entry count.
            ASSERT_EQ(bytes.size(), tablebaseDescriptors[tableIdOf(row.name)].entryCount[side[3] == 'b']);
            for (uint8_t b : bytes) {
                // The cast restores the sign before widening: byte 0x82 is -126, mated, whereas
                // 130 would be no one-byte value at all.
                const int32_t value = oneByteTablebaseValue(int8_t(b));
                if (value == TABLEBASE_NO_VALUE || value == 0) continue;
                // Undoes the scale in moves: 32766 gives 1 for a mate in one, and -32766 gives 0
                // for a side already mated.
                longest = std::max(longest, value > 0 ? 32767 - value : value + 32766);
            }
        }
        EXPECT_EQ(longest, row.longest);
    }
}

// A position of men given by piece code and square: the fields the probe
// reads; false when it is no position of a game (a pawn on rank 1 or 8, the
// side not to move in check).
struct PlacedMan {
    // The code is piece type plus colour, and squares run from a1 = 0 to h8 = 63.
    int32_t code, square;
};

// Looks outwards from the square: if a knight standing there would hit an enemy knight, that
// knight hits the square too. The same holds for king, rook and bishop lines, with the queen
// counted on both kinds of line.
bool isAttackedBy(const Position& position, int32_t square, int32_t colour) {
    const Bitboard* men = position.piecesOfCode;
    const Bitboard occupied = position.allPieces;
    const Bitboard straight = men[ROOK + colour] | men[QUEEN + colour];
    const Bitboard diagonal = men[BISHOP + colour] | men[QUEEN + colour];
    // Pawn attacks are not symmetric, so the last term uses the pawn of the opposite colour. A
    // white pawn on d4 attacks e5 because a black pawn on e5 would attack d4.
    return (getKingAttacks(square) & men[KING + colour]) || (getKnightAttacks(square) & men[KNIGHT + colour]) ||
           (getRookAttacks(square, occupied) & straight) || (getBishopAttacks(square, occupied) & diagonal) ||
           (emptyBoardAttacks[PAWN + 1 - colour][square] & men[PAWN + colour]);
}

// Expects both kings among the men, since a king left out would stay on square 0. Two men on one
// square are not noticed here, so the caller tests that first. After a false return the position
// may be half filled and must not be used.
bool placePosition(const PlacedMan* men, int32_t count, int32_t toMove, Position* position) {
    // The loop below ORs bits into the piece sets, so they have to start empty. Fields not set
    // afterwards stay zero.
    memset(position, 0, sizeof(*position));
    for (int32_t i = 0; i < count; i++) {
        const Bitboard bit = Bitboard(1) << men[i].square;
        if (pieceType(men[i].code) == PAWN && (men[i].square < 8 || men[i].square >= 56)) return false;
        if (pieceType(men[i].code) == KING) position->kingSquare[pieceColor(men[i].code)] = men[i].square;
        position->piecesOfCode[men[i].code] |= bit;
        position->allPieces |= bit;
    }
    position->activeColor = toMove;
    // Zero is the square a1, so the cleared field would not mean that there is no en-passant
    // square.
    position->enPassantSquare = -1;
    // The side that has just moved may not have its king attacked. The king term of isAttackedBy
    // also rejects adjacent kings here.
    return !isAttackedBy(*position, position->kingSquare[1 - toMove], toMove);
}

// The position mirrored rank-wise with the colours exchanged: the fields
// the probe reads.
Position colourMirrorOf(const Position& position) {
    Position twin = position;
    for (int32_t code = 0; code < 16; code++) {
        // A byte of a bitboard is one rank, so swapping the bytes turns the board over and keeps
        // the files: bit 0 (a1) goes to bit 56 (a8). Flipping the lowest bit of the code exchanges
        // the colour.
        twin.piecesOfCode[code ^ 1] = __builtin_bswap64(position.piecesOfCode[code]);
    }
    // XOR with 56 does to a square number what the byte swap does to a set: e1 = 4 becomes e8 =
    // 60. Each king takes the square of the other colour's king, reflected.
    twin.kingSquare[WHITE] = position.kingSquare[BLACK] ^ 56;
    twin.kingSquare[BLACK] = position.kingSquare[WHITE] ^ 56;
    twin.allPieces = __builtin_bswap64(position.allPieces);
    twin.activeColor = 1 - position.activeColor;
    twin.enPassantSquare = -1;
    return twin;
}

TEST_F(GeneratedTables, ColourMirrorProbesAlike) {
    // Every valid position of kpk with either colour's pawn and of kqkr,
    // each side to move (a sample in slow builds).
    for (const std::vector<int32_t>& codes : {std::vector<int32_t>{WHITE_PAWN}, std::vector<int32_t>{BLACK_PAWN},
                                              std::vector<int32_t>{WHITE_QUEEN, BLACK_ROOK}}) {
        const int32_t men = 2 + int32_t(codes.size());
        int64_t positions = 0, results = 0;
        uint32_t count = 0;
        // The number holds six bits for the square of each man, lowest bits for the White king, so
        // counting runs through every placement: 2^18 for three men and 2^24 for four. For example
        // 8260 = 2 * 4096 + 1 * 64 + 4 puts the men on squares 4, 1 and 2.
        for (uint32_t number = 0; number < (uint32_t(1) << (6 * men)); number++) {
            PlacedMan placed[4];
            Bitboard occupied = 0;
            for (int32_t i = 0; i < men; i++) {
                placed[i] = {i == 0 ? WHITE_KING : i == 1 ? BLACK_KING : codes[size_t(i - 2)],
                             int32_t(number >> (6 * i) & 63)};
                occupied |= Bitboard(1) << placed[i].square;
            }
            // Two men on one square set a single bit, so the count falls short.
            if (countBits(occupied) != men) continue;
            for (int32_t toMove = 0; toMove < 2; toMove++) {
                // Counted before the validity test, so the sample is taken from placements and
                // some of those picked are then dropped.
                if (count++ % SAMPLE_STEP != 0) continue;
                Position position;
                if (!placePosition(placed, men, toMove, &position)) continue;
                const Position twin = colourMirrorOf(position);
                const int32_t score = probeTablebase(&position);
                ASSERT_EQ(probeTablebase(&twin), score) << "position number " << number << " side " << toMove;
                positions++;
                results += score != TABLEBASE_NO_RESULT;
            }
        }
        EXPECT_GT(positions, 0);
        // The mirror comparison alone would also hold if both probes found nothing, so this
        // demands a value from each position tested.
        EXPECT_EQ(results, positions); // every valid position has a value
    }
}

// Encodes every generated table, reads the raw files first and keeps the values, then registers
// the compressed directory alone and compares entry by entry.
TEST_F(GeneratedTables, RawAndCompressedReadAlike) {
    const std::string compressed = path("emd");
    ASSERT_EQ(mkdir(compressed.c_str(), 0755), 0);
    struct Side {
        int32_t id, side;
        std::vector<int32_t> raw;
    };
    std::vector<Side> sides;
    for (const char* name : {"kqk", "krk", "kpk", "knk", "kbk", "kbnk", "kqkr"}) {
        for (int32_t side = 0; side < 2; side++) {
            const std::string file = std::string(name) + (side == 0 ? ".nbw" : ".nbb");
            const std::vector<uint8_t> bytes = readBytes(generatedTableDirectory() + "/" + file);
            EmdEncodedFile encoded = encodeCompressedTable(bytes);
            ASSERT_TRUE(encoded.ok) << encoded.error;
            ASSERT_TRUE(writeBytes(compressed + "/" + file + ".emd", encoded.bytes));
            Side s{tableIdOf(name), side, {}};
            // Full length, but just the sampled indices are filled. The comparison below must use
            // the same step, or it would compare with the zeros in between.
            s.raw.assign(bytes.size(), 0);
            for (uint64_t index = 0; index < bytes.size(); index += SAMPLE_STEP) {
                // Still served by the raw files registered in SetUp, so this has to happen before
                // the directory is changed.
                s.raw[index] = readTablebaseEntry(s.id, side, index);
                ASSERT_EQ(s.raw[index], oneByteTablebaseValue(int8_t(bytes[index])));
            }
            sides.push_back(std::move(s));
        }
    }
    ASSERT_EQ(initializeTablebases(compressed.c_str()), 0);
    // Shows that the second pass does read compressed files.
    EXPECT_GT(compressedFileCount, 0);
    for (const Side& s : sides) {
        for (uint64_t index = 0; index < s.raw.size(); index += SAMPLE_STEP) {
            ASSERT_EQ(readTablebaseEntry(s.id, s.side, index), s.raw[index])
                << tablebaseDescriptors[s.id].name << " side " << s.side << " index " << index;
        }
        // A side is dropped once a block fails to decode, so being present after the reads
        // confirms that none did.
        EXPECT_TRUE(isTablebasePresent(s.id, s.side));
    }
}

TEST_F(GeneratedTables, FourThreadsGetOneThreadValues) {
    std::vector<std::string> fens;
    std::mt19937 random(2024);
    const std::vector<std::vector<char>> materials = {{'Q', 'r'}, {'B', 'N'}, {'P'}, {'q', 'R'}};
    // The material follows the number of positions accepted, not drawn. A rejected draw is
    // repeated with the same men, and the four materials end with 750 positions each.
    while (fens.size() < 3000) {
        const std::vector<char>& letters = materials[fens.size() % materials.size()];
        // Braced lists are evaluated from left to right, so the fixed seed gives the same squares
        // in each run.
        std::vector<std::pair<char, int32_t>> placed = {{'K', int32_t(random() % 64)}, {'k', int32_t(random() % 64)}};
        for (char letter : letters) placed.push_back({letter, int32_t(random() % 64)});
        const std::string fen = fenOfMen(placed, int32_t(random() % 2));
        if (isValidFen(fen)) fens.push_back(fen);
    }
    std::vector<Position> positions;
    for (const std::string& fen : fens) positions.push_back(positionFromFen(fen.c_str()));
    // A small cache: blocks are read, decoded and evicted while the threads run.
    ASSERT_EQ(setTablebaseCacheSize(1), 0);
    // Taken by one thread before the others start, with the small cache already set, as the
    // reference for all four.
    std::vector<int32_t> expected;
    for (const Position& position : positions) expected.push_back(probeTablebase(&position));
    std::vector<std::vector<int32_t>> got(4);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (size_t round = 0; round < 3; round++) {
                for (size_t i = 0; i < positions.size(); i++) {
                    // 7 shares no factor with 3000, so a round visits each position once in
                    // scattered order. The offsets keep the threads apart: at i = 0 in round 0
                    // they start at 0, 997, 1994 and 2991.
                    const size_t k = (i * 7 + size_t(t) * 997 + round) % positions.size();
                    // A thread appends to its own list and the outer vector is not resized, so no
                    // lock is needed. The lists are read after the joins.
                    if (probeTablebase(&positions[k]) != expected[k]) got[size_t(t)].push_back(int32_t(k));
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<int32_t>& wrong : got) EXPECT_TRUE(wrong.empty());
}

TEST_F(GeneratedTables, ThreadsGoOnWithoutADamagedTable) {
    // kpk, White to move, from a directory before the generated one, whose
    // every block fails to decode; the other tables are whole. Four threads
    // probe at once: the damaged side answers no result, the others their
    // values, and the log holds one line for the damaged file.
    const std::string damaged = path("damaged");
    ASSERT_EQ(mkdir(damaged.c_str(), 0755), 0);
    std::map<int32_t, std::vector<uint8_t>> undecodable;
    // 81664 entries make nine blocks of 8192 and one of 7936, so ten coded blocks cover the file
    // and no probe can find a good one.
    for (int32_t block = 0; block < 10; block++) undecodable[block] = {0x40};
    ASSERT_TRUE(writeBytes(damaged + "/kpk.nbw.emd", encodeWithCodedBlocks(patternBytes(0, 81664), undecodable)));
    ASSERT_EQ(initializeTablebases((damaged + ":" + generatedTableDirectory()).c_str()), 0);
    std::vector<Position> positions;
    std::vector<int32_t> expected;
    std::mt19937 random(77);
    const std::vector<std::vector<char>> materials = {{'P'}, {'Q', 'r'}, {'R'}};
    while (positions.size() < 2000) {
        const std::vector<char>& letters = materials[positions.size() % materials.size()];
        std::vector<std::pair<char, int32_t>> placed = {{'K', int32_t(random() % 64)}, {'k', int32_t(random() % 64)}};
        for (char letter : letters) placed.push_back({letter, int32_t(random() % 64)});
        const int32_t toMove = int32_t(random() % 2);
        const std::string fen = fenOfMen(placed, toMove);
        if (!isValidFen(fen)) continue;
        positions.push_back(positionFromFen(fen.c_str()));
        // The damaged side is probed by the threads only.
        const bool damagedSide = letters[0] == 'P' && toMove == 0;
        // Probing the damaged side here would drop it and write the log line before the threads
        // start. The concurrent discovery would then go untested.
        expected.push_back(damagedSide ? TABLEBASE_NO_RESULT : probeTablebase(&positions.back()));
    }
    // Confirms that the damaged file has not been reported so far, so the line counted below comes
    // from the threads.
    EXPECT_EQ(logText(), "");
    std::vector<std::vector<int32_t>> wrong(4);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < positions.size(); i++) {
                // 11 and 2000 have no common factor, so each thread covers the whole list once, in
                // an order shifted by 499 from the thread before.
                const size_t k = (i * 11 + size_t(t) * 499) % positions.size();
                if (probeTablebase(&positions[k]) != expected[k]) wrong[size_t(t)].push_back(int32_t(k));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<int32_t>& w : wrong) EXPECT_TRUE(w.empty());
    const std::string log = logText();
    // Several threads may meet bad blocks at the same time, yet the file is reported once.
    EXPECT_EQ(countOccurrences(log, "\n"), 1u) << log;
    EXPECT_EQ(countOccurrences(log, " of " + damaged + "/kpk.nbw.emd - file broken;"), 1u) << log;
    // Just the side whose file failed is dropped. Black to move of the same table stays
    // registered.
    EXPECT_FALSE(isTablebasePresent(1, 0));
    EXPECT_TRUE(isTablebasePresent(1, 1));
}

// ---------------------------------------------------------------- pattern tables

class PatternTables : public TablebaseFilesTest {};

TEST_F(PatternTables, KpkpWithEnPassant) {
    const int32_t id = tableIdOf("kpkp");
    const uint64_t count = tablebaseDescriptors[id].entryCount[0];
    ASSERT_EQ(count, 3863492u);
    ASSERT_TRUE(writeBytes(path("kpkp.nbw"), patternBytes(0, count)));
    // The second file's pattern starts 2^30 further on, so the two files differ and a read from
    // the wrong side can be noticed.
    ASSERT_TRUE(writeBytes(path("kpkp.nbb"), patternBytes(1u << 30, count)));
    ASSERT_EQ(initializeTablebases("."), 0);
    std::mt19937 random(7);
    int32_t withCapture = 0, withoutCapture = 0;
    // Runs until both kinds of position have been seen 300 times. The cap on trials keeps it
    // finite, and the counts are checked at the end in case the cap was reached first.
    for (int32_t trial = 0; trial < 20000 && (withCapture < 300 || withoutCapture < 300); trial++) {
        // The side to move's pawn on its fifth rank; the other pawn just
        // passed next to it, or on another file.
        const int32_t toMove = int32_t(random() % 2);
        const int32_t file = int32_t(random() % 8);
        const int32_t passedFile = int32_t(random() % 8);
        const int32_t mover = toMove == 0 ? 32 + file : 24 + file;     // rank 5 / rank 4
        const int32_t passed = toMove == 0 ? 32 + passedFile : 24 + passedFile;
        // The square the pawn jumped over. With White to move and a black pawn on d5 (35) it is d6
        // (43), and the pawn came from d7 (51). With Black to move and a white pawn on d4 (27) it
        // is d3 (19), from d2 (11).
        const int32_t ep = toMove == 0 ? passed + 8 : passed - 8;
        std::vector<std::pair<char, int32_t>> men = {{'K', int32_t(random() % 64)}, {'k', int32_t(random() % 64)},
                                                     {toMove == 0 ? 'P' : 'p', mover},
                                                     {toMove == 0 ? 'p' : 'P', passed}};
        // The squares the pawn passed must be empty.
        const int32_t behind = toMove == 0 ? ep + 8 : ep - 8;
        if (men[0].second == ep || men[1].second == ep || men[0].second == behind || men[1].second == behind) {
            continue;
        }
        const std::string withEp = fenOfMen(men, toMove, ep);
        const std::string withoutEp = fenOfMen(men, toMove);
        if (mover == passed || !isValidFen(withEp)) continue;
        ASSERT_EQ(positionFromFen(withEp.c_str()).enPassantSquare, ep) << withEp;
        // Decided by neighbouring files alone; whether the capture would expose the king plays no
        // part.
        const bool canTake = (file == passedFile + 1 || file + 1 == passedFile);
        if (!isValidFen(withoutEp)) continue;
        const int32_t probed = probeFen(withEp.c_str());
        const int32_t plain = probeFen(withoutEp.c_str());
        ASSERT_NE(probed, TABLEBASE_NO_RESULT) << withEp;
        if (!canTake) {
            // An en-passant square nobody can use is not passed on.
            EXPECT_EQ(probed, plain) << withEp;
            withoutCapture++;
            continue;
        }
        // The entry of the en-passant region (after the normal range).
        const Position position = positionFromFen(withEp.c_str());
        PieceList lists[2] = {};
        for (int32_t colour = 0; colour < 2; colour++) {
            Bitboard pawns = position.piecesOfCode[PAWN + colour];
            // Taking a square also removes it from the set. One pawn per colour fills one slot.
            lists[colour][PIECE_LIST_PAWNS] = popHighestSquare(&pawns);
            lists[colour][PIECE_LIST_KING] = position.kingSquare[colour];
        }
        // kpkp is stored once for both colours: always read colour-exchanged.
        const int32_t side = 1 - toMove;
        // The lists go in with Black first, and the last argument, 1, tells the index function
        // that the colours are exchanged.
        const uint64_t index = tablebaseDescriptors[id].indexFunction[side](&lists[BLACK], &lists[WHITE], ep, 1);
        // Entries from 3838208 up to the count of 3863492 are the en-passant region, 25284 in all.
        // A lower index would mean that the square had been ignored.
        EXPECT_GE(index, 3838208u) << withEp;
        ASSERT_LT(index, count);
        // The same 2^30 shift as in the file written for side 1, here turned back into the
        // expected byte.
        const int8_t stored = patternByte(index + (side == 1 ? (1u << 30) : 0));
        EXPECT_EQ(probed, tablebaseValueScore(oneByteTablebaseValue(stored))) << withEp;
        withCapture++;
    }
    // Without these bounds the test could pass after the trial cap with hardly a position
    // compared.
    EXPECT_GE(withCapture, 300);
    EXPECT_GE(withoutCapture, 300);
}

} // namespace

// ---------------------------------------------------------------- damage found while probing

namespace {

// The entry count and byte size of kpk with White to move: 9 * 8192 + 7936.
constexpr uint64_t KPK_WHITE = 81664;

// kpk, White to move, compressed: nine full blocks and one of 7936 bytes,
// all stored but block 3, which is the given coded bytes.
std::vector<uint8_t> kpkWithCodedBlock3(const std::vector<uint8_t>& block3) {
    return encodeWithCodedBlocks(patternBytes(0, KPK_WHITE), {{3, block3}});
}

// Each case reads a good block, then a failing one twice, and checks the value, the log, standard
// output and the registration. Both kinds of failure, undecodable bytes and missing bytes, must
// end in one log line and a dropped side.
TEST_F(Probe, DamageFoundWhileProbing) {
    // A white pawn: kpk, White to move (the pawn's index is somewhere).
    const char* fen = "8/8/8/4k3/8/8/3P4/3K4 w - - 0 1";
    struct Case {
        const char* name;
        std::vector<uint8_t> block3;
        uint64_t cutTo; // 0: the file stays whole
        uint32_t failingBlock;
        const char* reason;
        bool batch; // a batch run: the line on standard output too
    };
    const Case cases[] = {
        {"a match before the start of the block", {0x40}, 0, 3, "file broken", false},
        {"a stream past its bytes", {0x00, 0x00}, 0, 3, "file broken", true},
        {"the file cut after registration", {0x00}, 4000, 6, "read error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case compares the whole log with one line, so the line left by the case before has
        // to go.
        unlink(path("corvane.log").c_str());
        const std::vector<uint8_t> file = kpkWithCodedBlock3(c.block3);
        ASSERT_TRUE(writeBytes(path("kpk.nbw.emd"), file));
        ASSERT_EQ(initializeTablebases("."), 0);
        // Brings block 1 into memory while the file is whole; the last read of the case depends on
        // it.
        EXPECT_EQ(readTablebaseEntry(1, 0, 8192 + 5), oneByteTablebaseValue(patternByte(8192 + 5)));
        if (c.cutTo != 0) {
            // Stored blocks take their full size, so 4000 bytes do not even hold block 0, and
            // block 6 lies beyond the end.
            ASSERT_EQ(truncate(path("kpk.nbw.emd").c_str(), off_t(c.cutTo)), 0);
        }
        // Entry 100 of the failing block: 24676 for block 3 and 49252 for block 6.
        const uint64_t failing = uint64_t(c.failingBlock) * 8192 + 100;
        commandLineOptions.uciMode = c.batch ? 0 : 1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(readTablebaseEntry(1, 0, failing), TABLEBASE_NO_VALUE);
        // The same block again, from the stream still open: no second line.
        EXPECT_EQ(readTablebaseEntry(1, 0, failing), TABLEBASE_NO_VALUE);
        const std::string output = testing::internal::GetCapturedStdout();
        commandLineOptions.uciMode = 1;
        const std::string line = droppedBlockLine("./kpk.nbw.emd", c.failingBlock, c.reason);
        EXPECT_EQ(logText(), line);
        EXPECT_EQ(output, c.batch ? line : "");
        // The side is no longer registered: no result at the presence test.
        EXPECT_FALSE(isTablebasePresent(1, 0));
        EXPECT_EQ(probeFen(fen), TABLEBASE_NO_RESULT);
        // Reading an entry directly still works after the side is dropped. In the case with the
        // cut file these bytes are gone from disk, so the value has to come from what was read
        // earlier.
        EXPECT_EQ(readTablebaseEntry(1, 0, 8192 + 5), oneByteTablebaseValue(patternByte(8192 + 5)));
        EXPECT_EQ(logText(), line); // still the one line
    }
}

// ---------------------------------------------------------------- a five-men table

TEST_F(PatternTables, KpppkBothColours) {
    // Three pawns of one side against a king: three men in the slots of one
    // kind, the colours exchanged for Black's pawns. Only the entries the
    // positions reach are written, into sparse files of the table's size.
    const int32_t id = tableIdOf("kpppk");
    const TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
    std::mt19937 random(5);
    std::vector<Position> positions;
    std::vector<std::pair<uint64_t, uint8_t>> entries[2];
    std::vector<std::pair<int32_t, uint64_t>> expected; // side, index
    while (positions.size() < 2000) {
        // Follows the number accepted, so each colour owns the pawns in 1000 positions.
        const int32_t colour = int32_t(positions.size() % 2); // whose pawns
        const char pawn = colour == 0 ? 'P' : 'p';
        std::vector<std::pair<char, int32_t>> men = {{'K', int32_t(random() % 64)}, {'k', int32_t(random() % 64)}};
        // Squares 8 to 55, ranks 2 to 7, the ranks where a pawn can stand.
        for (int32_t i = 0; i < 3; i++) men.push_back({pawn, int32_t(8 + random() % 48)});
        const int32_t toMove = int32_t(random() % 2);
        const std::string fen = fenOfMen(men, toMove);
        if (!isValidFen(fen)) continue;
        const Position position = positionFromFen(fen.c_str());
        // Pawns drawn on the same square leave fewer than five men, which would belong to another
        // table.
        if (countBits(position.allPieces) != 5) continue;
        PieceList lists[2] = {};
        for (int32_t c = 0; c < 2; c++) {
            Bitboard pawns = position.piecesOfCode[PAWN + c];
            for (int32_t slot = 0; pawns; slot++) lists[c][PIECE_LIST_PAWNS + slot] = popHighestSquare(&pawns);
            lists[c][PIECE_LIST_KING] = position.kingSquare[c];
        }
        // The table knows the side with the pawns as its first side. Black pawns with Black to
        // move are therefore side 0, the .nbw file, just as White pawns with White to move are.
        const int32_t side = colour == 0 ? toMove : 1 - toMove;
        const uint64_t index = descriptor.indexFunction[side](&lists[colour], &lists[1 - colour], NO_EN_PASSANT, colour);
        ASSERT_LT(index, descriptor.entryCount[side]) << fen;
        // Two positions may share an index. That does no harm, since the byte depends on the index
        // alone and both writes agree.
        entries[side].push_back({index, uint8_t(patternByte(index))});
        expected.push_back({side, index});
        positions.push_back(position);
    }
    ASSERT_TRUE(writeSparse(path("kpppk.nbw"), descriptor.entryCount[0], entries[0]));
    ASSERT_TRUE(writeSparse(path("kpppk.nbb"), descriptor.entryCount[1], entries[1]));
    ASSERT_EQ(registerTablebasePath("."), 5);
    ASSERT_EQ(initializeTablebases("."), 0);
    for (size_t i = 0; i < positions.size(); i++) {
        // The probe has to find the owner of the pawns, the side and the index by itself. A wrong
        // index would mostly fall on an unwritten zero and read as a draw.
        EXPECT_EQ(probeTablebase(&positions[i]),
                  tablebaseValueScore(oneByteTablebaseValue(patternByte(expected[i].second))))
            << "position " << i;
    }
}

} // namespace
