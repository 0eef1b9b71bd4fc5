// Tablebase speed without Google Benchmark, for both builds: decoding of
// compressed blocks (MB/s of decoded bytes).

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tablebase/compressed.h"
#include "tests/tablebase/compressed_files.h"
#include "tests/tablebase/emd_encoder.h"

// Table-like bytes: long runs of draws and slowly changing distances.
static std::vector<uint8_t> tableLikeBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    uint32_t seed = 7;
    for (size_t i = 0; i < count; i++) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t square = uint32_t(i) & 63;
        const uint32_t run = uint32_t(i >> 6);
        uint8_t value = (run % 5 == 0) ? 0 : uint8_t(100 + (run % 23) + (square >> 3));
        if ((seed >> 28) == 0) value = uint8_t(seed >> 20); // some noise
        bytes[i] = value;
    }
    return bytes;
}

static double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static int benchDecoding() {
    const std::vector<uint8_t> data = tableLikeBytes(size_t(64) * DECODE_BLOCK_SIZE);
    EmdEncodedFile encoded = encodeCompressedTable(data);
    if (!encoded.ok) {
        printf("encoder failed: %s\n", encoded.error.c_str());
        return 1;
    }
    FILE* stream = streamOfBytes(encoded.bytes);
    CompressedFileState* file = nullptr;
    if (stream == nullptr || openCompressedFile(&file, stream) != 0) {
        printf("cannot open the compressed fixture\n");
        return 1;
    }
    DecoderState* decoder = nullptr;
    allocateDecodeBlock(&decoder, DECODE_BLOCK_SIZE);
    std::vector<uint8_t> area(DECODE_BLOCK_SIZE + DECODE_OUTPUT_SLACK);
    // Load every block once; the timed loop decodes from the loaded input.
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<int32_t> compressed, uncompressed;
    for (int32_t block = 0; block < file->blockCount; block++) {
        initDecoder(decoder, DECODE_BLOCK_SIZE, area.data());
        readCompressedBlock(decoder, file, stream, block);
        inputs.emplace_back(decoder->input, decoder->input + DECODE_BLOCK_SIZE + DECODE_INPUT_SLACK);
        compressed.push_back(decoder->compressedLength);
        uncompressed.push_back(decoder->uncompressedLength);
    }
    uint64_t bytes = 0;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < 1.0) {
        for (size_t block = 0; block < inputs.size(); block++) {
            initDecoder(decoder, DECODE_BLOCK_SIZE, area.data());
            std::copy(inputs[block].begin(), inputs[block].end(), decoder->input);
            decoder->compressedLength = compressed[block];
            decoder->uncompressedLength = uncompressed[block];
            decoder->outputPosition = compressed[block] == uncompressed[block]
                                          ? area.data() + uncompressed[block]
                                          : area.data();
            if (decodeBlock(decoder, file, uncompressed[block]) != 0) status = 1;
            bytes += uint64_t(uncompressed[block]);
        }
    }
    const double seconds = secondsSince(start);
    printf("decoding: %" PRIu64 " bytes in %.2f s, %.1f MB/s (ratio %.2f)%s\n", bytes, seconds,
           double(bytes) / seconds / 1e6, double(encoded.bytes.size()) / double(data.size()),
           status ? " (DECODE FAILED)" : "");
    free(decoder);
    free(file);
    fclose(stream);
    return status;
}

int main() {
    return benchDecoding();
}
