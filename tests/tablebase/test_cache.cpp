// Tablebase block cache: its size, least-recent-use order, short blocks,
// failures that unregister an extent, and resizing. Pattern files serve:
// every byte is a function of its index. Whether a read went to the file
// shows in the extent's stream position, or in the byte after the file was
// rewritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/tablebase/emd_encoder.h"
#include "tests/tablebase/tablebase_fixtures.h"

namespace {

constexpr uint32_t BLOCK = 8192;

class BlockCache : public TablebaseFilesTest {
protected:
    // kqkr, White to move, as a pattern file (raw, or compressed).
    void registerKqkr(bool compressed) {
        id = tableIdOf("kqkr");
        entries = tablebaseDescriptors[id].entryCount[0];
        std::vector<uint8_t> bytes = patternBytes(0, entries);
        unlink(path("kqkr.nbw").c_str());
        unlink(path("kqkr.nbw.emd").c_str());
        if (compressed) {
            EmdEncodedFile encoded = encodeCompressedTable(bytes);
            ASSERT_TRUE(encoded.ok);
            ASSERT_TRUE(writeBytes(path("kqkr.nbw.emd"), encoded.bytes));
            file = path("kqkr.nbw.emd");
        } else {
            ASSERT_TRUE(writeBytes(path("kqkr.nbw"), bytes));
            file = path("kqkr.nbw");
        }
        ASSERT_EQ(initializeTablebases(directory.c_str()), 0);
    }

    // The raw file with every byte changed.
    void rewriteFile() {
        std::vector<uint8_t> bytes = patternBytes(0, entries);
        for (uint8_t& b : bytes) b = uint8_t(b ^ 0x55);
        ASSERT_TRUE(writeBytes(file, bytes));
    }

    // Reads a byte of the block and tells whether that went to the file:
    // the extent's stream moved (the previous read was of another block).
    bool readFromFile(uint32_t block, uint32_t offset) {
        FILE* before = tablebaseDescriptors[id].extentFile[0][0];
        const int64_t position = before != nullptr ? ftello(before) : -1;
        EXPECT_EQ(read(block, offset), original(block, offset)) << "block " << block;
        FILE* after = tablebaseDescriptors[id].extentFile[0][0];
        return after != before || ftello(after) != position;
    }

    // The cached value at the first entry of the block, or NO_VALUE.
    int32_t read(uint32_t block, uint32_t offset = 0) {
        return readCachedTablebaseValue(id, 0, block, offset);
    }

    static int32_t original(uint32_t block, uint32_t offset = 0) {
        return patternByte(uint64_t(block) * BLOCK + offset);
    }
    static int32_t rewritten(uint32_t block, uint32_t offset = 0) {
        return int8_t(uint8_t(patternByte(uint64_t(block) * BLOCK + offset)) ^ 0x55);
    }

    int32_t id = 0;
    uint64_t entries = 0;
    std::string file;
};

TEST_F(BlockCache, BlocksPerSize) {
    for (auto [megabytes, blocks] : {std::pair{1, 126u}, {4, 506u}, {64, 8101u}}) {
        EXPECT_EQ(setTablebaseCacheSize(megabytes), 0);
        EXPECT_EQ(cacheBlockCount, blocks);
    }
    std::vector<uint8_t> buffer(3 * CACHE_BLOCK_STRIDE + CACHE_BLOCK_STRIDE - 1);
    EXPECT_TRUE(initTablebaseCache(buffer.data(), buffer.size()));
    EXPECT_EQ(cacheBlockCount, 3u);
    EXPECT_TRUE(initTablebaseCache(buffer.data(), CACHE_HEADER_BYTES));
    EXPECT_EQ(cacheBlockCount, 0u);
    EXPECT_FALSE(initTablebaseCache(buffer.data(), CACHE_HEADER_BYTES - 1));
    EXPECT_EQ(cacheBlockCount, 0u);
    EXPECT_EQ(setTablebaseCacheSize(4), 0);
}

TEST_F(BlockCache, LeastRecentlyUsedBlockGoes) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "raw");
        registerKqkr(compressed);
        const uint32_t n = 5;
        std::vector<uint8_t> buffer(n * CACHE_BLOCK_STRIDE);
        ASSERT_TRUE(initTablebaseCache(buffer.data(), buffer.size()));
        ASSERT_EQ(cacheBlockCount, n);
        for (uint32_t block = 0; block < n; block++) EXPECT_TRUE(readFromFile(block, 7));
        // Of n + 1 blocks read, the first one is gone.
        EXPECT_TRUE(readFromFile(5, 9));
        EXPECT_EQ(cacheLruTail->block, 1u);
        EXPECT_TRUE(readFromFile(0, 100)); // evicts block 1
        EXPECT_FALSE(readFromFile(2, 3));  // a hit moves block 2 to the front
        EXPECT_TRUE(readFromFile(1, 3));   // evicts block 3, not 2
        EXPECT_FALSE(readFromFile(4, 1));
        EXPECT_TRUE(readFromFile(3, 2)); // evicts block 5
        // Blocks 1 and 33 share a chain.
        EXPECT_TRUE(readFromFile(33, 5)); // evicts block 0
        EXPECT_FALSE(readFromFile(1, 6));
        EXPECT_FALSE(readFromFile(33, 6));
        EXPECT_TRUE(readFromFile(0, 0)); // evicts block 2
        EXPECT_EQ(cacheMruHead->block, 0u);
        EXPECT_EQ(cacheLruTail->block, 4u);
        int32_t onList = 0;
        for (TablebaseCacheBlock* b = cacheMruHead; b != nullptr; b = b->next) onList++;
        EXPECT_EQ(onList, int32_t(n));
        // A cache of its own again before the buffer goes.
        EXPECT_EQ(setTablebaseCacheSize(4), 0);
        registerTablebasePath(nullptr);
    }
}

