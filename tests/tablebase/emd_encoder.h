// Test tool: an encoder of compressed table files, written on its own from
// the file format (it shares no code with the engine's reader, only the
// banner constant). It makes the .emd fixtures of the tests and benchmarks:
// a raw table's bytes in, the bytes of the compressed file out.
//
// Blocks are tokenised greedily with the 24 match distances, one Huffman
// code of the 1024-symbol block alphabet serves the whole file, and a block
// whose coding is not shorter than its bytes is stored. Options force stored
// blocks, given code lengths, over-long final matches (length codes 27 to
// 31, which only a cut at the block's end can use) and files that break the
// 16-bit offset limit, for tests of damaged files.
#ifndef CORVANE_TESTS_TABLEBASE_EMD_ENCODER_H
#define CORVANE_TESTS_TABLEBASE_EMD_ENCODER_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Bits most significant first, packed into bytes.
struct EmdBitWriter {
    std::vector<uint8_t> bytes;
    uint32_t pending = 0; // bits not yet in a byte, low `pendingCount` bits
    int32_t pendingCount = 0;
    int64_t bitCount = 0;

    void put(uint32_t value, int32_t count); // the low `count` bits (0 to 32)
    std::vector<uint8_t> finish();           // pads the last byte with zeros
};

struct EmdEncoderOptions {
    int32_t blockBits = 13;                  // c: blocks of 2^c bytes
    std::vector<uint32_t> distances;         // 24 distances; empty: a default set
    int32_t minimumMatch = 2;                // shorter matches are written as literals
    bool storeAll = false;                   // every block stored
    std::vector<int32_t> storedBlocks;       // these blocks stored
    bool overlongFinalMatches = false;       // a block's final match uses codes 27..31 in turn
    std::vector<uint8_t> blockCodeLengths;   // 1024 lengths instead of the built code (unchecked)
    bool allowWideHalfGroups = false;        // write offsets that do not fit 16 bits
};

struct EmdEncodedFile {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> bytes;              // the whole file
    int32_t headerSize = 0;                  // H
    std::vector<uint32_t> blockLengths;      // compressed length of each block
    std::vector<bool> stored;                // per block
    std::array<int64_t, 32> lengthCodeUse{}; // matches per length code, in coded blocks
    int64_t literals = 0;                    // in coded blocks
};

EmdEncodedFile encodeCompressedTable(const std::vector<uint8_t>& data,
                                     const EmdEncoderOptions& options = {});

// The fields of a header, for tests that write headers of their own.
struct EmdHeaderFields {
    int32_t blockBits = 13;
    int32_t blockCount = 0;             // N as written (may disagree with `numbers`)
    std::vector<uint32_t> numbers;      // the c-bit numbers as written: lengths, last size, distances
    std::vector<uint8_t> codeLengthStream;
    uint8_t distanceCount = 24;         // byte 71
    uint32_t fixedWord = 0x004001F5;    // bytes 76 to 79
};

// Banner, H, the fields, the unused bytes, the bit field, the stream and
// the checksum: the header region of H bytes.
std::vector<uint8_t> writeCompressedHeader(const EmdHeaderFields& fields);
// The code-length stream of 1024 lengths in the nested form.
std::vector<uint8_t> writeBlockCodeLengths(const std::vector<uint8_t>& lengths);
// The checksum of compressed headers, computed bit by bit.
uint32_t emdChecksum(const uint8_t* bytes, size_t length);
// H, the size of the header region, as it stands in the file.
uint32_t compressedHeaderSize(const std::vector<uint8_t>& file);
// Writes the checksum of the header region whose size H stands in the file.
void resealCompressedHeader(std::vector<uint8_t>& file);

// A file of the bytes in blocks of 8192, every block stored but the given
// ones, whose compressed bytes stand in the map instead. They are coded
// with two symbols: the literal 7 is the bit 0, a match of 2 bytes from 5
// back the bit 1; so a 1 among a block's first bits reaches before its
// start, and the block cannot be decoded.
std::vector<uint8_t> encodeWithCodedBlocks(const std::vector<uint8_t>& data,
                                           const std::map<int32_t, std::vector<uint8_t>>& coded);

// Code lengths of at most `limit` bits for the frequencies (0 = unused).
std::vector<uint8_t> emdCodeLengths(const std::vector<int64_t>& frequencies, int32_t limit);

#endif
