// Tablebase: compressed table files: the header check and the loading of
// one block into the decoder.
#include "tablebase/compressed.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

// Opens compressed table files and feeds their blocks to the decoder one at a time.
// openCompressedFile validates the fixed bytes, the header length and the checksum before
// readHeaderRegion parses the variable part into a CompressedFileState. That state holds the
// decoding table, the match distances and a packed form of the block offsets. readCompressedBlock
// leaves the state unchanged: it locates a block through getBlockOffset and puts its bytes,
// lengths and output position into the DecoderState, where the block decoding picks them up.
static constexpr int32_t BANNER_TEXT_LENGTH = 58;

// Bytes from 0x80 up pass as text. The caller must supply 64 readable bytes.
bool hasCompressedFileBanner(const uint8_t* bytes) {
    for (int32_t i = 0; i < BANNER_TEXT_LENGTH; i++) {
        if (bytes[i] < 0x20 || bytes[i] == 0x7F) {
            return false;
        }
    }
    return bytes[58] == '\r' && bytes[59] == '\n' && bytes[60] == 0 && bytes[61] == 0 &&
           bytes[62] == 0 && bytes[63] == 0;
}

void formatCompressedFailure(char* text, size_t size, int32_t result) {
    // The low byte is the kind, the rest a line number: 173318 is (677 << 8) | 6 and gives "file
    // broken". Usage errors (kind 7) have no text of their own and print the whole code.
    switch (result & 0xFF) {
    case DECODE_ERROR_READ:
        snprintf(text, size, "read error");
        break;
    case DECODE_ERROR_MEMORY:
        snprintf(text, size, "out of memory");
        break;
    case DECODE_ERROR_BROKEN:
        snprintf(text, size, "file broken");
        break;
    default:
        snprintf(text, size, "error %d", result);
    }
}

static uint32_t readBigEndian32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

// Bytes left in the stream from its position, or -1 when unknown.
static int64_t bytesLeftInStream(FILE* stream) {
    struct stat status;
    const int descriptor = fileno(stream);
    // Only a regular file has a size that bounds what can still be read; for a pipe the answer is
    // -1 and the caller skips its check.
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    const int64_t position = ftello(stream);
    return position < 0 ? -1 : int64_t(status.st_size) - position;
}

// The offsets of the blocks from the N + 1 numbers of the bit field: block 0
// at H, each next one after the previous one's compressed length; fills the
// group and relative offsets. Fails when the blocks end past 2^31 - 1 or a
// relative offset does not fit 16 bits.
static bool fillBlockOffsets(CompressedFileState* state, const uint32_t* lengths, int32_t headerSize) {
    const int32_t count = state->blockCount;
    const int32_t groups = (count >> 4) + 2;
    int64_t offset = headerSize;
    // The group offsets need a pass of their own, because the second pass measures blocks 8 to 15
    // of a group back from the start of the next group.
    for (int32_t k = 0; k <= count; k++) {
        if ((k & 15) == 0) {
            state->groupOffset[k >> 4] = int32_t(offset);
        }
        if (k < count) {
            offset += lengths[k];
            if (offset > INT32_MAX) {
                return false;
            }
        }
    }
    // The entry after the last started group gets the end of the blocks, so a last group with more
    // than 8 blocks also has something to count back from.
    for (int32_t j = (count >> 4) + 1; j < groups; j++) {
        state->groupOffset[j] = int32_t(offset);
    }
    offset = headerSize;
    for (int32_t k = 0; k <= count; k++) {
        // With H = 500 and lengths of 100, groups 0 and 1 start at 500 and 2100; block 9 lies at
        // 1400 and is stored as 2100 - 1400 = 700.
        const int64_t relative =
            (k & 8) ? state->groupOffset[(k >> 4) + 1] - offset : offset - state->groupOffset[k >> 4];
        if (relative < 0 || relative > UINT16_MAX) {
            return false;
        }
        state->relativeOffset[k] = uint16_t(relative);
        if (k < count) {
            offset += lengths[k];
        }
    }
    return true;
}

