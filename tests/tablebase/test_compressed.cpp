// Compressed table files: encoder round trips, block offsets, stored blocks
// and damaged headers and blocks, each with its exact error code.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tablebase/compressed.h"
#include "tests/tablebase/compressed_files.h"
#include "tests/tablebase/emd_encoder.h"

namespace {

// Size of a full block, 2^13 bytes, matching the default blockBits of handMadeFile. The fixtures
// below are laid out in units of it; with another value their runs and random parts would no
// longer line up with the encoder's blocks.
constexpr size_t BLOCK = 8192;

// A linear congruential generator modulo 2^32, so a given seed yields the same bytes on every run.
// The top byte of the state is used because the low bits of such a generator repeat after short
// periods, which would give the encoder matches to find.
std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// Table-like bytes: values that change slowly with the index, with runs.
std::vector<uint8_t> patternBytes(size_t count, uint32_t salt) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) {
        const uint32_t x = uint32_t(i) ^ salt;
        // Where (x >> 6) % 7 is 0, a stretch of 64 places cycles through 0 to 3; elsewhere the
        // value holds for 8 places and then switches by 64. With salt 0, places 0 to 63 read 0, 1,
        // 2, 3, 0 and so on, places 64 to 71 are 0 and places 72 to 79 are 64. The largest value
        // is 60 + 64 = 124.
        bytes[i] = uint8_t(((x >> 6) % 7 == 0) ? (x & 3) : ((x >> 9) % 61) + 64 * ((x >> 3) & 1));
    }
    return bytes;
}

// Blocks of runs whose matches use every length code 0 to 26 (each run is a
// new byte and then a match at distance 1); every block ends in a run, whose
// final match the over-long option codes with 27 to 31.
std::vector<uint8_t> lengthClassBytes() {
    // Lengths 1 to 15 have a code each (0 to 14). From code 15 on, code 14 + k covers 2^k + 14 and
    // up with k extra bits: k = 1 gives 16 + 1 = 17, k = 2 gives 18, and k = 12 gives 4110 for
    // code 26.
    std::vector<uint32_t> matchLengths;
    for (uint32_t length = 1; length <= 15; length++) {
        matchLengths.push_back(length);
    }
    for (uint32_t k = 1; k <= 12; k++) {
        // Odd k with all extra bits set, even k with none.
        matchLengths.push_back((1u << k) + 14 + (k % 2 ? (1u << k) - 1 : 0));
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> block;
    uint8_t value = 1;
    // The first byte of a run is a literal and the rest one match, hence the length + 1 passed in
    // below. Neighbouring runs need different values, or they would merge into one longer match;
    // the value steps through 1 to 250, and the 41 runs made here do not come round to a value
    // twice.
    auto addRun = [&](size_t length) {
        block.insert(block.end(), length, value);
        value = uint8_t(value % 250 + 1);
    };
    // Fills the block up to the given size with one last run. The size must be larger than what
    // the block already holds, since the difference is unsigned.
    auto closeBlock = [&](size_t size) {
        addRun(size - block.size());
        bytes.insert(bytes.end(), block.begin(), block.end());
        block.clear();
    };
    for (uint32_t length : matchLengths) {
        // The extra 3 keeps room for a closing run of at least three bytes, so that a block can
        // still end in a match. The run for k = 12 does not fit: 7118 bytes are used by then and
        // 4111 more are needed, so the block is closed with 1074 bytes and a second one begins.
        if (block.size() + length + 1 + 3 > BLOCK) {
            closeBlock(BLOCK);
        }
        addRun(length + 1);
    }
    closeBlock(BLOCK);
    // Five more blocks, each ending in a long run, so that there are enough final matches to carry
    // the five codes 27 to 31. With the two blocks before and the short one after, the fixture has
    // eight blocks.
    for (int32_t extra = 0; extra < 5; extra++) {
        addRun(100);
        closeBlock(BLOCK);
    }
    addRun(1000);
    closeBlock(5000); // a short last block
    return bytes;
}

// Bytes 0 to 31 with value v at about one place in 2^(v + 1): with a code
// of lengths 1 to 31 the rare values need codes of up to 31 bits.
std::vector<uint8_t> skewedBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) {
        // Counting trailing zeros of i + 1 gives 0 at every second place, 1 at every fourth, and
        // so on. In the 17383 bytes the round trip asks for, the highest value reached this way is
        // 14, at i = 16383.
        bytes[i] = uint8_t(std::min(__builtin_ctz(uint32_t(i + 1)), 31));
    }
    // Plants the values 14 to 31 by hand, once near the start and once near the end, so that the
    // longest codes occur in the first and in the last block. The count must be at least 200 for
    // both places to lie inside.
    for (uint8_t v = 14; v < 32; v++) {
        bytes[100 + v] = v;
        bytes[count - 200 + v] = v;
    }
    return bytes;
}

