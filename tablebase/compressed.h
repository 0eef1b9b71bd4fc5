// Tablebase: compressed table files (".emd"). Such a file holds the bytes of
// one raw extent cut into blocks of 2^c bytes, each compressed on its own,
// behind a header region of H bytes (all numbers big-endian):
//
//   0       64 bytes  banner: 58 printable characters, CR LF, 4 zero bytes
//   64      4         H, the header length up to and including its checksum
//   68      2         unused
//   70      1         c (block size 2^c)
//   71      1         24, the number of match distances
//   72      4         N, the number of blocks
//   76      4         00 40 01 F5
//   80      8N        unused
//   80+8N             N + 25 numbers of c bits: the compressed lengths of the
//                     blocks (0 = 2^c), the size of the last block (0 = 2^c)
//                     and the 24 match distances
//   next byte         the code-length stream of the block alphabet
//   H-4     4         crc32Block of bytes 0 to H-5
//   H                 the blocks; one as long compressed as uncompressed is stored
#ifndef CORVANE_TABLEBASE_COMPRESSED_H
#define CORVANE_TABLEBASE_COMPRESSED_H

#include <cstdint>
#include <cstdio>

#include "tablebase/decoder.h"

// openCompressedFile
constexpr int32_t ERROR_OPEN_NO_PLACE = decodeError(644, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_OPEN_SHORT = decodeError(648, DECODE_ERROR_READ);
constexpr int32_t ERROR_OPEN_BANNER = decodeError(650, DECODE_ERROR_READ);
constexpr int32_t ERROR_OPEN_SIZES = decodeError(657, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_OPEN_DISTANCE_COUNT = decodeError(660, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_OPEN_FIXED_BYTES = decodeError(665, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_OPEN_HEADER_MEMORY = decodeError(667, DECODE_ERROR_MEMORY);
constexpr int32_t ERROR_OPEN_HEADER_READ = decodeError(671, DECODE_ERROR_READ);
constexpr int32_t ERROR_OPEN_CHECKSUM = decodeError(677, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_OPEN_LAYOUT = decodeError(681, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_OPEN_LENGTHS_MEMORY = decodeError(689, DECODE_ERROR_MEMORY);
constexpr int32_t ERROR_OPEN_STATE_MEMORY = decodeError(697, DECODE_ERROR_MEMORY);
constexpr int32_t ERROR_OPEN_CODE_LENGTHS = decodeError(742, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_OPEN_CODE_TABLE = decodeError(748, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_OPEN_OFFSETS = decodeError(752, DECODE_ERROR_BROKEN);
// readCompressedBlock
constexpr int32_t ERROR_READ_NO_DECODER = decodeError(819, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_READ_BLOCK_NUMBER = decodeError(822, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_READ_BLOCK_SIZE = decodeError(824, DECODE_ERROR_USAGE);
constexpr int32_t ERROR_READ_LENGTH = decodeError(831, DECODE_ERROR_BROKEN);
constexpr int32_t ERROR_READ_SEEK = decodeError(833, DECODE_ERROR_READ);
constexpr int32_t ERROR_READ_SHORT = decodeError(835, DECODE_ERROR_READ);

constexpr int32_t COMPRESSED_BANNER_SIZE = 64;
constexpr int32_t COMPRESSED_FIXED_HEADER = 80;
constexpr int32_t MATCH_DISTANCE_COUNT = 24;

// The banner this program's own encoder writes (its first 64 bytes; the
// array holds a terminating NUL too). Files are recognised by the banner's
// shape (hasCompressedFileBanner), whatever their banner text.
inline constexpr char COMPRESSED_FILE_BANNER[] =
    "Corvane compressed endgame table, 8192-byte blocks, coded.\r\n\0\0\0\0";
static_assert(sizeof(COMPRESSED_FILE_BANNER) == COMPRESSED_BANNER_SIZE + 1);

// True when the 64 bytes have the banner's shape: 58 characters without
// control codes (no byte below 0x20, no 0x7F), CR LF, four zero bytes.
bool hasCompressedFileBanner(const uint8_t* bytes);

struct CompressedFileState {
    int32_t blockSize;     // 2^c
    int32_t blockCount;    // N
    int32_t lastBlockSize; // uncompressed size of block N - 1
    int16_t codeTable[BLOCK_TABLE_SIZE];
    int32_t distances[MATCH_DISTANCE_COUNT];
    // Both in the same allocation, after the record. groupOffset[j] is the
    // file offset of block 16j (of the end for 16j >= N), (N >> 4) + 2
    // entries; relativeOffset[k], k = 0 to N, counts from groupOffset[k >> 4]
    // forward, or for k with bit 3 set from groupOffset[(k >> 4) + 1] back.
    int32_t* groupOffset;
    uint16_t* relativeOffset;
};

// The text of a failure's kind, as the messages show it: "read error",
// "out of memory", "file broken", or "error %d" with the whole code.
void formatCompressedFailure(char* text, size_t size, int32_t result);

// Reads and checks the header from the stream's current position; *out is
// the new state (freed with free()) or NULL after any failure.
int32_t openCompressedFile(CompressedFileState** out, FILE* stream);
// The file offset of block k; k = N gives the end of the last block.
int32_t getBlockOffset(const CompressedFileState* file, uint32_t block);
// Loads one block's compressed bytes into the decoder; a stored block is
// copied to the decoder's output at once.
int32_t readCompressedBlock(DecoderState* decoder, const CompressedFileState* file, FILE* stream,
                            int32_t block);

#endif
