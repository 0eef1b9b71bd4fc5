// Tablebase: the block decoder of compressed table files: the bit reader,
// canonical Huffman decoding tables, the code-length stream, the decoding
// of one block into a cache block's data area, the header checksum and the
// decoder state shared by every compressed block read.
//
// Error codes of this layer and of the compressed-file reader are
// (source line << 8) | kind, 0 meaning success; the line numbers are fixed
// values that name the situation (205317 = line 802, kind 5: no memory for
// the decoder).
#ifndef CORVANE_TABLEBASE_DECODER_H
#define CORVANE_TABLEBASE_DECODER_H

#include <cstdint>

constexpr int32_t DECODE_ERROR_READ = 2;   // reading the file failed
constexpr int32_t DECODE_ERROR_MEMORY = 5; // memory cannot be allocated
constexpr int32_t DECODE_ERROR_BROKEN = 6; // the data is damaged
constexpr int32_t DECODE_ERROR_USAGE = 7;  // missing decoder or impossible request

constexpr int32_t decodeError(int32_t line, int32_t kind) {
    return (line << 8) | kind;
}

// buildHuffmanTable
constexpr int32_t ERROR_CODE_LENGTH_ABOVE_31 = decodeError(308, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_SINGLE_CODE_NOT_1 = decodeError(318, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_CODE_LEVEL_ODD = decodeError(332, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_CODE_INCOMPLETE = decodeError(336, DECODE_ERROR_BROKEN);
// readCodeLengths
constexpr int32_t ERROR_LENGTH_WIDTH = decodeError(396, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_LENGTH_VALUE = decodeError(400, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_ZERO_RUN = decodeError(406, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_REPEAT_RUN = decodeError(448, DECODE_ERROR_BROKEN);
// decoder state
constexpr int32_t ERROR_INIT_NO_DECODER = decodeError(783, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_ALLOCATE_NO_PLACE = decodeError(799, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_ALLOCATE_MEMORY = decodeError(802, DECODE_ERROR_MEMORY);
constexpr int32_t ERROR_ALLOCATE_INIT = decodeError(805, DECODE_ERROR_USAGE);
// decodeBlock
constexpr int32_t ERROR_DECODE_NO_DECODER = decodeError(857, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_DECODE_LENGTH = decodeError(860, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_DECODE_STREAM = decodeError(866, DECODE_ERROR_BROKEN);

// The stream is read most significant bit first, in big-endian 16-bit
// words. `window` holds 16 + `count` valid bits, at least 17 after every
// step. The reader is bounded: it reads bytes only up to `limit` (the end
// of the stream's bytes plus the four bytes of look-ahead, which the
// buffer must hold) and feeds zero bits beyond it, marking `overrun`.
struct BitReader {
    uint32_t window;
    int32_t count;
    const uint8_t* cursor;
    const uint8_t* begin; // first byte of the stream
    const uint8_t* end;   // one past its last byte
    const uint8_t* limit; // end + 4
    bool overrun;
};

constexpr int32_t BIT_READER_LOOK_AHEAD = 4;

// Starts a reader on the bytes [begin, end); the four bytes after `end`
// must be readable.
inline void startBitReader(BitReader* reader, const uint8_t* begin, const uint8_t* end) {
    reader->window = (uint32_t(begin[0]) << 24) | (uint32_t(begin[1]) << 16) |
                     (uint32_t(begin[2]) << 8) | uint32_t(begin[3]);
    reader->cursor = begin + 4;
    reader->count = 16;
    reader->begin = begin;
    reader->end = end;
    reader->limit = end + BIT_READER_LOOK_AHEAD;
    reader->overrun = false;
}

// Drops k bits (0 to 16) from the window and refills it.
inline void dropBits(BitReader* reader, int32_t k) {
    reader->window <<= k;
    reader->count -= k;
    if (reader->count <= 0) {
        uint32_t word = 0;
        if (reader->cursor + 2 <= reader->limit) {
            word = (uint32_t(reader->cursor[0]) << 8) | reader->cursor[1];
            reader->cursor += 2;
        } else {
            reader->overrun = true;
        }
        reader->window |= word << -reader->count;
        reader->count += 16;
    }
}

// Takes k bits (0 to 16) as a number.
inline uint32_t takeBits(BitReader* reader, int32_t k) {
    if (k == 0) {
        return 0;
    }
    uint32_t value = reader->window >> (32 - k);
    dropBits(reader, k);
    return value;
}

// Takes k bits (0 to 32), in pieces of at most 16, first piece highest.
inline uint32_t takeLongBits(BitReader* reader, int32_t k) {
    if (k <= 16) {
        return takeBits(reader, k);
    }
    uint32_t high = takeBits(reader, 16);
    return (high << (k - 16)) | takeBits(reader, k - 16);
}

// True while every bit taken lay inside the stream's bytes.
inline bool bitReaderWithinStream(const BitReader* reader) {
    int64_t loaded = int64_t(reader->cursor - reader->begin) * 8;
    int64_t used = loaded - (16 + reader->count);
    return !reader->overrun && used <= int64_t(reader->end - reader->begin) * 8;
}

// Decoding tables: 2^B primary entries, then 2n tree entries (n symbols).
// A primary entry >= 0 is (symbol << 5) | length; < 0 is -p, p the index of
// a node pair chosen by the next bit. A node entry >= 0 is a plain symbol.
constexpr int32_t BLOCK_ALPHABET_SIZE = 1024;
constexpr int32_t BLOCK_TABLE_BITS = 13;
constexpr int32_t BLOCK_TABLE_SIZE = (1 << BLOCK_TABLE_BITS) + 2 * BLOCK_ALPHABET_SIZE;
constexpr int32_t LENGTH_ALPHABET_SIZE = 64;
constexpr int32_t LENGTH_TABLE_BITS = 8;
constexpr int32_t LENGTH_TABLE_SIZE = (1 << LENGTH_TABLE_BITS) + 2 * LENGTH_ALPHABET_SIZE;
constexpr int32_t MAX_CODE_LENGTH = 31;

inline int32_t decodeSymbol(BitReader* reader, const int16_t* table, int32_t bits) {
    int32_t entry = table[reader->window >> (32 - bits)];
    if (entry >= 0) {
        dropBits(reader, entry & 31);
        return entry >> 5;
    }
    dropBits(reader, bits);
    do {
        entry = table[-entry + int32_t(reader->window >> 31)];
        dropBits(reader, 1);
    } while (entry < 0);
    return entry;
}

// Fills the decoding table of an alphabet of n (at most 1024) symbols with
// primary width `bits` from the code lengths (0: the symbol does not occur).
// Only complete codes with lengths up to 31 pass; an alphabet without codes
// decodes symbol 0 and one with a single code of length 1 decodes that
// symbol, both without taking bits.
int32_t buildHuffmanTable(int16_t* table, const uint8_t* lengths, int32_t n, int32_t bits);

// Reads n code lengths (flat for n <= 128, nested above) and leaves the
// reader after them.
int32_t readCodeLengths(BitReader* reader, uint8_t* lengths, int32_t n);

// ---------------------------------------------------------------- decoder state

constexpr uint32_t DECODER_MAGIC = 0x79A3F29D;
constexpr int32_t DECODE_BLOCK_SIZE = 8192;
// Zeroed bytes after a loaded block's compressed bytes: the reader's
// look-ahead stays inside the buffer.
constexpr int32_t DECODE_INPUT_SLACK = 8;
// Bytes a decode may write past the end of a block.
constexpr int32_t DECODE_OUTPUT_SLACK = 36;

struct DecoderState {
    uint32_t magic;
    uint8_t input[DECODE_BLOCK_SIZE + DECODE_INPUT_SLACK];
    uint8_t* output;         // the data area of DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK bytes
    uint8_t* outputPosition; // next byte to write
    int32_t blockIndex;      // block loaded, -1 none
    int32_t uncompressedLength;
    int32_t compressedLength;
    BitReader reader;        // the loaded block's stream, started with its first symbol
};

struct CompressedFileState;

// Allocates and initialises a decoder; *out is the decoder or NULL.
int32_t allocateDecodeBlock(DecoderState** out, int32_t blockSize);
// Makes the decoder ready for a block that goes to `output`.
int32_t initDecoder(DecoderState* decoder, int32_t blockSize, uint8_t* output);
// Decodes the loaded block until `length` bytes stand in the output.
int32_t decodeBlock(DecoderState* decoder, const CompressedFileState* file, int32_t length);
// Decodes symbols from the output position on until it reaches or passes
// `outputEnd`; the stream starts at the first byte of `input` when the
// output position is the start of the output, and goes on where it stopped
// otherwise; a stored block has nothing left to decode. Fails when a match
// reaches before the start of the block or the stream needs more bits than
// the block's compressed bytes hold.
int32_t decodeBitStream(const CompressedFileState* file, DecoderState* decoder, uint8_t* outputEnd);

// ---------------------------------------------------------------- checksum

// CRC over the reflected polynomial 0xEDB88320 with a mirrored table and
// neither a start nor a final complement: "" gives 0, "abc" 0xCADBBEC2.
uint32_t crc32Block(const uint8_t* bytes, int32_t length);

#endif
