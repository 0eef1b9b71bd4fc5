// Block decoder: Huffman tables, code-length streams, block streams and the
// checksum, from byte strings written by hand (the encoder is not used
// here, so that the two cannot share a misreading).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tablebase/compressed.h"
#include "tablebase/decoder.h"
#include "tests/tablebase/emd_encoder.h"

namespace {

// Bytes from a text of '0' and '1' (spaces ignored), most significant bit
// first, padded with zero bytes so that the reader's look-ahead stays inside.
std::vector<uint8_t> bytesFromBits(const std::string& bits, size_t* byteCount = nullptr) {
    std::vector<uint8_t> bytes;
    int32_t used = 0;
    for (char c : bits) {
        if (c != '0' && c != '1') {
            continue;
        }
        if (used % 8 == 0) {
            bytes.push_back(0);
        }
        if (c == '1') {
            bytes.back() |= uint8_t(0x80 >> (used % 8));
        }
        used++;
    }
    // The count is taken before the padding is added. Callers pass it as the end of the stream, so
    // that reading into the padding counts as running past the end.
    if (byteCount != nullptr) {
        *byteCount = bytes.size();
    }
    bytes.resize(bytes.size() + 8, 0);
    return bytes;
}

// Bits taken by the reader so far.
int64_t bitsTaken(const BitReader& reader) {
    // Bits loaded so far less those still waiting, which number 16 + count. With the cursor 4
    // bytes on and a count of 8, 32 - 24 = 8 bits have been taken.
    return (reader.cursor - reader.begin) * 8 - (16 + reader.count);
}

// Symbols not named in the map keep length 0, which means they have no code. Symbols must lie
// below n.
std::vector<uint8_t> lengthsOf(int32_t n, const std::map<int32_t, int32_t>& codes) {
    std::vector<uint8_t> lengths(size_t(n), 0);
    for (auto [symbol, length] : codes) {
        lengths[size_t(symbol)] = uint8_t(length);
    }
    return lengths;
}

// One row for buildHuffmanTable: bits is the width of the primary table and result the expected
// return value. Refused rows list no codes, so nothing is decoded from their tables.
struct HuffmanCase {
    const char* name;
    std::vector<uint8_t> lengths;
    int32_t bits;
    int32_t result;
    std::vector<std::pair<std::string, int32_t>> codes; // code bits -> symbol
};

TEST(BuildHuffmanTable, CanonicalCodesAndRefusedLengths) {
    std::vector<uint8_t> staircase; // lengths 1..30, 31, 31: a complete code
    for (int32_t length = 1; length <= 31; length++) {
        staircase.push_back(uint8_t(length));
    }
    staircase.push_back(31);
    std::vector<std::pair<std::string, int32_t>> staircaseCodes;
    for (int32_t s = 0; s < 32; s++) {
        // Symbol s is s ones and a closing zero: symbol 0 is 0, symbol 2 is 110. Symbol 31 has no
        // zero to close it and is 31 ones, as long as the code of symbol 30.
        staircaseCodes.push_back({std::string(size_t(s), '1') + (s < 31 ? "0" : ""), s});
    }
    // The refusals follow from merging codes in pairs from the longest length up. {1, 2} has a
    // single code of length 2 and {1, 1, 1} three of length 1, both odd counts. {1, 1, 1, 1} pairs
    // evenly but ends in two nodes instead of one, hence its different error.
    const std::vector<HuffmanCase> cases = {
        {"one two two", {1, 2, 2}, 8, 0, {{"0", 0}, {"10", 1}, {"11", 2}}},
        {"order by length then symbol", {2, 1, 3, 3}, 8, 0,
         {{"0", 1}, {"10", 0}, {"110", 2}, {"111", 3}}},
        {"longer than the primary width", {1, 2, 3, 3}, 2, 0,
         {{"0", 0}, {"10", 1}, {"110", 2}, {"111", 3}}},
        {"lengths up to 31, width 8", staircase, 8, 0, staircaseCodes},
        {"lengths up to 31, width 13", staircase, 13, 0, staircaseCodes},
        {"incomplete", {1, 2}, 8, ERROR_CODE_LEVEL_ODD, {}},
        {"over-full", {1, 1, 1}, 8, ERROR_CODE_LEVEL_ODD, {}},
        {"over-full, even levels", {1, 1, 1, 1}, 8, ERROR_CODE_INCOMPLETE, {}},
        {"length 32", {1, 32, 1}, 8, ERROR_CODE_LENGTH_ABOVE_31, {}},
        {"one symbol of length 2", {0, 0, 2}, 8, ERROR_SINGLE_CODE_NOT_1, {}},
    };
    for (const HuffmanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for 2^bits primary entries and two more per symbol for codes longer than the
        // primary width. For width 2 and four symbols that makes 4 + 8 = 12 entries.
        std::vector<int16_t> table(size_t(1 << c.bits) + 2 * c.lengths.size());
        ASSERT_EQ(buildHuffmanTable(table.data(), c.lengths.data(), int32_t(c.lengths.size()), c.bits),
                  c.result);
        for (const auto& [bits, symbol] : c.codes) {
            SCOPED_TRACE(bits);
            size_t byteCount;
            // The marker 1010 after the code shows that decoding took exactly the bits of the
            // symbol: one bit too many or too few would change the four bits read at the end.
            std::vector<uint8_t> bytes = bytesFromBits(bits + "1010", &byteCount);
            BitReader reader;
            startBitReader(&reader, bytes.data(), bytes.data() + byteCount);
            EXPECT_EQ(decodeSymbol(&reader, table.data(), c.bits), symbol);
            EXPECT_EQ(bitsTaken(reader), int64_t(bits.size()));
            EXPECT_EQ(takeBits(&reader, 4), 0b1010u); // the bits after the code
        }
    }
}

// With at most one used symbol there is nothing to tell apart, so a symbol costs no bits. Five
// symbols in a row must leave the reader at 0 bits taken, whatever the stream holds. Block streams
// rely on this when a block has a single symbol.
TEST(BuildHuffmanTable, OneOrNoUsedSymbolTakesNoBits) {
    const std::vector<std::pair<std::vector<uint8_t>, int32_t>> cases = {
        {{0, 0, 1, 0}, 2}, // the one symbol, whatever the bits
        {{0, 0, 0, 0}, 0}, // no code: symbol 0
    };
    for (const auto& [lengths, symbol] : cases) {
        for (const char* bits : {"0000 0000", "1111 1111", "1011 0010"}) {
            std::vector<int16_t> table(256 + 8);
            ASSERT_EQ(buildHuffmanTable(table.data(), lengths.data(), 4, 8), 0);
            std::vector<uint8_t> bytes = bytesFromBits(bits);
            BitReader reader;
            startBitReader(&reader, bytes.data(), bytes.data() + 1);
            for (int32_t i = 0; i < 5; i++) {
                EXPECT_EQ(decodeSymbol(&reader, table.data(), 8), symbol);
            }
            EXPECT_EQ(bitsTaken(reader), 0);
        }
    }
}

TEST(BitReader, SeventeenBitsInTwoPiecesAndBounds) {
    size_t byteCount;
    // The text has 27 bits, which fill three bytes and part of a fourth. The bound is counted in
    // bytes, so the five padding bits of the fourth byte still belong to the stream; the 28th bit
    // read below is one of them.
    std::vector<uint8_t> bytes = bytesFromBits("101 1100 0011 1010 0101 1110 0001", &byteCount);
    BitReader reader;
    startBitReader(&reader, bytes.data(), bytes.data() + byteCount);
    EXPECT_EQ(takeBits(&reader, 3), 0b101u);
    // More than 16 bits are taken in two pieces, and the first piece must end up in the high part
    // of the result.
    EXPECT_EQ(takeLongBits(&reader, 17), 0b11000011101001011u);
    EXPECT_EQ(takeBits(&reader, 0), 0u);
    EXPECT_EQ(takeBits(&reader, 5), 0b11000u);
    EXPECT_TRUE(bitReaderWithinStream(&reader));
    EXPECT_EQ(takeBits(&reader, 3), 0b010u); // 28 bits in a 4-byte stream: still inside
    EXPECT_TRUE(bitReaderWithinStream(&reader));
    EXPECT_EQ(takeBits(&reader, 5), 0u); // 33 bits: one past the stream's bytes
    EXPECT_FALSE(bitReaderWithinStream(&reader));
    // Far beyond the look-ahead the reader feeds zeros and stays inside its buffer.
    for (int32_t i = 0; i < 20; i++) {
        // Twenty reads of 16 bits ask for 40 bytes, well past the 12 that the 4 stream bytes and 8
        // padding bytes provide.
        EXPECT_EQ(takeBits(&reader, 16), 0u);
    }
    EXPECT_TRUE(reader.overrun);
    EXPECT_LE(reader.cursor, reader.limit);
}

// One row for readCodeLengths, with n lengths to read. bitsUsed is set when the reader has to stop
// before the end of the text, as with a first bit of 1, which settles the whole list by itself.
struct LengthsCase {
    const char* name;
    std::string bits;
    int32_t n;
    int32_t result;
    std::vector<uint8_t> lengths; // expected when the result is 0
    int64_t bitsUsed = -1;        // -1: all the bits of the case
};

TEST(ReadCodeLengths, FlatAndNestedStreams) {
    // The nested stream of 200 lengths 3: both auxiliary alphabets have one
    // symbol each (35: a repeat of 3; 39: a count of 2^7 + x + 33), so only
    // the 7 extra bits x = 39 follow the auxiliary lengths.
    const std::string zeros16 = "0 1111 ";
    // After the outer 0 comes one flat list of 128 lengths, 64 for each auxiliary alphabet, with
    // fields of one bit. A field of 0 is followed by four bits holding the run length less one, so
    // 0 1111 is 16 zeros. Here 16 + 16 + 3 zeros lead to symbol 35, and 16 + 12 zeros complete the
    // first 64.
    const std::string oneSymbolEach = "0 0 00001 " + zeros16 + zeros16 + "0 0010 " + "1 " + // 0..35
                                      zeros16 + "0 1011 " +                                   // 36..63
                                      zeros16 + zeros16 + "0 0110 " + "1 " +                  // 0..39
                                      zeros16 + "0 0111 ";                                    // 40..63
    // Lengths 2 (literal code 0) and repeats of 2 (code 1), counts 2 (code
    // 0) and 34 (code 1): one literal, three runs of 34, 13 runs of 2, one literal.
    const std::string twoSymbolsEach = "0 0 00001 " + std::string("0 0001 ") + "1 " + // 0..2
                                       zeros16 + "0 1110 " + "1 " +                  // 3..34
                                       zeros16 + "0 1100 " +                         // 35..63
                                       "1 " + zeros16 + "0 1110 " + "1 " +           // 0..32
                                       zeros16 + "0 1110";                           // 33..63
    // Here 11 is a repeat with a count of 34 and 10 a repeat with a count of 2. Together with the
    // two single lengths the string gives 1 + 3 * 34 + 13 * 2 + 1 = 130 lengths.
    std::string runs = "0 ";
    for (int32_t i = 0; i < 3; i++) runs += "11 ";
    for (int32_t i = 0; i < 13; i++) runs += "10 ";
    runs += "0";
    std::string widthTwoZeros112; // 7 x 16 zeros with a field width of 2
    for (int32_t i = 0; i < 7; i++) widthTwoZeros112 += "00 1111 ";
    // The long lists here, from 129 lengths, are nested and the short ones flat. With one symbol
    // each, the bits 0100111 are 39 and give 128 + 39 + 33 = 200 lengths, exactly n; 0101000 gives
    // 201 and must be refused. In the flat row with width 3, the bits 000 0010 stand for three
    // zeros.
    const std::vector<LengthsCase> cases = {
        {"first bit 1: all zero", "1 0101", 10, 0, std::vector<uint8_t>(10, 0), 1},
        {"flat with a zero run", "0 00011 010 000 0010 011", 5, 0, {2, 0, 0, 0, 3}},
        {"flat, width 0: zero runs only", "0 00000 0011 0001", 6, 0, std::vector<uint8_t>(6, 0)},
        {"flat, width 16", "0 10000 0000000000011111 0000000000000001", 2, 0, {31, 1}},
        {"flat, width 17", "0 10001 00000000000000001", 1, ERROR_LENGTH_WIDTH, {}},
        {"flat, length 32", "0 00110 100000", 3, ERROR_LENGTH_VALUE, {}},
        {"flat, zero run past the end", "0 00010 01 00 0010", 3, ERROR_ZERO_RUN, {}},
        {"nested, one symbol each", oneSymbolEach + "0100111", 200, 0, std::vector<uint8_t>(200, 3)},
        {"nested, run past the end", oneSymbolEach + "0101000", 200, ERROR_REPEAT_RUN, {}},
        {"nested, two symbols each", twoSymbolsEach + runs, 130, 0, std::vector<uint8_t>(130, 2)},
        {"nested, all zero", "0 1 ", 1024, 0, std::vector<uint8_t>(1024, 0)},
        {"nested, incomplete length code", "0 0 00010 10 01 " + widthTwoZeros112 + "00 1101", 129,
         ERROR_CODE_LEVEL_ODD, {}},
    };
    for (const LengthsCase& c : cases) {
        SCOPED_TRACE(c.name);
        size_t byteCount;
        std::vector<uint8_t> bytes = bytesFromBits(c.bits, &byteCount);
        BitReader reader;
        startBitReader(&reader, bytes.data(), bytes.data() + byteCount);
        // The filler 99 is no valid length, so an entry the reader failed to write shows up in the
        // comparison.
        std::vector<uint8_t> lengths(size_t(c.n), 99);
        ASSERT_EQ(readCodeLengths(&reader, lengths.data(), c.n), c.result);
        if (c.result == 0) {
            EXPECT_EQ(lengths, c.lengths);
            int64_t bitCount = 0;
            for (char ch : c.bits) bitCount += ch == '0' || ch == '1';
            EXPECT_EQ(bitsTaken(reader), c.bitsUsed >= 0 ? c.bitsUsed : bitCount);
        }
    }
}

// ---------------------------------------------------------------- block streams

struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};

