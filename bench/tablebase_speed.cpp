// Tablebase speed without Google Benchmark, for both builds: decoding of
// compressed blocks (MB/s of decoded bytes), probes of cached blocks and
// of blocks read or decoded anew (ns per probe), and the generation of the
// test tables (s).

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <random>
#include <string>
#include <unistd.h>

#include "board/bitboard.h"
#include "engine/startup.h"
#include "tablebase/cache.h"
#include "tablebase/compressed.h"
#include "tablebase/descriptors.h"
#include "tablebase/registration.h"
#include "tablebase/tablebase.h"
#include "tests/tablebase/compressed_files.h"
#include "tests/tablebase/emd_encoder.h"
#include "tests/tablebase/table_files.h"
#include "tests/tablebase/tbgen/retrograde.h"

// Table-like bytes: long runs of draws and slowly changing distances.
static std::vector<uint8_t> tableLikeBytes(size_t count) {
    // The generator is a fixed-seed linear congruence on 32 bits that wraps around, so each run
    // and each build gets the same bytes and their figures can be compared.
    std::vector<uint8_t> bytes(count);
    uint32_t seed = 7;
    for (size_t i = 0; i < count; i++) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t square = uint32_t(i) & 63;
        const uint32_t run = uint32_t(i >> 6);
        // Each group of 64 bytes shares one run number, and every fifth run is zero except for
        // noise. Otherwise the value is at most 100 + 22 + 7 = 129 and fits a byte: for i = 468,
        // run is 7 and square is 20, giving 100 + 7 + 2 = 109.
        uint8_t value = (run % 5 == 0) ? 0 : uint8_t(100 + (run % 23) + (square >> 3));
        // About one byte in sixteen is replaced. The top four bits are zero here, so seed >> 20 is
        // already below 256 and the cast loses nothing.
        if ((seed >> 28) == 0) value = uint8_t(seed >> 20); // some noise
        bytes[i] = value;
    }
    return bytes;
}

// The steady clock cannot jump when the system time is changed, so differences are valid
// durations.
static double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns 1 if the fixture cannot be built or opened, or if a decode fails during the timed loop,
// and 0 otherwise.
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
        // The copy takes the whole buffer with its slack, not just the compressed length, so every
        // saved input has the same size and the timed loop can restore it without reading the
        // file.
        inputs.emplace_back(decoder->input, decoder->input + DECODE_BLOCK_SIZE + DECODE_INPUT_SLACK);
        compressed.push_back(decoder->compressedLength);
        uncompressed.push_back(decoder->uncompressedLength);
    }
    uint64_t bytes = 0;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    // The clock is read once per pass over all blocks, so the loop ends on a whole pass and runs
    // for at least one second. The real elapsed time is taken afterwards for the rate.
    while (secondsSince(start) < 1.0) {
        for (size_t block = 0; block < inputs.size(); block++) {
            // One decoder serves all blocks, so its input, both lengths and the output position
            // are put back before each decode. This set-up and the input copy are part of the
            // measured time.
            initDecoder(decoder, DECODE_BLOCK_SIZE, area.data());
            std::copy(inputs[block].begin(), inputs[block].end(), decoder->input);
            decoder->compressedLength = compressed[block];
            decoder->uncompressedLength = uncompressed[block];
            // Equal lengths put the output position behind the block's bytes; any other block
            // starts at the beginning of the area.
            decoder->outputPosition = compressed[block] == uncompressed[block]
                                          ? area.data() + uncompressed[block]
                                          : area.data();
            // A failure does not stop the loop. It is remembered, shown beside the rate and
            // returned to main.
            if (decodeBlock(decoder, file, uncompressed[block]) != 0) status = 1;
            bytes += uint64_t(uncompressed[block]);
        }
    }
    const double seconds = secondsSince(start);
    // MB means 1e6 bytes. The ratio is encoded size over plain size, so smaller is better
    // compression.
    printf("decoding: %" PRIu64 " bytes in %.2f s, %.1f MB/s (ratio %.2f)%s\n", bytes, seconds,
           double(bytes) / seconds / 1e6, double(encoded.bytes.size()) / double(data.size()),
           status ? " (DECODE FAILED)" : "");
    free(decoder);
    free(file);
    fclose(stream);
    return status;
}

