// Tablebase: the block decoder of compressed table files.
#include "tablebase/decoder.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "tablebase/compressed.h"

// ---------------------------------------------------------------- Huffman tables

// Marks entries not filled yet while a table is built; a complete code
// fills every entry.
static constexpr int16_t UNSET_ENTRY = INT16_MIN;

// Builds a lookup table indexed by the next `bits` bits. A primary entry holds (symbol << 5) |
// length for a short code, or the negated index of a node pair for a longer one; entries inside
// pairs hold a bare symbol or a further negated index. The table needs room for 2^bits + 2n
// entries, and symbols must stay below 1024 for the packed form to fit 16 bits.
int32_t buildHuffmanTable(int16_t* table, const uint8_t* lengths, int32_t n, int32_t bits) {
    int32_t lengthCount[MAX_CODE_LENGTH + 1] = {};
    for (int32_t symbol = 0; symbol < n; symbol++) {
        if (lengths[symbol] > MAX_CODE_LENGTH) {
            return ERROR_CODE_LENGTH_ABOVE_31;
        }
        lengthCount[lengths[symbol]]++;
    }
    const int32_t primarySize = 1 << bits;
    const int32_t used = n - lengthCount[0];
    // An alphabet without codes is valid and yields symbol 0 with length 0 everywhere.
    if (used == 0) {
        for (int32_t i = 0; i < primarySize; i++) {
            table[i] = 0;
        }
        return 0;
    }
    if (used == 1) {
        int32_t symbol = 0;
        while (lengths[symbol] == 0) {
            symbol++;
        }
        if (lengths[symbol] != 1) {
            return ERROR_SINGLE_CODE_NOT_1;
        }
        // A lone symbol fills the whole table with its length bits left at 0, whatever the input
        // bits are.
        for (int32_t i = 0; i < primarySize; i++) {
            table[i] = int16_t(symbol << 5);
        }
        return 0;
    }

    // Complete prefix codes only: pair the codes level by level from the
    // longest up; one code of length 0 (the root) must remain.
    int32_t running = 0;
    // Lengths 1, 2, 2 pass: two codes of length 2 make one of length 1, which pairs with the other
    // to leave 1. Lengths 1, 2 fail as odd at level 2, and four codes of length 1 leave 2, so too
    // many codes are refused as well.
    for (int32_t length = MAX_CODE_LENGTH; length >= 1; length--) {
        running += lengthCount[length];
        if (running & 1) {
            return ERROR_CODE_LEVEL_ODD;
        }
        running >>= 1;
    }
    if (running != 1) {
        return ERROR_CODE_INCOMPLETE;
    }

    // Canonical codes: by length, then by symbol; each next code of a length
    // is the previous one plus one.
    uint32_t nextCode[MAX_CODE_LENGTH + 1] = {};
    uint32_t code = 0;
    // Symbols without a code must not shift the first code of length 1.
    lengthCount[0] = 0;
    for (int32_t length = 1; length <= MAX_CODE_LENGTH; length++) {
        // For lengths 1, 2, 2 this gives first codes 0 and (0 + 1) << 1 = 2, so the three codes
        // are 0, 10 and 11.
        code = (code + uint32_t(lengthCount[length - 1])) << 1;
        nextCode[length] = code;
    }

    // A complete code has one inner node fewer than it has symbols, so 2n entries are enough for
    // the pairs.
    const int32_t tableSize = primarySize + 2 * n;
    for (int32_t i = 0; i < tableSize; i++) {
        table[i] = UNSET_ENTRY;
    }
    int32_t nextPair = primarySize;
    for (int32_t symbol = 0; symbol < n; symbol++) {
        const int32_t length = lengths[symbol];
        if (length == 0) {
            continue;
        }
        const uint32_t symbolCode = nextCode[length]++;
        if (length <= bits) {
            // Every index that begins with the code gets the same entry. With 8 bits, code 10 of
            // length 2 fills entries 128 to 191.
            const int32_t first = int32_t(symbolCode << (bits - length));
            const int32_t span = 1 << (bits - length);
            for (int32_t i = 0; i < span; i++) {
                table[first + i] = int16_t((symbol << 5) | length);
            }
            continue;
        }
        // Longer codes: the first `bits` bits choose a primary entry, every
        // further bit one entry of a node pair.
        int32_t slot = int32_t(symbolCode >> (length - bits));
        // With 8 bits, the code 1111111101 starts at entry 255, which gets -256; bit 0 leads to
        // entry 256, which gets -258, and bit 1 leads to 259, where the symbol goes. Pair indexes
        // start at the primary size, so a negated one is never mistaken for a symbol.
        for (int32_t bit = length - bits - 1; bit >= 0; bit--) {
            // Another symbol sharing this prefix may have created the pair already.
            if (table[slot] == UNSET_ENTRY) {
                table[slot] = int16_t(-nextPair);
                nextPair += 2;
            }
            slot = -table[slot] + int32_t((symbolCode >> bit) & 1);
        }
        table[slot] = int16_t(symbol);
    }
    return 0;
}