// A file state whose block code has the given lengths and whose distances
// are the given ones (the offsets are not used by the decoder).
std::unique_ptr<CompressedFileState, FreeDeleter> fileStateWith(
    const std::map<int32_t, int32_t>& codes, const std::vector<int32_t>& distances) {
    // Zeroed memory leaves the distances that are not given at 0, a value the decoder must refuse
    // as a match distance.
    std::unique_ptr<CompressedFileState, FreeDeleter> file(
        static_cast<CompressedFileState*>(calloc(1, sizeof(CompressedFileState))));
    std::vector<uint8_t> lengths = lengthsOf(BLOCK_ALPHABET_SIZE, codes);
    // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(buildHuffmanTable(file->codeTable, lengths.data(), BLOCK_ALPHABET_SIZE, BLOCK_TABLE_BITS), 0);
    for (size_t j = 0; j < distances.size(); j++) {
        file->distances[j] = distances[j];
    }
    file->blockSize = DECODE_BLOCK_SIZE;
    file->blockCount = 1;
    file->lastBlockSize = DECODE_BLOCK_SIZE;
    return file;
}

// Keeps the whole area besides the requested bytes, so that a test can look at what was written
// after the end.
struct DecodedBlock {
    int32_t result;
    std::vector<uint8_t> bytes; // the first `length` bytes of the output
    std::vector<uint8_t> area;  // the whole data area
};

