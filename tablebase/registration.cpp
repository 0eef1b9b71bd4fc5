// Tablebase: registration and file naming.
#include "tablebase/registration.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tools.h"
#include "tablebase/allocate.h"
#include "tablebase/cache.h"
#include "tablebase/compressed.h"
#include "tablebase/descriptors.h"
#include "tablebase/indextables.h"
#include "tablebase/materialtree.h"
#include "tablebase/tablebase.h"

// Finds table files in a list of directories and records them in the shared array
// tablebaseDescriptors, which the presence queries then read. Control narrows from
// initializeTablebases through registerTablebasePath and registerTablebaseSide to
// registerTablebaseFile, that is from list to directory, table, side and extent. A non-null
// extentPath entry marks a registered extent, so it is written after the file has passed its
// checks. A missing file is skipped, while one that is found but fails a check ends the program. A
// new registration first releases the former one.
uint8_t tablebasesAvailable;
int32_t compressedFileCount;
DecoderState* decoderState;

// File names are built in buffers of this size; a directory whose longest
// file name (17 characters more) would not fit is skipped.
static constexpr size_t NAME_BUFFER_SIZE = 1024;
// 1006 + 17 + 1 for the terminating zero = 1024, so the longest name in an accepted directory just
// fills the buffer. Change this together with NAME_BUFFER_SIZE.
static constexpr size_t LONGEST_DIRECTORY = 1006;

// One-file tables keep their run-time fields under side 0, so a query for side 1 has to be
// redirected there.
static int32_t storedSide(int32_t id, int32_t side) {
    return (tablebaseDescriptors[id].flags & TABLEBASE_ONE_FILE) ? 0 : side;
}

int32_t tablebaseExtentCount(int32_t id, int32_t side) {
    const TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
    if (!(descriptor.flags & TABLEBASE_SPLIT)) {
        return 1;
    }
    // A split table with 1.5 * 2^30 two-byte entries takes 3 * 2^30 bytes: the shift gives 1 and
    // the result is 2, a full extent and a half-filled one.
    const uint64_t bytes =
        descriptor.entryCount[side] * ((descriptor.flags & TABLEBASE_TWO_BYTE_ENTRIES) ? 2 : 1);
    return int32_t(bytes >> 31) + 1;
}

bool isExtentRegistered(int32_t id, int32_t side, int32_t extent) {
    // The range test comes first, so an extent number outside the array answers false and is never
    // used as an index.
    return extent >= 0 && extent < MAX_TABLEBASE_EXTENTS &&
           tablebaseDescriptors[id].extentPath[storedSide(id, side)][extent] != nullptr;
}

bool isTablebasePresent(int32_t id, int32_t side) {
    const int32_t extents = tablebaseExtentCount(id, side);
    for (int32_t extent = 0; extent < extents; extent++) {
        if (isExtentRegistered(id, side, extent)) {
            return true;
        }
    }
    return false;
}

void closeClassFiles(int32_t id, int32_t side) {
    // The loop variable refers to the descriptor's own pointer, so the null is stored there and a
    // second call finds nothing left to close.
    for (FILE*& stream : tablebaseDescriptors[id].extentFile[side]) {
        if (stream != nullptr) {
            fclose(stream);
            stream = nullptr;
        }
    }
}

// Paths and compressed states are left alone, so the extents still count as registered afterwards.
void releaseTablebaseFiles() {
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        closeClassFiles(id, 0);
        closeClassFiles(id, 1);
    }
}

void checkTablebaseSize(int32_t id, int32_t side, int32_t, uint64_t size, const char* path) {
    const TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
    uint64_t count = descriptor.entryCount[side];
    // An entry count of 0 gives nothing to compare with, so any size is accepted.
    if (count == 0) {
        return;
    }
    uint64_t full = count;
    if (descriptor.flags & TABLEBASE_SPLIT) {
        // Both limits are 2^31 bytes, counted in entries. With 1.5 * 2^30 two-byte entries, full
        // is 2^30 and count becomes 2^29; either size passes, whichever extent is being checked.
        full = (descriptor.flags & TABLEBASE_TWO_BYTE_ENTRIES) ? uint64_t(1) << 30 : uint64_t(1) << 31;
        count %= full;
    }
    if (size != full && size != count) {
        exitWithTablebaseFailure("*** %s corrupted %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", path, full,
                                 count, size);
    }
}

[[noreturn]] static void exitUnreadable(const char* path, int32_t result) {
    char reason[32];
    formatCompressedFailure(reason, sizeof(reason), result);
    exitWithTablebaseFailure("*** Unable to read %s - %s\n", path, reason);
}

// The size of the file in bytes; a seek that fails ends the program.
static uint64_t tablebaseFileSize(FILE* stream, const char* path) {
    // A failed seek and a failed ftello both end up as -1, so one test covers them. The stream is
    // left at its end, which suits the callers because they have finished reading from it.
    const off_t end = fseeko(stream, 0, SEEK_END) == 0 ? ftello(stream) : -1;
    if (end < 0) {
        exitWithTablebaseFailure("*** Seek in %s failed\n", path);
    }
    return uint64_t(end);
}

