// Tablebase: the block cache.
#include "tablebase/cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tools.h"
#include "tablebase/compressed.h"
#include "tablebase/descriptors.h"
#include "tablebase/registration.h"

// A block is either on the free list or, once filled, on two lists at once: the use list, ordered
// by last access, and one hash chain of its table and side. readCachedTablebaseValue looks in the
// chain first and on a miss takes a free block or evicts the use list's tail. The count is 0 while
// no cache is set up.
uint32_t cacheBlockCount;
// Heap memory owned by setTablebaseCacheSize, which frees it on the next call. A buffer handed
// straight to initTablebaseCache is not recorded here and stays the caller's.
uint8_t* cacheMemory;
// Where the blocks are laid out: the cache memory, or a caller's buffer.
static uint8_t* cacheBase;
TablebaseCacheBlock* cacheMruHead;
TablebaseCacheBlock* cacheLruTail;
// Singly linked through next; prev is not maintained here.
TablebaseCacheBlock* cacheFreeList;

// Headers lie side by side at the start of the memory, so the number alone gives the address.
static TablebaseCacheBlock* cacheHeader(uint32_t number) {
    return reinterpret_cast<TablebaseCacheBlock*>(cacheBase + uint64_t(number) * CACHE_HEADER_BYTES);
}

static void emptyCache() {
    cacheBlockCount = 0;
    cacheMruHead = nullptr;
    cacheLruTail = nullptr;
    cacheFreeList = nullptr;
}

// Replaces the whole cache, so everything cached is lost even when the new size fails. Returns 0
// on success, -1 when the allocation fails and -2 when the memory cannot be set up, which includes
// a size of 0.
int32_t setTablebaseCacheSize(int32_t megabytes) {
    // Widened before the shift: 4096 megabytes are 4294967296 bytes, one more than 32 bits hold.
    const uint64_t size = uint64_t(uint32_t(megabytes)) << 20;
    free(cacheMemory);
    cacheMemory = nullptr;
    emptyCache();
    releaseTablebaseFiles();
    // No allocation for 0 bytes, which some libraries answer with NULL.
    if (size > 0) {
        cacheMemory = size <= SIZE_MAX ? static_cast<uint8_t*>(malloc(size_t(size))) : nullptr;
        if (cacheMemory == nullptr) {
            printOrLog("### Could not allocate tablebase cache (%" PRIu64 " bytes). ###\n", size);
            return -1;
        }
    }
    if (!initTablebaseCache(cacheMemory, size)) {
        printOrLog("### Could not set tablebase cache size (%" PRIu64 " bytes). ###\n", size);
        free(cacheMemory);
        cacheMemory = nullptr;
        return -2;
    }
    return 0;
}

bool initTablebaseCache(uint8_t* memory, uint64_t size) {
    releaseTablebaseFiles();
    cacheBase = memory;
    emptyCache();
    if (memory == nullptr || size < CACHE_HEADER_BYTES) {
        return false;
    }
    const uint64_t count = size / CACHE_BLOCK_STRIDE;
    cacheBlockCount = count > UINT32_MAX ? UINT32_MAX : uint32_t(count);
    initCacheEntries();
    return true;
}

// Puts every block on the free list and clears the chains and the use list. Does nothing when
// there are no blocks.
void initCacheEntries() {
    if (cacheBlockCount == 0) {
        return;
    }
    releaseTablebaseFiles();
    // The data areas follow the last header; block i owns the i-th area for as long as this layout
    // stands.
    uint8_t* dataAreas = cacheBase + uint64_t(cacheBlockCount) * CACHE_HEADER_BYTES;
    for (uint32_t i = 0; i < cacheBlockCount; i++) {
        TablebaseCacheBlock* header = cacheHeader(i);
        header->id = 0;
        header->side = 0;
        header->block = 0;
        header->validBytes = 0;
        header->data = dataAreas + uint64_t(i) * CACHE_DATA_BYTES;
        header->next = i + 1 < cacheBlockCount ? cacheHeader(i + 1) : nullptr;
        header->prev = nullptr;
        header->chainNext = nullptr;
        header->chainPrev = nullptr;
    }
    cacheFreeList = cacheHeader(0);
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        for (int32_t side = 0; side < 2; side++) {
            TablebaseCacheBlock** chains = tablebaseDescriptors[id].cacheChains[side];
            if (chains != nullptr) {
                // Old chain heads would otherwise still lead to blocks that are now free.
                memset(chains, 0, sizeof(TablebaseCacheBlock*) * CACHE_CHAIN_COUNT);
            }
        }
    }
    cacheMruHead = nullptr;
    cacheLruTail = nullptr;
}