constexpr uint8_t UNTOUCHED = 0xEE;

// Sets by hand the decoder fields that a block read would fill in, then decodes up to the given
// length. A test can thus use a block stream without a file around it.
DecodedBlock decodeHandMade(const CompressedFileState* file, const std::string& bits, int32_t length) {
    DecoderState* decoder = nullptr;
    EXPECT_EQ(allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE), 0);
    std::vector<uint8_t> area(DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK, UNTOUCHED);
    EXPECT_EQ(initDecoder(decoder, DECODE_BLOCK_SIZE, area.data()), 0);
    size_t byteCount;
    std::vector<uint8_t> bytes = bytesFromBits(bits, &byteCount);
    // The padding is copied along with the stream so that the look-ahead finds zeros, but
    // compressedLength leaves it out. That lets decodeBlock notice a stream that needs more bits
    // than it has.
    memcpy(decoder->input, bytes.data(), bytes.size());
    decoder->compressedLength = int32_t(byteCount);
    decoder->uncompressedLength = DECODE_BLOCK_SIZE;
    decoder->outputPosition = decoder->output;
    DecodedBlock result;
    result.result = decodeBlock(decoder, file, length);
    result.bytes.assign(area.begin(), area.begin() + length);
    result.area = area;
    free(decoder);
    return result;
}