// Builds the state from a header region whose banner, fixed fields and
// checksum have passed.
static int32_t readHeaderRegion(CompressedFileState** out, const uint8_t* header, int32_t headerSize) {
    const int32_t blockBits = header[70];
    // A count with its top bit set turns negative here and fails the check for count < 1.
    const int64_t count = int32_t(readBigEndian32(header + 72));
    // The offset table, the bit field and the start of the code-length
    // stream must lie inside the header before its checksum.
    const int64_t fieldStart = COMPRESSED_FIXED_HEADER + 8 * count;
    // Rounded up to whole bytes: c = 13 and N = 100 give 880 + (13 * 125 + 7) / 8 = 1084.
    const int64_t streamStart = fieldStart + (blockBits * (count + 25) + 7) / 8;
    if (count < 1 || streamStart > int64_t(headerSize) - 4) {
        return ERROR_OPEN_LAYOUT;
    }
    const int32_t blockCount = int32_t(count);

    uint32_t* lengths = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * (size_t(blockCount) + 1)));
    if (lengths == nullptr) {
        return ERROR_OPEN_LENGTHS_MEMORY;
    }
    // The 32-bit group offsets come before the 16-bit relative ones, which keeps both arrays
    // aligned behind the record.
    const size_t groups = size_t(blockCount >> 4) + 2;
    const size_t groupBytes = groups * sizeof(int32_t);
    CompressedFileState* state = static_cast<CompressedFileState*>(
        malloc(sizeof(CompressedFileState) + groupBytes + (size_t(blockCount) + 1) * sizeof(uint16_t)));
    if (state == nullptr) {
        free(lengths);
        return ERROR_OPEN_STATE_MEMORY;
    }
    uint8_t* tail = reinterpret_cast<uint8_t*>(state + 1);
    state->groupOffset = reinterpret_cast<int32_t*>(tail);
    state->relativeOffset = reinterpret_cast<uint16_t*>(tail + groupBytes);
    state->blockSize = 1 << blockBits;
    state->blockCount = blockCount;

    BitReader reader;
    // The look-ahead past streamStart stays inside the header, since at least the four checksum
    // bytes follow.
    startBitReader(&reader, header + fieldStart, header + streamStart);
    for (int32_t k = 0; k <= blockCount; k++) {
        const uint32_t value = takeBits(&reader, blockBits);
        // A c-bit number cannot express 2^c, so 0 stands for it: with c = 13 a 0 means 8192. The
        // entry at blockCount is the last block's uncompressed size, not a length.
        lengths[k] = value == 0 ? uint32_t(state->blockSize) : value;
    }
    for (int32_t j = 0; j < MATCH_DISTANCE_COUNT; j++) {
        state->distances[j] = int32_t(takeBits(&reader, blockBits));
    }

    int32_t result = 0;
    uint8_t codeLengths[BLOCK_ALPHABET_SIZE];
    // Here the checksum bytes serve as look-ahead only; bitReaderWithinStream rejects a
    // code-length stream that runs into them.
    startBitReader(&reader, header + streamStart, header + headerSize - 4);
    if (readCodeLengths(&reader, codeLengths, BLOCK_ALPHABET_SIZE) != 0 ||
        !bitReaderWithinStream(&reader)) {
        result = ERROR_OPEN_CODE_LENGTHS;
    } else if (buildHuffmanTable(state->codeTable, codeLengths, BLOCK_ALPHABET_SIZE,
                                 BLOCK_TABLE_BITS) != 0) {
        result = ERROR_OPEN_CODE_TABLE;
    } else if (!fillBlockOffsets(state, lengths, headerSize)) {
        result = ERROR_OPEN_OFFSETS;
    }
    state->lastBlockSize = int32_t(lengths[blockCount]);
    free(lengths);
    if (result != 0) {
        free(state);
        return result;
    }
    *out = state;
    return 0;
}