// ---------------------------------------------------------------- lists

static void unlinkFromUseList(TablebaseCacheBlock* block) {
    // No predecessor means the block is the head, so the head pointer moves instead; the tail is
    // handled alike below.
    if (block->prev != nullptr) {
        block->prev->next = block->next;
    } else {
        cacheMruHead = block->next;
    }
    if (block->next != nullptr) {
        block->next->prev = block->prev;
    } else {
        cacheLruTail = block->prev;
    }
    block->next = nullptr;
    block->prev = nullptr;
}

static void insertAtUseHead(TablebaseCacheBlock* block) {
    block->prev = nullptr;
    block->next = cacheMruHead;
    if (cacheMruHead != nullptr) {
        cacheMruHead->prev = block;
    } else {
        // In an empty list the block becomes head and tail together.
        cacheLruTail = block;
    }
    cacheMruHead = block;
}

// The chain follows from the block's id, side and number, so these must be set before insertion
// and stay unchanged until the block is unlinked.
static TablebaseCacheBlock** chainHeadOf(const TablebaseCacheBlock* block) {
    return &tablebaseDescriptors[block->id].cacheChains[block->side][block->block & (CACHE_CHAIN_COUNT - 1)];
}

static void unlinkFromChain(TablebaseCacheBlock* block) {
    if (block->chainPrev != nullptr) {
        block->chainPrev->chainNext = block->chainNext;
    } else {
        *chainHeadOf(block) = block->chainNext;
    }
    if (block->chainNext != nullptr) {
        block->chainNext->chainPrev = block->chainPrev;
    }
    block->chainNext = nullptr;
    block->chainPrev = nullptr;
}

static void insertAtChainHead(TablebaseCacheBlock* block) {
    TablebaseCacheBlock** head = chainHeadOf(block);
    block->chainPrev = nullptr;
    block->chainNext = *head;
    if (*head != nullptr) {
        (*head)->chainPrev = block;
    }
    *head = block;
}

// ---------------------------------------------------------------- reading

// The extent's stream, opened on first use; when no stream can be opened
// (too many open files), every extent file is closed and the open tried once
// more.
static FILE* extentStream(TablebaseDescriptor* descriptor, int32_t side, int32_t extent) {
    FILE*& stream = descriptor->extentFile[side][extent];
    if (stream == nullptr) {
        const char* path = descriptor->extentPath[side][extent];
        if (path == nullptr) {
            return nullptr;
        }
        stream = openRegularFileForReading(path);
        if (stream == nullptr) {
            releaseTablebaseFiles();
            stream = openRegularFileForReading(path);
        }
    }
    return stream;
}