std::vector<uint8_t> repeated(uint8_t value, size_t count) {
    return std::vector<uint8_t>(count, value);
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct StreamCase {
    const char* name;
    std::map<int32_t, int32_t> codes;
    std::vector<int32_t> distances;
    std::string bits;
    int32_t length;
    int32_t result;
    std::vector<uint8_t> bytes;
};

// Match symbols: 256 + 32 * distance number + length code.
constexpr int32_t match(int32_t distance, int32_t lengthCode) {
    // Distance number 1 with length code 0 is symbol 288. The highest, distance number 23 with
    // code 31, is 256 + 736 + 31 = 1023, the last of the 1024 symbols.
    return 256 + 32 * distance + lengthCode;
}

TEST(DecodeBlock, LiteralsMatchesAndDamage) {
    // With lengths 1, 2, 2 the codes are 0, 10 and 11, given in symbol order. So 0 11 1 10 is
    // literal 7, a match with extra bit 1 for 16 + 1 = 17 bytes, and literal 9: 19 bytes. In the
    // row with 16 back, the last match starts at place 16 and so copies the very first byte, the
    // farthest it may reach.
    const std::vector<StreamCase> cases = {
        {"literal 7, distance 1 length 10", {{7, 1}, {match(0, 9), 1}}, {1}, "0 1", 11, 0,
         repeated(7, 11)},
        {"length code 15, extra bit 1: 17 bytes", {{7, 1}, {9, 2}, {match(0, 15), 2}}, {1},
         "0 11 1 10", 19, 0, joined({repeated(7, 18), {9}})},
        {"length code 15, extra bit 0: 16 bytes", {{7, 1}, {9, 2}, {match(0, 15), 2}}, {1},
         "0 11 0 10", 18, 0, joined({repeated(7, 17), {9}})},
        {"length code 3: 4 bytes", {{7, 1}, {9, 2}, {match(0, 3), 2}}, {1}, "0 11 10", 6, 0,
         joined({repeated(7, 5), {9}})},
        {"short match closer than 4 bytes copies byte by byte",
         {{1, 2}, {2, 2}, {9, 2}, {match(0, 2), 2}}, {2}, "00 01 11 10", 6, 0, {1, 2, 1, 2, 1, 9}},
        {"match of 12 from 3 back", {{1, 2}, {2, 2}, {3, 2}, {match(0, 11), 2}}, {3},
         "00 01 10 11", 15, 0, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"second distance, 16 back", {{5, 1}, {match(0, 14), 2}, {match(1, 0), 2}}, {1, 16},
         "0 10 11", 17, 0, joined({repeated(5, 17)})},
        {"length code 16, extra 11: 21 bytes", {{4, 2}, {6, 2}, {8, 2}, {match(0, 16), 2}}, {2},
         "00 01 11 11 10", 24, 0,
         joined({{4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6, 4}, {8}})},
        {"one symbol alphabet takes no bits", {{5, 1}}, {}, "", 100, 0, repeated(5, 100)},
        {"no code at all: zeros", {}, {}, "", 30, 0, repeated(0, 30)},
        {"match before the start", {{7, 1}, {match(0, 1), 1}}, {2}, "0 1", 3, ERROR_DECODE_STREAM, {}},
        {"distance 0", {{7, 1}, {match(0, 1), 1}}, {0}, "0 1", 3, ERROR_DECODE_STREAM, {}},
        {"stream past its bytes", {{7, 1}, {match(0, 1), 1}}, {1}, "0000 0000", 9,
         ERROR_DECODE_STREAM, {}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = fileStateWith(c.codes, c.distances);
        DecodedBlock block = decodeHandMade(file.get(), c.bits, c.length);
        EXPECT_EQ(block.result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(block.bytes, c.bytes);
        }
    }
}

TEST(DecodeBlock, LongMatchIsCutAtTheEnd) {
    // Length code 27 (13 extra bits: at least 8206 bytes) from 1 back fills
    // the block to its end and writes nothing beyond it; from 16 back it
    // may write past the end, never more than the output slack.
    for (int32_t distance : {1, 16}) {
        SCOPED_TRACE(distance);
        auto file = fileStateWith({{3, 1}, {match(0, 27), 1}}, {distance});
        std::string bits;
        // As many literals as the distance come first, so that the match has its source inside the
        // block and is not refused for reaching before the start.
        for (int32_t i = 0; i < distance; i++) bits += "0";
        bits += "1 0000000000000";
        DecodedBlock block = decodeHandMade(file.get(), bits, 1000);
        ASSERT_EQ(block.result, 0);
        EXPECT_EQ(block.bytes, repeated(3, 1000));
        if (distance == 1) {
            EXPECT_EQ(block.area[1000], UNTOUCHED);
        }
        // The 16 bytes after the requested end may have been overwritten; from place 1016 on the
        // filler must be intact.
        for (size_t i = 1000 + 16; i < block.area.size(); i++) {
            EXPECT_EQ(block.area[i], UNTOUCHED);
        }
    }
}

TEST(DecodeBlock, ResumesWhereItStopped) {
    auto file = fileStateWith({{7, 1}, {9, 2}, {match(0, 15), 2}}, {1});
    DecoderState* decoder = nullptr;
    ASSERT_EQ(allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE), 0);
    std::vector<uint8_t> area(DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK, 0);
    ASSERT_EQ(initDecoder(decoder, DECODE_BLOCK_SIZE, area.data()), 0);
    size_t byteCount;
    std::vector<uint8_t> bytes = bytesFromBits("0 11 1 10", &byteCount);
    memcpy(decoder->input, bytes.data(), bytes.size());
    decoder->compressedLength = int32_t(byteCount);
    decoder->uncompressedLength = DECODE_BLOCK_SIZE;
    // The length is a position counted from the start of the block, not an amount to add. Bit
    // position and output position stay in the decoder, so the second call, with 19, goes on after
    // the literal and produces 18 more bytes.
    ASSERT_EQ(decodeBlock(decoder, file.get(), 1), 0);  // the literal
    EXPECT_EQ(decoder->outputPosition, area.data() + 1);
    ASSERT_EQ(decodeBlock(decoder, file.get(), 19), 0); // the match and the last literal
    EXPECT_EQ(decoder->outputPosition, area.data() + 19);
    EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 19), joined({repeated(7, 18), {9}}));
    free(decoder);
}