// The names tried for an extent, after the part P: the directory, '/' when
// it is not empty and does not end in one, the table name and, for split
// tables, '.' and the extent's character; S is "nbw" or "nbb".
static const char* const EXTENT_NAME_FORMATS[5] = {
    "%s.%s",     // P.S, the raw file
    "%s.%s.emd", // P.S.emd
    "%s_%s.emd", // P_S.emd (not for split tables)
    "%s_%s_emd", // P_S_emd (not for split tables)
    "%s%s.emd",  // PS.emd (ids up to 145 only)
};

// Opens the first of the extent's names that exists; *variant is its
// number (0: the raw file).
static FILE* openExtentFile(const char* directory, int32_t id, int32_t side, int32_t extent, char* path,
                            int32_t* variant) {
    const TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
    const size_t length = strlen(directory);
    const char* slash = length > 0 && directory[length - 1] != '/' ? "/" : "";
    const bool split = (descriptor.flags & TABLEBASE_SPLIT) != 0;
    char part[NAME_BUFFER_SIZE];
    if (split) {
        // Extents 0 to 9 take the digits '0' to '9', extent 10 takes 'a', extent 11 'b' and so on.
        const char letter = char(extent < 10 ? '0' + extent : 'a' + extent - 10);
        snprintf(part, sizeof(part), "%s%s%s.%c", directory, slash, descriptor.name, letter);
    } else {
        snprintf(part, sizeof(part), "%s%s%s", directory, slash, descriptor.name);
    }
    for (int32_t v = 0; v < 5; v++) {
        if ((split && (v == 2 || v == 3)) || (v == 4 && id > 145)) {
            continue;
        }
        const int32_t written = snprintf(path, NAME_BUFFER_SIZE, EXTENT_NAME_FORMATS[v], part,
                                         side == 0 ? "nbw" : "nbb");
        // snprintf returns the length the full name needs, so 1024 or more means that the name was
        // cut and must not be opened.
        if (written < 0 || size_t(written) >= NAME_BUFFER_SIZE) {
            continue;
        }
        FILE* stream = openRegularFileForReading(path);
        if (stream != nullptr) {
            *variant = v;
            return stream;
        }
    }
    return nullptr;
}

bool registerTablebaseFile(const char* directory, int32_t id, int32_t side, int32_t extent) {
    // The first directory that holds an extent wins; later directories in the list are not
    // searched for it again.
    if (isExtentRegistered(id, side, extent)) {
        return true;
    }
    TablebaseDescriptor* descriptor = &tablebaseDescriptors[id];
    char path[NAME_BUFFER_SIZE];
    int32_t variant = 0;
    FILE* stream = openExtentFile(directory, id, side, extent, path, &variant);
    if (stream == nullptr) {
        return false;
    }
    const bool twoByte = (descriptor->flags & TABLEBASE_TWO_BYTE_ENTRIES) != 0;
    CompressedFileState* compressed = nullptr;
    if (variant == 0) {
        // Raw one-byte files below 2^31 entries are checked by their size.
        if (!twoByte && descriptor->entryCount[side] < (uint64_t(1) << 31)) {
            checkTablebaseSize(id, side, extent, tablebaseFileSize(stream, path), path);
        }
    } else {
        compressedFileCount++;
        const int32_t result = openCompressedFile(&compressed, stream);
        if (result != 0) {
            exitUnreadable(path, result);
        }
        if (compressed->blockSize != int32_t(TABLEBASE_BLOCK_BYTES)) {
            exitWithTablebaseFailure("*** %s: Unsupported block size %d\n", path, compressed->blockSize);
        }
        // The last block may be shorter than the others, so it is counted apart. Three blocks with
        // 100 bytes in the last hold 2 * 8192 + 100 = 16484 one-byte entries, or 2 * 4096 + 50 =
        // 8242 two-byte ones.
        const uint64_t fullBlocks = uint64_t(compressed->blockCount - 1);
        const uint64_t entries = twoByte ? uint64_t(compressed->lastBlockSize / 2) + 4096 * fullBlocks
                                         : 8192 * fullBlocks + uint64_t(compressed->lastBlockSize);
        checkTablebaseSize(id, side, extent, entries, path);
        // The blocks must all be in the file: one that ends before the last
        // block's end is as wrongly sized as a short raw file.
        const uint64_t blocksEnd = uint64_t(getBlockOffset(compressed, uint32_t(compressed->blockCount)));
        const uint64_t size = tablebaseFileSize(stream, path);
        if (size < blocksEnd) {
            exitWithTablebaseFailure("*** %s corrupted %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", path,
                                     blocksEnd, blocksEnd, size);
        }
    }
    // The stream served the checks alone. Later reads have to open the file again through the path
    // stored below.
    fclose(stream);
    if (!addClassToMaterialTree(descriptor)) {
        exitWithTablebaseFailure("*** Unable to register %s\n", path);
    }
    const size_t length = strlen(path);
    // The name was built in a local buffer, so the descriptor needs a heap copy of its own;
    // releaseRegistration frees it.
    char* copy = static_cast<char*>(allocateOrDie(length + 1));
    memcpy(copy, path, length + 1);
    descriptor->extentPath[side][extent] = copy;
    // The extents of a side share one array of chains, made with the first extent that registers.
    // It must start zeroed, since null marks an empty chain.
    if (descriptor->cacheChains[side] == nullptr) {
        descriptor->cacheChains[side] = static_cast<TablebaseCacheBlock**>(
            allocateOrDie(sizeof(TablebaseCacheBlock*) * CACHE_CHAIN_COUNT));
        memset(descriptor->cacheChains[side], 0, sizeof(TablebaseCacheBlock*) * CACHE_CHAIN_COUNT);
    }
    // Stays null for a raw file, which is what tells the two kinds of extent apart.
    descriptor->extentCompressed[side][extent] = compressed;
    return true;
}