// Reads a block into the block's data area and sets its valid length; 0,
// or the code of the failure (a raw file that cannot be opened, sought or
// read is a read error).
static int32_t readTablebaseBlock(TablebaseCacheBlock* cached, int32_t extent, uint32_t blockInExtent) {
    TablebaseDescriptor* descriptor = &tablebaseDescriptors[cached->id];
    FILE* stream = extentStream(descriptor, cached->side, extent);
    if (stream == nullptr) {
        return DECODE_ERROR_READ;
    }
    clearerr(stream);
    const CompressedFileState* compressed = descriptor->extentCompressed[cached->side][extent];
    if (compressed == nullptr) {
        if (fseeko(stream, off_t(uint64_t(blockInExtent) * TABLEBASE_BLOCK_BYTES), SEEK_SET) != 0) {
            return DECODE_ERROR_READ;
        }
        const size_t count = fread(cached->data, 1, TABLEBASE_BLOCK_BYTES, stream);
        // A short read at the end of the file keeps what came; nothing or a
        // stream error is a failure.
        if (count == 0 || ferror(stream)) {
            return DECODE_ERROR_READ;
        }
        cached->validBytes = uint32_t(count);
        return 0;
    }
    int32_t result = initDecoder(decoderState, DECODE_BLOCK_SIZE, cached->data);
    if (result == 0) {
        result = readCompressedBlock(decoderState, compressed, stream, int32_t(blockInExtent));
    }
    if (result == 0) {
        result = decodeBlock(decoderState, compressed, decoderState->uncompressedLength);
    }
    if (result == 0) {
        cached->validBytes = uint32_t(decoderState->uncompressedLength);
    }
    return result;
}

// After a failed block read the extent counts as not registered until the
// next registration, and the log says so once: the extent's name goes with
// the first failure, so a later one (from a stream still open) finds none.
// This runs in a search thread under the tablebase lock: the log function
// takes no lock and writes the line with one call per stream.
static void dropExtent(TablebaseDescriptor* descriptor, int32_t side, int32_t extent,
                       uint32_t blockInExtent, int32_t result) {
    char*& path = descriptor->extentPath[side][extent];
    if (path == nullptr) {
        return;
    }
    char reason[32];
    formatCompressedFailure(reason, sizeof(reason), result);
    logReport("### Unable to read block %" PRIu32 " of %s - %s; the file is not used until the next "
              "registration ###\n",
              blockInExtent, path, reason);
    free(path);
    path = nullptr;
}

// Bytes are signed: 0xFE gives -2. An offset beyond what a short block holds gives
// TABLEBASE_NO_VALUE.
static int32_t valueAt(const TablebaseCacheBlock* cached, uint32_t offset) {
    return offset < cached->validBytes ? int32_t(int8_t(cached->data[offset])) : TABLEBASE_NO_VALUE;
}

int32_t readCachedTablebaseValue(int32_t id, int32_t side, uint32_t block, uint32_t offset) {
    TablebaseDescriptor* descriptor = &tablebaseDescriptors[id];
    TablebaseCacheBlock* cached = descriptor->cacheChains[side][block & (CACHE_CHAIN_COUNT - 1)];
    while (cached != nullptr && cached->block != block) {
        cached = cached->chainNext;
    }
    if (cached != nullptr) {
        if (cached != cacheMruHead) {
            unlinkFromUseList(cached);
            insertAtUseHead(cached);
        }
        if (cached->chainPrev != nullptr) {
            unlinkFromChain(cached);
            insertAtChainHead(cached);
        }
        return valueAt(cached, offset);
    }

    // A miss: a free block, or the least recently used one.
    cached = cacheFreeList;
    if (cached != nullptr) {
        cacheFreeList = cached->next;
        cached->next = nullptr;
    } else {
        cached = cacheLruTail;
        unlinkFromUseList(cached);
        unlinkFromChain(cached);
    }
    cached->id = id;
    cached->side = side;
    cached->block = block;
    cached->validBytes = 0;
    const bool split = (descriptor->flags & TABLEBASE_SPLIT) != 0;
    const int32_t extent = split ? int32_t(block >> 18) : 0;
    const uint32_t blockInExtent = split ? block & 0x3FFFF : block;
    const int32_t result =
        extent < MAX_TABLEBASE_EXTENTS ? readTablebaseBlock(cached, extent, blockInExtent) : DECODE_ERROR_USAGE;
    if (result != 0) {
        if (extent < MAX_TABLEBASE_EXTENTS) {
            dropExtent(descriptor, side, extent, blockInExtent, result);
        }
        cached->next = cacheFreeList;
        cacheFreeList = cached;
        return TABLEBASE_NO_VALUE;
    }
    insertAtUseHead(cached);
    insertAtChainHead(cached);
    return valueAt(cached, offset);
}