TEST(DecodeBlock, RefusedCalls) {
    auto file = fileStateWith({{7, 1}}, {});
    std::vector<uint8_t> area(DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK);
    EXPECT_EQ(decodeBlock(nullptr, file.get(), 10), ERROR_DECODE_NO_DECODER);
    DecoderState* decoder = nullptr;
    ASSERT_EQ(allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE), 0);
    EXPECT_EQ(decoder->magic, DECODER_MAGIC);
    // The values -1 mark a new decoder as holding no block. No real block number or length can be
    // mistaken for them.
    EXPECT_EQ(decoder->blockIndex, -1);
    EXPECT_EQ(decoder->uncompressedLength, -1);
    EXPECT_EQ(decoder->compressedLength, -1);
    ASSERT_EQ(initDecoder(decoder, DECODE_BLOCK_SIZE, area.data()), 0);
    // Sets up a block of 100 bytes by hand, so that 0 and 101 are the nearest lengths outside the
    // permitted range. The call with 100 then succeeds, which shows that a refused call does not
    // spoil the decoder. The code has one symbol and takes no bits, so the input bytes do not
    // matter.
    decoder->uncompressedLength = 100;
    decoder->compressedLength = 1;
    EXPECT_EQ(decodeBlock(decoder, file.get(), 0), ERROR_DECODE_LENGTH);
    EXPECT_EQ(decodeBlock(decoder, file.get(), 101), ERROR_DECODE_LENGTH);
    EXPECT_EQ(decodeBlock(decoder, file.get(), 100), 0);
    decoder->magic = 0;
    EXPECT_EQ(decodeBlock(decoder, file.get(), 100), ERROR_DECODE_NO_DECODER);
    free(decoder);
    EXPECT_EQ(initDecoder(nullptr, DECODE_BLOCK_SIZE, area.data()), ERROR_INIT_NO_DECODER);
    EXPECT_EQ(allocateDecodeBlock(nullptr, DECODE_BLOCK_SIZE), ERROR_ALLOCATE_NO_PLACE);
    // An error code carries a number in its upper bits and its kind in the low byte; here the kind
    // is 7.
    EXPECT_EQ(ERROR_INIT_NO_DECODER, (783 << 8) | 7);
    EXPECT_EQ(ERROR_DECODE_LENGTH, (860 << 8) | 7);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In a child process with its address space capped and the heap used up,