// Code lengths for the whole block alphabet of 1024 symbols: 256 literals and 24 * 32 match
// symbols. Symbols 0 to 30 get lengths 1 to 31 and symbol 31 gets 31 again, which makes the code
// complete, as 1/2 + 1/4 + ... + 1/2^31 + 1/2^31 = 1. Other symbols have no code, so the data must
// stay below 32 and use no matches.
std::vector<uint8_t> staircaseLengths() {
    std::vector<uint8_t> lengths(1024, 0);
    for (int32_t s = 0; s < 31; s++) {
        lengths[size_t(s)] = uint8_t(s + 1);
    }
    lengths[31] = 31;
    return lengths;
}

// For the parts to become the blocks of a file, every part but the last has to be a full block
// long.
std::vector<uint8_t> joinedBlocks(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// 40 blocks: pattern blocks coded, every fourth block random and stored.
std::vector<uint8_t> mixedBytes(size_t blocks, size_t lastSize) {
    std::vector<std::vector<uint8_t>> parts;
    for (size_t b = 0; b < blocks; b++) {
        const size_t size = b + 1 == blocks ? lastSize : BLOCK;
        // Blocks 1, 5, 9 and so on are random, which makes 10 of 40. The index restarts at 0 in
        // each pattern block, so the salt b * 977 is what makes these blocks differ from one
        // another.
        parts.push_back(b % 4 == 1 ? randomBytes(size, uint32_t(b)) : patternBytes(size, uint32_t(b * 977)));
    }
    return joinedBlocks(parts);
}

// Owns the stream and the state for the length of a test. After a refused open the state is null,
// which free accepts, so the destructor serves both outcomes. It must not be copied, as both
// copies would free the same state.
struct Opened {
    int32_t result = -1;
    CompressedFileState* state = nullptr;
    FILE* stream = nullptr;

    explicit Opened(const std::vector<uint8_t>& bytes) {
        stream = streamOfBytes(bytes);
        result = openCompressedFile(&state, stream);
    }
    ~Opened() {
        free(state);
        if (stream != nullptr) fclose(stream);
    }
};

// One row of the round-trip table; the options are kept because the expected block size is worked
// out from their blockBits.
struct RoundTrip {
    const char* name;
    std::vector<uint8_t> data;
    EmdEncoderOptions options;
};

// Lets a table row start from the encoder's defaults and change just the fields it names, inside
// an initializer.
EmdEncoderOptions optionsWith(std::function<void(EmdEncoderOptions&)> change) {
    EmdEncoderOptions options;
    change(options);
    return options;
}

TEST(CompressedFile, EncoderRoundTrips) {
    const std::vector<RoundTrip> cases = {
        {"pattern, 10 blocks and a short one", patternBytes(10 * BLOCK + 3000, 5), {}},
        {"pattern, matches of one byte", patternBytes(4 * BLOCK, 77),
         optionsWith([](EmdEncoderOptions& o) { o.minimumMatch = 1; })},
        {"every length code", lengthClassBytes(),
         optionsWith([](EmdEncoderOptions& o) {
             // Both settings are needed here: with a larger minimum the short length codes would
             // go unused, and codes 27 to 31 stand for matches longer than a block, which come up
             // when a final match is deliberately coded too long.
             o.minimumMatch = 1;
             o.overlongFinalMatches = true;
         })},
        {"random: stored blocks", randomBytes(3 * BLOCK + 100, 9), {}},
        {"mixed stored and coded", mixedBytes(40, 1234), {}},
        {"one full block", patternBytes(BLOCK, 3), {}},
        {"one short block", patternBytes(77, 3), {}},
        {"one byte", {42}, {}},
        {"zeros, literals only: a one-symbol code", std::vector<uint8_t>(3 * BLOCK + 5, 0),
         optionsWith([](EmdEncoderOptions& o) { o.minimumMatch = 1 << 20; })},
        {"codes up to 31 bits", skewedBytes(2 * BLOCK + 999),
         optionsWith([](EmdEncoderOptions& o) {
             // A minimum of 2^20 bytes is longer than any block, so no match qualifies and the
             // block is coded in literals alone. That is required here because the code lengths
             // forced on the next line give match symbols no code.
             o.minimumMatch = 1 << 20;
             o.blockCodeLengths = staircaseLengths();
         })},
        {"some blocks forced stored", patternBytes(20 * BLOCK, 11),
         optionsWith([](EmdEncoderOptions& o) { o.storedBlocks = {0, 3, 8, 9, 10, 19}; })},
        {"other distances", patternBytes(6 * BLOCK + 1, 13),
         optionsWith([](EmdEncoderOptions& o) {
             // Unsorted on purpose of coverage: a distance is addressed by its place in the list
             // of 24, not by its size. 8191 is the farthest a match can reach back within a block
             // of 8192 bytes, from the last byte to the first.
             o.distances = {8191, 1, 64, 8, 3, 4096, 2, 7, 5, 6, 9, 11, 13, 17, 19, 23,
                            29, 31, 37, 41, 43, 47, 53, 512};
         })},
        {"blocks of 4096 bytes", patternBytes(9 * 4096 + 10, 17),
         optionsWith([](EmdEncoderOptions& o) { o.blockBits = 12; })},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        EmdEncodedFile encoded = encodeCompressedTable(c.data, c.options);
        ASSERT_TRUE(encoded.ok) << encoded.error;
        Opened file(encoded.bytes);
        ASSERT_EQ(file.result, 0);
        const int32_t blockSize = 1 << c.options.blockBits;
        // Rounds up. For 10 * 8192 + 3000 = 84920 bytes this gives 11 blocks, and the last size
        // expected below is 84920 - 81920 = 3000. When the data ends on a block boundary the last
        // size is a full block, not 0.
        const size_t blocks = (c.data.size() + size_t(blockSize) - 1) / size_t(blockSize);
        EXPECT_EQ(file.state->blockSize, blockSize);
        EXPECT_EQ(file.state->blockCount, int32_t(blocks));
        EXPECT_EQ(file.state->lastBlockSize, int32_t(c.data.size() - (blocks - 1) * size_t(blockSize)));
        // Block k starts at H plus the compressed lengths before it.
        int64_t offset = encoded.headerSize;
        // Runs to k = blocks inclusive: the offset after the last block must be known too, as it
        // marks the end of the block data.
        for (size_t k = 0; k <= blocks; k++) {
            ASSERT_EQ(getBlockOffset(file.state, uint32_t(k)), offset) << "block " << k;
            if (k < blocks) offset += encoded.blockLengths[k];
        }
        int32_t result;
        std::vector<uint8_t> decoded = decodeWholeFile(file.state, file.stream, &result);
        ASSERT_EQ(result, 0);
        EXPECT_TRUE(decoded == c.data);
    }
}

// Checks the fixtures rather than the decoder. If the encoder or the data changed so that some
// length code or stored block no longer occurred, the round trips would still pass while covering
// less; this test would fail instead.
TEST(CompressedFile, FixturesCoverWhatTheyClaim) {
    EmdEncoderOptions options;
    options.minimumMatch = 1;
    options.overlongFinalMatches = true;
    EmdEncodedFile classes = encodeCompressedTable(lengthClassBytes(), options);
    ASSERT_TRUE(classes.ok);
    for (int32_t code = 0; code < 32; code++) {
        EXPECT_GT(classes.lengthCodeUse[size_t(code)], 0) << "length code " << code;
    }
    EmdEncodedFile mixed = encodeCompressedTable(mixedBytes(40, 1234));
    ASSERT_TRUE(mixed.ok);
    int32_t stored = 0;
    for (bool s : mixed.stored) stored += s;
    EXPECT_EQ(stored, 10);
    EXPECT_TRUE(mixed.stored[1] && mixed.stored[5] && !mixed.stored[7] && !mixed.stored[8]);
}

// The offsets are summed afresh from the block lengths for each k, so an error at one block cannot
// hide in a running total. The chosen k lie on both sides of the multiples 8 and 16, and 40 is the
// end of the data.
TEST(CompressedFile, BlockOffsetsOfAFortyBlockFile) {
    EmdEncodedFile encoded = encodeCompressedTable(mixedBytes(40, BLOCK));
    ASSERT_TRUE(encoded.ok);
    Opened file(encoded.bytes);
    ASSERT_EQ(file.result, 0);
    auto before = [&](size_t k) {
        int64_t sum = encoded.headerSize;
        for (size_t i = 0; i < k; i++) sum += encoded.blockLengths[i];
        return sum;
    };
    for (uint32_t k : {7u, 8u, 15u, 16u, 40u}) {
        EXPECT_EQ(getBlockOffset(file.state, k), before(k)) << "block " << k;
    }
    // The header can write a full last block as 0, as handMadeFile does; the opened state must
    // hold the real size, 8192.
    EXPECT_EQ(file.state->lastBlockSize, int32_t(BLOCK));
}

TEST(CompressedFile, OneBlockFiles) {
    for (size_t size : {BLOCK, size_t(100), size_t(1)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data = patternBytes(size, 1);
        EmdEncodedFile encoded = encodeCompressedTable(data);
        ASSERT_TRUE(encoded.ok);
        Opened file(encoded.bytes);
        ASSERT_EQ(file.result, 0);
        EXPECT_EQ(file.state->blockCount, 1);
        EXPECT_EQ(file.state->lastBlockSize, int32_t(size));
        int32_t result;
        EXPECT_TRUE(decodeWholeFile(file.state, file.stream, &result) == data);
        EXPECT_EQ(result, 0);
    }
}

TEST(CompressedFile, StoredLastBlockOfHundredBytes) {
    std::vector<uint8_t> data = joinedBlocks({patternBytes(2 * BLOCK, 3), randomBytes(100, 4)});
    EmdEncodedFile encoded = encodeCompressedTable(data);
    ASSERT_TRUE(encoded.ok);
    ASSERT_TRUE(encoded.stored[2]);
    ASSERT_EQ(encoded.blockLengths[2], 100u);
    Opened file(encoded.bytes);
    ASSERT_EQ(file.result, 0);
    DecoderState* decoder = nullptr;
    ASSERT_EQ(allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE), 0);
    // The area is longer than a block because the decoder may write some bytes past the requested
    // end. The filler 0xEE makes it visible below whether the copy of 100 bytes stopped where it
    // should.
    std::vector<uint8_t> area(DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK, 0xEE);
    ASSERT_EQ(initDecoder(decoder, DECODE_BLOCK_SIZE, area.data()), 0);
    ASSERT_EQ(readCompressedBlock(decoder, file.state, file.stream, 2), 0);
    // Stored: copied at once, nothing left to decode.
    EXPECT_EQ(decoder->blockIndex, 2);
    EXPECT_EQ(decoder->compressedLength, 100);
    EXPECT_EQ(decoder->uncompressedLength, 100);
    EXPECT_EQ(decoder->outputPosition, area.data() + 100);
    // The output already stands at 100, so this call has nothing to do and must still report
    // success; callers can then treat stored and coded blocks alike.
    EXPECT_EQ(decodeBlock(decoder, file.state, 100), 0);
    EXPECT_TRUE(std::equal(area.begin(), area.begin() + 100, data.begin() + 2 * BLOCK));
    EXPECT_EQ(area[100], 0xEE);
    free(decoder);
}

TEST(CompressedFile, RefusedBlockReads) {
    EmdEncodedFile encoded = encodeCompressedTable(patternBytes(3 * BLOCK, 8));
    ASSERT_TRUE(encoded.ok);
    Opened file(encoded.bytes);
    ASSERT_EQ(file.result, 0);
    DecoderState* decoder = nullptr;
    ASSERT_EQ(allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE), 0);
    std::vector<uint8_t> area(DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK);
    ASSERT_EQ(initDecoder(decoder, DECODE_BLOCK_SIZE, area.data()), 0);
    // The file has blocks 0 to 2, so 3 is the first number past the end and -1 the first one below
    // the range.
    EXPECT_EQ(readCompressedBlock(decoder, file.state, file.stream, 3), ERROR_READ_BLOCK_NUMBER);
    EXPECT_EQ(readCompressedBlock(decoder, file.state, file.stream, -1), ERROR_READ_BLOCK_NUMBER);
    EXPECT_EQ(ERROR_READ_BLOCK_NUMBER & 0xFF, DECODE_ERROR_USAGE);
    EXPECT_EQ(readCompressedBlock(nullptr, file.state, file.stream, 0), ERROR_READ_NO_DECODER);
    // A wrong magic number gets the same answer as a null decoder. Freeing it afterwards still
    // works, since free does not look at the contents.
    decoder->magic = 1;
    EXPECT_EQ(readCompressedBlock(decoder, file.state, file.stream, 0), ERROR_READ_NO_DECODER);
    free(decoder);
}