// The stream should stand at the start of the file, because the block offsets built from H are
// later used as absolute positions.
int32_t openCompressedFile(CompressedFileState** out, FILE* stream) {
    if (out == nullptr) {
        return ERROR_OPEN_NO_PLACE;
    }
    *out = nullptr;
    uint8_t fixed[COMPRESSED_FIXED_HEADER];
    if (fread(fixed, 1, sizeof(fixed), stream) != sizeof(fixed)) {
        return ERROR_OPEN_SHORT;
    }
    if (!hasCompressedFileBanner(fixed)) {
        return ERROR_OPEN_BANNER;
    }
    const int32_t headerSize = int32_t(readBigEndian32(fixed + 64));
    // takeBits handles at most 16 bits, and 84 is the fixed 80 bytes plus the checksum. A length
    // of 2^31 or more becomes negative and fails here too.
    if (fixed[70] > 16 || headerSize < 84) {
        return ERROR_OPEN_SIZES;
    }
    if (fixed[71] != MATCH_DISTANCE_COUNT) {
        return ERROR_OPEN_DISTANCE_COUNT;
    }
    if (readBigEndian32(fixed + 76) != 0x004001F5u) {
        return ERROR_OPEN_FIXED_BYTES;
    }
    // A header longer than the file is a cut file (or a damaged H): refused
    // before its size is allocated.
    const int64_t left = bytesLeftInStream(stream);
    if (left >= 0 && int64_t(headerSize) - COMPRESSED_FIXED_HEADER > left) {
        return ERROR_OPEN_HEADER_READ;
    }
    uint8_t* header = static_cast<uint8_t*>(malloc(size_t(headerSize)));
    if (header == nullptr) {
        return ERROR_OPEN_HEADER_MEMORY;
    }
    memcpy(header, fixed, sizeof(fixed));
    const size_t rest = size_t(headerSize) - COMPRESSED_FIXED_HEADER;
    int32_t result = 0;
    if (fread(header + COMPRESSED_FIXED_HEADER, 1, rest, stream) != rest) {
        // The checksum is compared before any variable field is parsed.
        result = ERROR_OPEN_HEADER_READ;
    } else if (crc32Block(header, headerSize - 4) != readBigEndian32(header + headerSize - 4)) {
        result = ERROR_OPEN_CHECKSUM;
    } else {
        result = readHeaderRegion(out, header, headerSize);
    }
    // The state keeps no pointer into the header, so the buffer goes on success as well.
    free(header);
    return result;
}

// Does no range check: block must be 0 to N.
int32_t getBlockOffset(const CompressedFileState* file, uint32_t block) {
    if (block & 8) {
        return file->groupOffset[(block >> 4) + 1] - file->relativeOffset[block];
    }
    return file->groupOffset[block >> 4] + file->relativeOffset[block];
}

int32_t readCompressedBlock(DecoderState* decoder, const CompressedFileState* file, FILE* stream,
                            int32_t block) {
    if (decoder == nullptr || decoder->magic != DECODER_MAGIC) {
        return ERROR_READ_NO_DECODER;
    }
    // The unsigned comparison also refuses negative block numbers.
    if (uint32_t(block) >= uint32_t(file->blockCount)) {
        return ERROR_READ_BLOCK_NUMBER;
    }
    // A file with larger blocks can be opened, but its blocks would not fit the decoder's buffers.
    if (file->blockSize > DECODE_BLOCK_SIZE) {
        return ERROR_READ_BLOCK_SIZE;
    }
    decoder->blockIndex = block;
    decoder->uncompressedLength =
        block == file->blockCount - 1 ? file->lastBlockSize : file->blockSize;
    const int32_t offset = getBlockOffset(file, uint32_t(block));
    // Works for the last block too, as entry N holds the end.
    const int32_t length = getBlockOffset(file, uint32_t(block) + 1) - offset;
    if (length < 1 || length > DECODE_BLOCK_SIZE) {
        decoder->compressedLength = -1;
        return ERROR_READ_LENGTH;
    }
    decoder->compressedLength = length;
    if (fseeko(stream, off_t(offset), SEEK_SET) != 0) {
        return ERROR_READ_SEEK;
    }
    if (fread(decoder->input, 1, size_t(length), stream) != size_t(length)) {
        return ERROR_READ_SHORT;
    }
    memset(decoder->input + length, 0, DECODE_INPUT_SLACK);
    // Equal lengths are the only mark of a stored block. Its output position moves to the end, so
    // no symbols remain to decode; otherwise the position at the start makes decodeBitStream begin
    // a new stream.
    if (length == decoder->uncompressedLength) {
        memcpy(decoder->output, decoder->input, size_t(length));
        decoder->outputPosition = decoder->output + length;
    } else {
        decoder->outputPosition = decoder->output;
    }
    return 0;
}