// the decoder cannot be allocated: line 802, kind 5.
void allocateWithoutMemory() {
    // Caps the address space at 256 MiB, so that the heap runs out soon. The sanitizers are
    // excluded above because they reserve far more address space than that for themselves. The
    // limit holds for the child process and leaves the other tests alone.
    struct rlimit limit = {uint64_t(256) << 20, uint64_t(256) << 20};
    setrlimit(RLIMIT_AS, &limit);
    void* chain = nullptr; // linked, so that the allocations stay in use
    // Asks for blocks of the decoder's own size until none is left, so the next request of that
    // size must fail too.
    while (void* block = malloc(sizeof(DecoderState))) {
        *static_cast<void**>(block) = chain;
        chain = block;
    }
    static void* volatile keep;
    // Storing the chain in a volatile object keeps the compiler from dropping the allocations as
    // unused.
    keep = chain;
    (void)keep;
    // Starts as a non-null value, so that the check below can tell whether a failed allocation
    // really sets the pointer to null.
    DecoderState* decoder = reinterpret_cast<DecoderState*>(1);
    const int32_t code = allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE);
    // The expected code is 802 * 256 + 5 = 205317. _exit ends the child without exit handlers or
    // static destructors, which could ask for memory that is no longer there.
    _exit(code == 205317 && decoder == nullptr ? 0 : 1);
}

TEST(AllocateDecodeBlock, NoMemoryGivesItsCode) {
    EXPECT_EXIT(allocateWithoutMemory(), testing::ExitedWithCode(0), "");
}
#endif

TEST(Crc32Block, KnownValuesAndBitwiseTwin) {
    EXPECT_EQ(crc32Block(nullptr, 0), 0u);
    // This differs from the common CRC-32 of the same text, 0x352441C2, so a library routine for
    // that checksum cannot simply take the place of crc32Block.
    EXPECT_EQ(crc32Block(reinterpret_cast<const uint8_t*>("abc"), 3), 0xCADBBEC2u);
    std::vector<uint8_t> bytes(5000);
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    // Compares with the separate checksum of the encoder at lengths from one byte up to the whole
    // buffer, including the odd length 7, so that an error in handling leftover bytes would show.
    for (size_t length : {size_t(1), size_t(7), size_t(256), bytes.size()}) {
        EXPECT_EQ(crc32Block(bytes.data(), int32_t(length)), emdChecksum(bytes.data(), length));
    }
}

} // namespace