// ---------------------------------------------------------------- code lengths

int32_t readCodeLengths(BitReader* reader, uint8_t* lengths, int32_t n) {
    // A leading 1 bit stands for an alphabet in which no symbol has a code.
    if (takeBits(reader, 1) == 1) {
        memset(lengths, 0, size_t(n));
        return 0;
    }
    // Short alphabets are stored directly. This also ends the recursion, because the nested call
    // below asks for 128 lengths.
    if (n <= 128) {
        const int32_t width = int32_t(takeBits(reader, 5));
        if (width > 16) {
            return ERROR_LENGTH_WIDTH;
        }
        int32_t stored = 0;
        while (stored < n) {
            const uint32_t value = takeBits(reader, width);
            if (value > uint32_t(MAX_CODE_LENGTH)) {
                return ERROR_LENGTH_VALUE;
            }
            lengths[stored++] = uint8_t(value);
            if (value == 0) {
                // A zero is followed by a count of further zeros: a count of 5 makes six in total.
                // Checking it before the fill keeps the write inside the array.
                const int32_t run = int32_t(takeBits(reader, 4));
                if (stored + run > n) {
                    return ERROR_ZERO_RUN;
                }
                memset(lengths + stored, 0, size_t(run));
                stored += run;
            }
        }
        return 0;
    }

    // A nested stream gives the lengths of two 64-symbol alphabets: the
    // code lengths 0..31 and repeats (32 + length), and the repeat counts.
    uint8_t auxiliary[2 * LENGTH_ALPHABET_SIZE];
    int32_t result = readCodeLengths(reader, auxiliary, 2 * LENGTH_ALPHABET_SIZE);
    if (result != 0) {
        return result;
    }
    int16_t lengthTable[LENGTH_TABLE_SIZE];
    int16_t runTable[LENGTH_TABLE_SIZE];
    result = buildHuffmanTable(lengthTable, auxiliary, LENGTH_ALPHABET_SIZE, LENGTH_TABLE_BITS);
    if (result != 0) {
        return result;
    }
    result = buildHuffmanTable(runTable, auxiliary + LENGTH_ALPHABET_SIZE, LENGTH_ALPHABET_SIZE,
                               LENGTH_TABLE_BITS);
    if (result != 0) {
        return result;
    }
    int32_t stored = 0;
    while (stored < n) {
        const int32_t symbol = decodeSymbol(reader, lengthTable, LENGTH_TABLE_BITS);
        if (symbol <= MAX_CODE_LENGTH) {
            lengths[stored++] = uint8_t(symbol);
            continue;
        }
        const int32_t runSymbol = decodeSymbol(reader, runTable, LENGTH_TABLE_BITS);
        int64_t run;
        // The ranges join without gaps: symbols 0 to 31 mean 2 to 33 repeats, 32 means 34, 33 with
        // one extra bit 35 or 36, and 34 with two extra bits 37 to 40. The largest runs exceed 32
        // bits, so the sum is compared with n as a 64-bit number before it is narrowed.
        if (runSymbol <= 31) {
            run = runSymbol + 2;
        } else if (runSymbol == 32) {
            run = 34;
        } else {
            const int32_t k = runSymbol - 32;
            run = (int64_t(1) << k) + takeLongBits(reader, k) + 33;
        }
        if (stored + run > n) {
            return ERROR_REPEAT_RUN;
        }
        memset(lengths + stored, symbol - 32, size_t(run));
        stored += int32_t(run);
    }
    return 0;
}

// ---------------------------------------------------------------- decoder state

int32_t initDecoder(DecoderState* decoder, int32_t, uint8_t* output) {
    if (decoder == nullptr) {
        return ERROR_INIT_NO_DECODER;
    }
    // readCompressedBlock and decodeBlock refuse a decoder without this mark.
    decoder->magic = DECODER_MAGIC;
    decoder->output = output;
    decoder->outputPosition = output;
    decoder->blockIndex = -1;
    // While this is -1, decodeBlock refuses every length, so a block has to be loaded first.
    decoder->uncompressedLength = -1;
    decoder->compressedLength = -1;
    return 0;
}

// Allocates a decoder without an output area; the caller supplies one before loading a block and
// releases the decoder with free(). The block size has no effect, as initDecoder ignores it.
int32_t allocateDecodeBlock(DecoderState** out, int32_t blockSize) {
    if (out == nullptr) {
        return ERROR_ALLOCATE_NO_PLACE;
    }
    *out = nullptr;
    DecoderState* decoder = static_cast<DecoderState*>(malloc(sizeof(DecoderState)));
    if (decoder == nullptr) {
        return ERROR_ALLOCATE_MEMORY;
    }
    memset(decoder->input, 0, sizeof(decoder->input));
    if (initDecoder(decoder, blockSize, nullptr) != 0) {
        free(decoder);
        return ERROR_ALLOCATE_INIT;
    }
    *out = decoder;
    return 0;
}

