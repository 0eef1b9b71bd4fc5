// Test helpers for compressed table files: a stream over bytes and the
// reading of every block of an opened file.
#ifndef CORVANE_TESTS_TABLEBASE_COMPRESSED_FILES_H
#define CORVANE_TESTS_TABLEBASE_COMPRESSED_FILES_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tablebase/compressed.h"

// A temporary file holding the bytes, positioned at its start.
inline FILE* streamOfBytes(const std::vector<uint8_t>& bytes) {
    FILE* stream = tmpfile();
    if (stream != nullptr) {
        fwrite(bytes.data(), 1, bytes.size(), stream);
        rewind(stream);
    }
    return stream;
}

// Loads and decodes one block into `area` (DECODE_BLOCK_SIZE +
// DECODE_OUTPUT_SLACK bytes); the result code of the first failing step.
inline int32_t readAndDecodeBlock(DecoderState* decoder, const CompressedFileState* file,
                                  FILE* stream, int32_t block, uint8_t* area) {
    int32_t result = initDecoder(decoder, file->blockSize, area);
    if (result == 0) {
        result = readCompressedBlock(decoder, file, stream, block);
    }
    if (result == 0) {
        result = decodeBlock(decoder, file, decoder->uncompressedLength);
    }
    return result;
}

// The uncompressed bytes of every block in turn; *result is the first
// failure's code (0 when all blocks were read).
inline std::vector<uint8_t> decodeWholeFile(const CompressedFileState* file, FILE* stream,
                                            int32_t* result) {
    std::vector<uint8_t> bytes;
    DecoderState* decoder = nullptr;
    *result = allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE);
    std::vector<uint8_t> area(DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK);
    for (int32_t block = 0; *result == 0 && block < file->blockCount; block++) {
        *result = readAndDecodeBlock(decoder, file, stream, block, area.data());
        if (*result == 0) {
            bytes.insert(bytes.end(), area.begin(), area.begin() + decoder->uncompressedLength);
        }
    }
    free(decoder);
    return bytes;
}

#endif