bool registerTablebaseSide(const char* directory, int32_t id, int32_t side) {
    const int32_t extents = tablebaseExtentCount(id, side);
    for (int32_t extent = 0; extent < extents; extent++) {
        // Extents are taken in order and the first gap ends the pass. If one directory holds
        // extent 0 and a later one extent 1, the later pass skips over 0 and adds 1; in the
        // reverse order extent 1 is not picked up.
        if (!registerTablebaseFile(directory, id, side, extent)) {
            break;
        }
    }
    return isExtentRegistered(id, side, 0);
}

// Frees every run-time field of the previous registration.
static void releaseRegistration() {
    releaseTablebaseFiles();
    initIndexTables();
    initClassLookupTree();
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
        for (int32_t side = 0; side < 2; side++) {
            free(descriptor.cacheChains[side]);
            descriptor.cacheChains[side] = nullptr;
            for (int32_t extent = 0; extent < MAX_TABLEBASE_EXTENTS; extent++) {
                free(descriptor.extentPath[side][extent]);
                descriptor.extentPath[side][extent] = nullptr;
                free(descriptor.extentCompressed[side][extent]);
                descriptor.extentCompressed[side][extent] = nullptr;
            }
        }
    }
    free(decoderState);
    decoderState = nullptr;
    // No cached block may stay linked to a chain array just freed.
    initCacheEntries();
}

int32_t registerTablebasePath(const char* pathList) {
    // Runs before the null test, so a null list unregisters everything.
    releaseRegistration();
    if (pathList == nullptr) {
        return 0;
    }
    int32_t largestId = 0;
    const char* piece = pathList;
    for (;;) {
        const size_t length = strcspn(piece, ",;:");
        // A piece that is too long is passed over, and the pieces after it are still tried.
        if (length <= LONGEST_DIRECTORY) {
            char directory[NAME_BUFFER_SIZE];
            memcpy(directory, piece, length);
            directory[length] = '\0';
            for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
                if (registerTablebaseSide(directory, id, 0)) {
                    // No comparison is needed: ids rise within a pass, and a table registered from
                    // an earlier directory answers true again in later passes, so the last
                    // assignment holds the highest id of all.
                    largestId = id;
                }
                if (!(tablebaseDescriptors[id].flags & TABLEBASE_ONE_FILE) &&
                    registerTablebaseSide(directory, id, 1)) {
                    largestId = id;
                }
            }
        }
        if (piece[length] == '\0') {
            break;
        }
        // Steps over the separator. A list that ends in one, such as "a;", therefore has a final
        // empty piece.
        piece += length + 1;
    }
    if (compressedFileCount != 0 && decoderState == nullptr) {
        const int32_t result = allocateDecodeBlock(&decoderState, DECODE_BLOCK_SIZE);
        if (result != 0) {
            exitWithTablebaseFailure("*** Cannot allocate decode block: error code %d\n", result);
        }
    }
    // Relies on the ids being ordered by number of men, so that the highest id belongs to a table
    // with the most men.
    return largestId > 0 ? tableMenCount(largestId) : 0;
}

int32_t initializeTablebases(const char* pathList) {
    const int32_t men = registerTablebasePath(pathList);
    if (men <= 0) {
        printOrLog("### Error while looking for tablebases in %s ###\n", pathList ? pathList : "");
        storeRelaxed<uint8_t>(tablebasesAvailable, 0);
        return -1;
    }
    if (setTablebaseCacheSize(4) != 0) {
        releaseTablebaseFiles();
        return -1;
    }
    // Set last, when both the descriptors and the block cache are ready, because probes take this
    // flag as leave to use them.
    storeRelaxed<uint8_t>(tablebasesAvailable, 1);
    return 0;
}