int32_t decodeBlock(DecoderState* decoder, const CompressedFileState* file, int32_t length) {
    if (decoder == nullptr || decoder->magic != DECODER_MAGIC) {
        return ERROR_DECODE_NO_DECODER;
    }
    if (length < 1 || length > decoder->uncompressedLength) {
        return ERROR_DECODE_LENGTH;
    }
    // The length counts from the start of the block, not from the current output position.
    return decodeBitStream(file, decoder, decoder->output + length);
}

// ---------------------------------------------------------------- block stream

// Copies `count` bytes forward one at a time: a source closer than the
// count repeats the bytes just written.
static inline void copyBytewise(uint8_t* destination, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        destination[i] = source[i];
    }
}

int32_t decodeBitStream(const CompressedFileState* file, DecoderState* decoder, uint8_t* outputEnd) {
    uint8_t* out = decoder->outputPosition;
    if (out >= outputEnd) {
        return 0;
    }
    const uint8_t* const start = decoder->output;
    // Nothing written yet means a newly loaded block, so the reader starts at the beginning of the
    // input.
    if (out == start) {
        startBitReader(&decoder->reader, decoder->input, decoder->input + decoder->compressedLength);
    }
    // The loop works on a local copy, which has to be stored back on each exit below.
    BitReader reader = decoder->reader;
    while (out < outputEnd) {
        const int32_t symbol = decodeSymbol(&reader, file->codeTable, BLOCK_TABLE_BITS);
        if (symbol < 256) {
            *out++ = uint8_t(symbol);
            continue;
        }
        // Symbols from 256 up combine 32 length codes with a distance index. Symbol 300 gives 44,
        // so length code 12 (13 bytes) and distance index 1.
        const int32_t lengthCode = (symbol - 256) & 31;
        const uint32_t distance = uint32_t(file->distances[(symbol - 256) >> 5]);
        int32_t length;
        if (lengthCode <= 14) {
            length = lengthCode + 1;
        } else {
            const int32_t k = lengthCode - 14;
            // Length code 15 reads one extra bit for 16 or 17 bytes, code 16 two bits for 18 to
            // 21.
            length = int32_t((uint32_t(1) << k) + takeLongBits(&reader, k) + 14);
        }
        // A match may only reach back to bytes of this block; a distance of 0 would copy bytes not
        // yet written.
        if (distance == 0 || distance > uint32_t(out - start)) {
            decoder->outputPosition = out;
            decoder->reader = reader;
            return ERROR_DECODE_STREAM;
        }
        const uint8_t* source = out - distance;
        if (length <= 4) {
            // Always four bytes written; the output area has room past the end.
            if (distance >= 4) {
                memcpy(out, source, 4);
            } else {
                // A distance of 1 repeats the last byte. Bytes written beyond the match length are
                // overwritten by the symbols that follow.
                copyBytewise(out, source, 4);
            }
            out += length;
        } else if (length <= 16) {
            if (distance >= 16) {
                memcpy(out, source, 16);
            } else {
                copyBytewise(out, source, length);
            }
            out += length;
        } else {
            // The clip bounds the write: steps of 16 then pass the requested end by at most 15
            // bytes.
            if (length > outputEnd - out) {
                length = int32_t(outputEnd - out);
            }
            // A source at least 16 bytes back never overlaps the step being written, even when the
            // whole match overlaps itself.
            if (distance >= 16) {
                for (int32_t i = 0; i < length; i += 16) {
                    memcpy(out + i, source + i, 16);
                }
            } else {
                copyBytewise(out, source, length);
            }
            out += length;
        }
    }
    decoder->outputPosition = out;
    decoder->reader = reader;
    // Reading beyond the compressed bytes is only noticed here, after the output has been written.
    return bitReaderWithinStream(&reader) ? 0 : ERROR_DECODE_STREAM;
}

// ---------------------------------------------------------------- checksum

// Entry i is what eight steps of c = (c >> 1) ^ (0xEDB88320 when the bit
// shifted out is 0) make of i: entry 255 - i of the usual CRC-32 table.
static constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int32_t step = 0; step < 8; step++) {
            c = (c >> 1) ^ ((c & 1) ? 0 : 0xEDB88320u);
        }
        table[i] = c;
    }
    return table;
}

static constexpr std::array<uint32_t, 256> crcTable = makeCrcTable();
// Fixes both ends of the reversed order: the usual table has 0 at entry 0 and 0x2D02EF8D at entry
// 255.
static_assert(crcTable[0] == 0x2D02EF8Du && crcTable[1] == 0x5A05DF1Bu && crcTable[255] == 0);

// The register starts at 0 and is not inverted at the end. A stock CRC-32 cannot replace it: a
// single zero byte gives 0x2D02EF8D here but 0xD202EF8D there.
uint32_t crc32Block(const uint8_t* bytes, int32_t length) {
    uint32_t r = 0;
    for (int32_t i = 0; i < length; i++) {
        r = (r >> 8) ^ crcTable[(r ^ bytes[i]) & 0xFF];
    }
    return r;
}