// Random positions of a white queen against a black rook, either side to
// move: kqkr, read directly or colour-exchanged.
static std::vector<Position> kqkrPositions(size_t count) {
    // Works by rejection: draws four squares and a side to move until enough positions pass. The
    // tables must be registered before the call, because the filter below probes them. The fixed
    // seed repeats the same draws.
    std::vector<Position> positions;
    std::mt19937 random(11);
    while (positions.size() < count) {
        Position position = {};
        const int32_t squares[4] = {int32_t(random() % 64), int32_t(random() % 64), int32_t(random() % 64),
                                    int32_t(random() % 64)};
        const int32_t codes[4] = {WHITE_KING, BLACK_KING, WHITE_QUEEN, BLACK_ROOK};
        for (int32_t i = 0; i < 4; i++) {
            position.piecesOfCode[codes[i]] |= Bitboard(1) << squares[i];
            position.allPieces |= Bitboard(1) << squares[i];
        }
        // Two men on one square leave fewer than four bits set, so such a draw is dropped.
        if (countBits(position.allPieces) != 4) continue;
        position.kingSquare[WHITE] = squares[0];
        position.kingSquare[BLACK] = squares[1];
        position.activeColor = int32_t(random() % 2);
        position.enPassantSquare = -1;
        // Every kept position has therefore been probed once before any timing starts.
        if (probeTablebase(&position) == TABLEBASE_NO_RESULT) continue;
        positions.push_back(position);
    }
    return positions;
}

// The checksum keeps the compiler from dropping the probes and lets two builds be compared for
// equal results. With 100000 positions and 20 rounds the time is divided by 2000000, so one second
// would print as 500 ns.
static void benchProbes(const char* what, const std::vector<Position>& positions, int32_t rounds) {
    uint64_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t round = 0; round < rounds; round++) {
        for (const Position& position : positions) checksum += uint32_t(probeTablebase(&position));
    }
    const double seconds = secondsSince(start);
    printf("probe, %s: %.0f ns (checksum %" PRIu64 ")\n", what,
           seconds * 1e9 / double(positions.size()) / rounds, checksum);
}

// kqkr as pattern files, raw or compressed: probes of cached blocks, and
// probes with a cache of 1 MB, which holds fewer blocks than the table.
static int benchProbing() {
    const std::string directory = makeTableDirectory();
    const int32_t id = tableIdOf("kqkr");
    for (int32_t form = 0; form < 2; form++) {
        for (int32_t side = 0; side < 2; side++) {
            const std::vector<uint8_t> bytes = patternBytes(0, tablebaseDescriptors[id].entryCount[side]);
            const std::string name = directory + (side == 0 ? "/kqkr.nbw" : "/kqkr.nbb");
            if (form == 0) {
                writeBytes(name, bytes);
            } else {
                // The raw file from the first form is removed, leaving the compressed one as the
                // source for this side.
                unlink(name.c_str());
                writeBytes(name + ".emd", encodeCompressedTable(bytes).bytes);
            }
        }
        if (initializeTablebases(directory.c_str()) != 0) {
            printf("cannot register the kqkr pattern tables\n");
            return 1;
        }
        // Must follow the registration above, since positions without a probe result are thrown
        // away.
        const std::vector<Position> positions = kqkrPositions(100000);
        const char* formName = form == 0 ? "raw" : "compressed";
        benchProbes((std::string(formName) + ", cached").c_str(), positions, 20);
        setTablebaseCacheSize(1);
        benchProbes((std::string(formName) + ", 1 MB cache").c_str(), positions, 2);
    }
    registerTablebasePath(nullptr);
    removeTableDirectory(directory);
    return 0;
}

// The solved table is discarded; just the time counts. The lists name the men besides the two
// kings, with 0 or 1 for the side that owns each.
static void benchGeneration() {
    struct Table {
        const char* name;
        std::vector<RetroMan> others;
    };
    const Table tables[] = {{"kqk", {{'Q', 0}}}, {"kpk", {{'P', 0}}}, {"kbnk", {{'B', 0}, {'N', 0}}},
                            {"kqkr", {{'Q', 0}, {'R', 1}}}};
    for (const Table& table : tables) {
        const auto start = std::chrono::steady_clock::now();
        solveRetroTable(table.others);
        printf("generation of %s: %.2f s\n", table.name, secondsSince(start));
    }
}

int main() {
    // The distance table comes first because the bitboard set-up reads it while building lines and
    // knight moves.
    buildDistanceTables();
    initializeAllModules();
    int status = benchDecoding();
    // Combining with |= lets the probing benchmark run even when decoding failed, while the exit
    // code still reports the failure.
    status |= benchProbing();
    benchGeneration();
    return status;
}