TEST_F(BlockCache, ShortAndMissingBlocks) {
    registerKqkr(false);
    const uint32_t last = uint32_t((entries - 1) / BLOCK);
    const uint32_t lastSize = uint32_t(entries - uint64_t(last) * BLOCK);
    // Cut after registration: the last block serves the bytes it has and
    // no value beyond them, without unregistering the file.
    ASSERT_EQ(truncate(file.c_str(), off_t(entries - 100)), 0);
    EXPECT_EQ(read(last, lastSize - 101), original(last, lastSize - 101));
    EXPECT_EQ(read(last, lastSize - 100), TABLEBASE_NO_VALUE);
    EXPECT_EQ(read(last, lastSize - 1), TABLEBASE_NO_VALUE);
    EXPECT_TRUE(isExtentRegistered(id, 0, 0));
    // A block wholly past the end of the file fails and unregisters it;
    // blocks already cached still answer.
    ASSERT_EQ(truncate(file.c_str(), off_t(BLOCK) * 3), 0);
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(read(5), TABLEBASE_NO_VALUE);
    EXPECT_FALSE(isExtentRegistered(id, 0, 0));
    EXPECT_FALSE(isTablebasePresent(id, 0));
    EXPECT_EQ(read(last, 3), original(last, 3));
    // One line for the dropped file, also when another block fails.
    EXPECT_EQ(read(6), TABLEBASE_NO_VALUE);
    EXPECT_EQ(logText(), droppedBlockLine(file, 5, "read error"));
}

// Reads block 0 in a child process that an alarm ends should the read
// block. The child ends with status 0 when the read failed, the side is
// no longer present and the log holds the expected text; else it shows
// what it found on standard error.
void readWithAlarm(int32_t id, const std::string& expectedLog) {
    alarm(20);
    const int32_t value = readCachedTablebaseValue(id, 0, 0, 0);
    std::vector<uint8_t> bytes = readBytes("corvane.log");
    const std::string log(bytes.begin(), bytes.end());
    const bool present = isTablebasePresent(id, 0);
    fprintf(stderr, "value %d present %d log %s", value, int32_t(present), log.c_str());
    exit(value == TABLEBASE_NO_VALUE && !present && log == expectedLog ? 0 : 1);
}

TEST_F(BlockCache, UnopenableFileFails) {
    // The file gone, or something else in its place, when its first block
    // is read.
    const std::vector<std::pair<const char*, int (*)(const char*)>> cases = {
        {"deleted", [](const char*) { return 0; }},
        {"a FIFO in its place", [](const char* p) { return mkfifo(p, 0644); }},
        {"a directory in its place", [](const char* p) { return mkdir(p, 0755); }},
    };
    for (const auto& [name, replace] : cases) {
        SCOPED_TRACE(name);
        unlink(path("corvane.log").c_str());
        registerKqkr(false);
        ASSERT_EQ(unlink(file.c_str()), 0);
        ASSERT_EQ(replace(file.c_str()), 0);
        EXPECT_EXIT(readWithAlarm(id, droppedBlockLine(file, 0, "read error")), testing::ExitedWithCode(0), "");
        rmdir(file.c_str());
        unlink(file.c_str());
    }
}

TEST_F(BlockCache, ResizingDropsBlocksAndClosesFiles) {
    registerKqkr(false);
    EXPECT_EQ(read(3), original(3));
    EXPECT_NE(tablebaseDescriptors[id].extentFile[0][0], nullptr);
    rewriteFile();
    EXPECT_EQ(read(3), original(3)); // still cached
    EXPECT_EQ(setTablebaseCacheSize(1), 0);
    EXPECT_EQ(tablebaseDescriptors[id].extentFile[0][0], nullptr);
    EXPECT_EQ(read(3), rewritten(3));
}

TEST_F(BlockCache, FailedSizesLeaveNoCache) {
    registerKqkr(false);
    EXPECT_EQ(readTablebaseEntry(id, 0, 5), oneByteTablebaseValue(patternByte(5)));
    // 2^32 - 1 megabytes: more than either build can allocate.
    EXPECT_EQ(setTablebaseCacheSize(-1), -1);
    EXPECT_EQ(cacheBlockCount, 0u);
    EXPECT_EQ(readTablebaseEntry(id, 0, 5), TABLEBASE_NO_VALUE);
    EXPECT_NE(logText().find("### Could not allocate tablebase cache (4503599626321920 bytes). ###\n"),
              std::string::npos);
    EXPECT_EQ(setTablebaseCacheSize(0), -2);
    EXPECT_EQ(cacheBlockCount, 0u);
    EXPECT_NE(logText().find("### Could not set tablebase cache size (0 bytes). ###\n"), std::string::npos);
    EXPECT_EQ(readTablebaseEntry(id, 0, 5), TABLEBASE_NO_VALUE);
    // A later size that works brings the values back.
    EXPECT_EQ(setTablebaseCacheSize(2), 0);
    EXPECT_EQ(readTablebaseEntry(id, 0, 5), oneByteTablebaseValue(patternByte(5)));
}

} // namespace