// ---------------------------------------------------------------- damaged headers

void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

// A header of one block (compressed length `length`, last size `lastSize`)
// with the given code lengths and distances, followed by the block bytes.
std::vector<uint8_t> handMadeFile(const std::map<int32_t, int32_t>& codes,
                                  const std::vector<uint32_t>& distances, uint32_t lastSize,
                                  const std::vector<uint8_t>& block, int32_t blockBits = 13) {
    std::vector<uint8_t> lengths(1024, 0);
    for (auto [symbol, length] : codes) lengths[size_t(symbol)] = uint8_t(length);
    EmdHeaderFields fields;
    fields.blockBits = blockBits;
    fields.blockCount = 1;
    const uint32_t full = 1u << blockBits;
    // The numbers stand in the order the header needs: the compressed length of the block, the
    // size of the last block, then the distances. A size equal to a full block is written as 0.
    // With a one-byte block and lastSize 100 they begin 1, 100.
    fields.numbers = {uint32_t(block.size()) == full ? 0 : uint32_t(block.size()),
                      lastSize == full ? 0 : lastSize};
    // The header has 24 places for distances, so the ones not given are filled with 1.
    for (size_t j = 0; j < 24; j++) fields.numbers.push_back(j < distances.size() ? distances[j] : 1);
    fields.codeLengthStream = writeBlockCodeLengths(lengths);
    std::vector<uint8_t> file = writeCompressedHeader(fields);
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

// A one-block header around a code-length stream taken as it is, valid or not. The other fields
// are plain and one byte of block data follows, so that what goes wrong at opening comes from the
// stream.
std::vector<uint8_t> headerWithStream(const std::vector<uint8_t>& stream) {
    EmdHeaderFields fields;
    fields.blockCount = 1;
    fields.numbers = {1, 1};
    fields.numbers.insert(fields.numbers.end(), 24, 1);
    fields.codeLengthStream = stream;
    std::vector<uint8_t> file = writeCompressedHeader(fields);
    file.push_back(0);
    return file;
}

struct DamageCase {
    const char* name;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    int32_t result;
};

// Returns a function that works on its own copy of the file, leaving the shared intact one as it
// was. Without reseal the old checksum stays, which suits fields tested before the checksum; a
// field tested after it needs reseal, or the result would be ERROR_OPEN_CHECKSUM.
std::function<std::vector<uint8_t>(std::vector<uint8_t>)> setByte(size_t at, uint8_t value,
                                                                  bool reseal = false) {
    return [=](std::vector<uint8_t> bytes) {
        bytes[at] = value;
        if (reseal) resealCompressedHeader(bytes);
        return bytes;
    };
}

std::function<std::vector<uint8_t>(std::vector<uint8_t>)> setWord(size_t at, uint32_t value,
                                                                  bool reseal = false) {
    return [=](std::vector<uint8_t> bytes) {
        putBigEndian(bytes, at, value);
        if (reseal) resealCompressedHeader(bytes);
        return bytes;
    };
}

std::function<std::vector<uint8_t>(std::vector<uint8_t>)> cutTo(size_t size) {
    return [=](std::vector<uint8_t> bytes) {
        // The minimum matters because resize would otherwise lengthen a shorter file with zero
        // bytes.
        bytes.resize(std::min(size, bytes.size()));
        return bytes;
    };
}

std::function<std::vector<uint8_t>(std::vector<uint8_t>)> replaceWith(std::vector<uint8_t> other) {
    return [=](std::vector<uint8_t>) { return other; };
}

// 2^18 + 1 blocks of 8192 bytes: block data that would end past 2^31 - 1.
std::vector<uint8_t> headerOfHugeTable() {
    EmdHeaderFields fields;
    fields.blockCount = (1 << 18) + 1;
    // One 0 per block, meaning a full length, and one more for the last size. The total is (2^18 +
    // 1) * 2^13 = 2^31 + 8192 bytes. No block data is attached, since the refusal is expected from
    // the header alone.
    fields.numbers.assign(size_t(fields.blockCount) + 1, 0);
    fields.numbers.insert(fields.numbers.end(), 24, 1);
    fields.codeLengthStream = writeBlockCodeLengths(std::vector<uint8_t>(1024, 10));
    return writeCompressedHeader(fields);
}

TEST(CompressedFile, DamagedHeaders) {
    EmdEncodedFile base = encodeCompressedTable(patternBytes(3 * BLOCK + 50, 21));
    ASSERT_TRUE(base.ok);
    const size_t H = size_t(base.headerSize);
    std::vector<uint8_t> incomplete(1024, 0);
    // Lengths 1 and 2 fill 1/2 + 1/4 = 3/4 of the code space, so some bit strings would have no
    // symbol.
    incomplete[0] = 1;
    incomplete[1] = 2;
    // Random blocks do not shrink: eight of them at full length take 65536 bytes, one more than a
    // relative offset of 65535 can express.
    std::vector<uint8_t> wideGroups = randomBytes(17 * BLOCK, 5);
    EmdEncoderOptions wide;
    wide.allowWideHalfGroups = true;
    EmdEncodedFile wideFile = encodeCompressedTable(wideGroups, wide);
    ASSERT_TRUE(wideFile.ok);
    std::vector<uint8_t> cutStream = writeBlockCodeLengths(std::vector<uint8_t>(1024, 10));
    cutStream.resize(cutStream.size() / 2);

    // The positions used below are 64 for H, 70 for the power of two of the block size, 71 for the
    // number of distances and 72 for N, the block count. The intact file comes first to show that
    // the later results are due to the damage.
    const std::vector<DamageCase> cases = {
        {"intact", [](std::vector<uint8_t> b) { return b; }, 0},
        {"fewer than 80 bytes", cutTo(79), ERROR_OPEN_SHORT},
        {"cut in its first 80 bytes", cutTo(40), ERROR_OPEN_SHORT},
        {"banner with a control character", setByte(10, 0x07), ERROR_OPEN_BANNER},
        {"banner with DEL", setByte(57, 0x7F), ERROR_OPEN_BANNER},
        {"banner without CR LF", setByte(58, ' '), ERROR_OPEN_BANNER},
        {"banner line one character longer", setByte(60, '\n'), ERROR_OPEN_BANNER},
        {"banner without its zero bytes", setByte(63, 1), ERROR_OPEN_BANNER},
        {"block size 2^17", setByte(70, 17), ERROR_OPEN_SIZES},
        {"H below 84", setWord(64, 83), ERROR_OPEN_SIZES},
        {"H negative", setWord(64, 0x80000000u), ERROR_OPEN_SIZES},
        {"byte 71 is 23", setByte(71, 23), ERROR_OPEN_DISTANCE_COUNT},
        {"bytes 76 to 79", setByte(79, 0xF4), ERROR_OPEN_FIXED_BYTES},
        {"H beyond the file", setWord(64, uint32_t(base.bytes.size()) + 1), ERROR_OPEN_HEADER_READ},
        {"H of 2^31 - 1", setWord(64, 0x7FFFFFFFu), ERROR_OPEN_HEADER_READ},
        {"cut in its header", cutTo(H - 10), ERROR_OPEN_HEADER_READ},
        {"checksum", setByte(90, 1), ERROR_OPEN_CHECKSUM},
        {"checksum bytes", setByte(H - 1, base.bytes[H - 1] ^ 0x10), ERROR_OPEN_CHECKSUM},
        {"N = 0", setWord(72, 0, true), ERROR_OPEN_LAYOUT},
        {"N negative", setWord(72, 0xFFFFFFFFu, true), ERROR_OPEN_LAYOUT},
        {"N huge", setWord(72, 0x7FFFFFFFu, true), ERROR_OPEN_LAYOUT},
        {"N past the header", setWord(72, 4 + uint32_t(H) / 8, true), ERROR_OPEN_LAYOUT},
        {"an incomplete code", replaceWith(headerWithStream(writeBlockCodeLengths(incomplete))),
         ERROR_OPEN_CODE_TABLE},
        {"field width 17", replaceWith(headerWithStream({0x22, 0x00, 0xFF})), ERROR_OPEN_CODE_LENGTHS},
        {"code-length stream past the header", replaceWith(headerWithStream(cutStream)),
         ERROR_OPEN_CODE_LENGTHS},
        {"relative offsets past 65535", replaceWith(wideFile.bytes), ERROR_OPEN_OFFSETS},
        {"block data past 2^31 - 1", replaceWith(headerOfHugeTable()), ERROR_OPEN_OFFSETS},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened file(c.damage(base.bytes));
        EXPECT_EQ(file.result, c.result);
        // The state must be null exactly when opening failed, so that a caller never holds a
        // half-built one.
        EXPECT_EQ(file.state == nullptr, c.result != 0);
    }
}

TEST(CompressedFile, OtherBlockSizesOpen) {
    EmdEncoderOptions options;
    options.blockBits = 12;
    EmdEncodedFile encoded = encodeCompressedTable(patternBytes(5000, 2), options);
    ASSERT_TRUE(encoded.ok);
    Opened file(encoded.bytes);
    ASSERT_EQ(file.result, 0);
    EXPECT_EQ(file.state->blockSize, 4096);
    // Blocks larger than the decoder's buffers are refused when read.
    std::vector<uint8_t> big = handMadeFile({{1, 1}, {2, 1}}, {1}, 16384, {0x12}, 14);
    Opened bigFile(big);
    ASSERT_EQ(bigFile.result, 0);
    int32_t result;
    decodeWholeFile(bigFile.state, bigFile.stream, &result);
    EXPECT_EQ(result, ERROR_READ_BLOCK_SIZE);
}

TEST(CompressedFile, DamagedBlocks) {
    EmdEncodedFile base = encodeCompressedTable(patternBytes(3 * BLOCK + 50, 21));
    ASSERT_TRUE(base.ok);
    struct BlockCase {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<uint8_t> cut = base.bytes;
    // Leaves the first block whole and 5 bytes of the second, so opening succeeds and the read
    // fails at block 1.
    cut.resize(size_t(base.headerSize) + base.blockLengths[0] + 5);
    // In the hand-made files the lower symbol has code 0 and the other code 1. Byte 0x40 is a
    // literal 7 and then a match 5 back with one byte written. The two zero bytes hold 16 one-bit
    // literals where 100 are wanted. Byte 0x55 is 0, 1, 010101: the literal, then 64 + 14 + 21 =
    // 99 bytes.
    const std::vector<BlockCase> cases = {
        {"file cut after its header", cut, ERROR_READ_SHORT},
        {"a match before the start of the block",
         handMadeFile({{7, 1}, {256 + 1, 1}}, {5}, 100, {0x40}), ERROR_DECODE_STREAM},
        {"a stream past its bytes", handMadeFile({{7, 1}, {9, 1}}, {1}, 100, {0x00, 0x00}),
         ERROR_DECODE_STREAM},
        // Literal 7, then length code 20 with the extra bits 010101: 99 bytes.
        {"a stream within its bytes", handMadeFile({{7, 1}, {256 + 20, 1}}, {1}, 100, {0x55}), 0},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened file(c.bytes);
        ASSERT_EQ(file.result, 0);
        int32_t result;
        decodeWholeFile(file.state, file.stream, &result);
        EXPECT_EQ(result, c.result);
    }
}

TEST(CompressedFile, BannerShape) {
    EXPECT_TRUE(hasCompressedFileBanner(reinterpret_cast<const uint8_t*>(COMPRESSED_FILE_BANNER)));
    // Any 58 printable characters pass, as a genuine file's own text would.
    std::vector<uint8_t> other(64, 0);
    // The remainder modulo 95 keeps the characters between 0x20 and 0x7E, so neither a control
    // character nor DEL can occur.
    for (int32_t i = 0; i < 58; i++) other[size_t(i)] = uint8_t(0x20 + (i * 7) % 95);
    other[58] = '\r';
    other[59] = '\n';
    EXPECT_TRUE(hasCompressedFileBanner(other.data()));
    other[59] = 0;
    EXPECT_FALSE(hasCompressedFileBanner(other.data()));
}

} // namespace
