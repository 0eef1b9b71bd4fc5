// Test tool: the encoder of compressed table files.
#include "tests/tablebase/emd_encoder.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "tablebase/compressed.h"

// ---------------------------------------------------------------- bits

void EmdBitWriter::put(uint32_t value, int32_t count) {
    // Bits go out highest first, so put(5, 3) appends 1, 0, 1. A count of 0 appends nothing, which
    // lets callers pass the extra bits of a token without testing for their presence. Bits of
    // value above count are dropped.
    for (int32_t bit = count - 1; bit >= 0; bit--) {
        pending = (pending << 1) | ((value >> bit) & 1);
        pendingCount++;
        bitCount++;
        // A byte is stored only once it is full; up to seven bits stay in pending until later
        // calls or finish() complete them.
        if (pendingCount == 8) {
            bytes.push_back(uint8_t(pending));
            pending = 0;
            pendingCount = 0;
        }
    }
}

std::vector<uint8_t> EmdBitWriter::finish() {
    // Padding with zero bits through put() pushes the last partial byte and leaves pendingCount at
    // 0, so a second call adds nothing. The padding is counted in bitCount too.
    if (pendingCount > 0) {
        put(0, 8 - pendingCount);
    }
    return bytes;
}

// ---------------------------------------------------------------- codes

std::vector<uint8_t> emdCodeLengths(const std::vector<int64_t>& frequencies, int32_t limit) {
    const size_t n = frequencies.size();
    std::vector<uint8_t> lengths(n, 0);
    std::vector<int64_t> weights(frequencies);
    std::vector<size_t> used;
    // Symbols of zero weight stay out of the tree and keep length 0, which means "no code"
    // everywhere below.
    for (size_t s = 0; s < n; s++) {
        if (weights[s] > 0) {
            used.push_back(s);
        }
    }
    if (used.empty()) {
        return lengths;
    }
    // A lone symbol would be the root at depth 0, the same as having no code, so it is given
    // length 1 by hand.
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return lengths;
    }
    // Each round builds a whole tree from the current weights and ends when its deepest leaf is
    // within the limit. The limit must be at least the base-2 logarithm of the number of used
    // symbols, rounded up: equal weights give a tree that deep, and further flattening cannot
    // lower it.
    for (;;) {
        // Huffman's merging of the two lightest trees; nodes n.. are inner.
        std::vector<int64_t> parent(2 * n, -1);
        typedef std::pair<int64_t, size_t> Item;
        // std::greater puts the lightest node on top. Equal weights are ordered by node number, so
        // the same frequencies give the same lengths on each run.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (size_t s : used) {
            heap.push({weights[s], s});
        }
        size_t next = n;
        while (heap.size() > 1) {
            Item a = heap.top();
            heap.pop();
            Item b = heap.top();
            heap.pop();
            parent[a.second] = int64_t(next);
            parent[b.second] = int64_t(next);
            heap.push({a.first + b.first, next});
            next++;
        }
        int32_t longest = 0;
        for (size_t s : used) {
            int32_t depth = 0;
            // The depth is the number of steps up to the root, the one node on the path whose
            // parent is still -1.
            for (int64_t node = int64_t(s); parent[size_t(node)] >= 0; node = parent[size_t(node)]) {
                depth++;
            }
            // Only the stored byte is capped at 255; longest keeps the true depth, so the
            // comparison with the limit is not misled.
            lengths[s] = uint8_t(std::min(depth, 255));
            longest = std::max(longest, depth);
        }
        if (longest <= limit) {
            return lengths;
        }
        for (size_t s : used) {
            // Halving narrows the gaps between weights, and the low bit keeps them above zero: 9,
            // 4, 1 become 5, 3, 1, and repeated rounds bring them all to 1.
            weights[s] = (weights[s] >> 1) | 1; // flatter weights, shorter codes
        }
    }
}

// Canonical codes: ordered by length, then symbol; the first is all zeros,
// each next one the previous plus one, shifted left by the length step. A
// code with a single symbol is written with no bits at all.
struct EmdCode {
    // Both vectors are indexed by symbol; length 0 marks a symbol that cannot be written, and its
    // entry in codes is meaningless.
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
    bool single = false;
};

static EmdCode makeCode(const std::vector<uint8_t>& lengths) {
    EmdCode code;
    code.lengths = lengths;
    code.codes.assign(lengths.size(), 0);
    std::vector<size_t> order;
    for (size_t s = 0; s < lengths.size(); s++) {
        if (lengths[s] > 0) {
            order.push_back(s);
        }
    }
    code.single = order.size() == 1;
    // The order vector starts in symbol order and the sort is stable, so symbols of equal length
    // stay in symbol order, as the canonical numbering requires.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lengths[a] < lengths[b]; });
    uint32_t value = 0;
    int32_t previousLength = 0;
    for (size_t i = 0; i < order.size(); i++) {
        const int32_t length = lengths[order[i]];
        if (i > 0) {
            // Lengths 2, 1, 3, 3 for symbols 0 to 3 give symbol 1 the code 0, symbol 0 the code
            // 10, and symbols 2 and 3 the codes 110 and 111.
            value = (value + 1) << (length - previousLength);
        }
        code.codes[order[i]] = value;
        previousLength = length;
    }
    return code;
}

static bool putSymbol(EmdBitWriter* writer, const EmdCode& code, size_t symbol) {
    // Nothing is written for a symbol without a code. The caller learns it from the result, which
    // matters when the lengths were supplied from outside and not derived from the symbols in use.
    if (symbol >= code.lengths.size() || code.lengths[symbol] == 0) {
        return false;
    }
    if (!code.single) {
        writer->put(code.codes[symbol], code.lengths[symbol]);
    }
    return true;
}

// ---------------------------------------------------------------- code-length stream

// The flat form of up to 128 lengths: a 0 bit, a 5-bit width, then the
// lengths, each 0 followed by a 4-bit count of further zeros.
static void writeFlatLengths(EmdBitWriter* writer, const std::vector<uint8_t>& lengths) {
    // The vector must not be empty, since the largest element is dereferenced.
    uint8_t largest = *std::max_element(lengths.begin(), lengths.end());
    // When no symbol has a code, a single 1 bit stands for the whole list; the 0 bit further down
    // announces the long form.
    if (largest == 0) {
        writer->put(1, 1);
        return;
    }
    int32_t width = 1;
    // Finds the fewest bits that hold the largest length: for 5 the width is 3, as 4 <= 5 < 8.
    while ((1u << width) <= largest) {
        width++;
    }
    writer->put(0, 1);
    writer->put(uint32_t(width), 5);
    for (size_t i = 0; i < lengths.size();) {
        writer->put(lengths[i], width);
        i++;
        // The 4-bit count follows every written 0, even when no more zeros come. Twenty zeros take
        // two rounds: a 0 with count 15, then a 0 with count 3.
        if (lengths[i - 1] == 0) {
            uint32_t zeros = 0;
            while (zeros < 15 && i + zeros < lengths.size() && lengths[i + zeros] == 0) {
                zeros++;
            }
            writer->put(zeros, 4);
            i += zeros;
        }
    }
}

// A repeat count m (2 and more) as a run symbol and its extra bits.
static void runSymbolOf(uint64_t run, uint32_t* symbol, int32_t* extraBits, uint32_t* extra) {
    *extraBits = 0;
    *extra = 0;
    // Runs of 2 to 33 map directly to symbols 0 to 31 without extra bits. A run below 2 would wrap
    // around; callers pass only real repeats.
    if (run <= 33) {
        *symbol = uint32_t(run - 2);
    } else if (run == 34) {
        *symbol = 32;
    } else {
        // k becomes the largest exponent with 2^k + 33 <= run. For a run of 40, k is 2 (4 + 33 =
        // 37, while 8 + 33 = 41 is too much), giving symbol 34 and the 2-bit extra 3.
        int32_t k = 1;
        while ((uint64_t(1) << (k + 1)) + 33 <= run) {
            k++;
        }
        *symbol = uint32_t(32 + k);
        *extraBits = k;
        *extra = uint32_t(run - (uint64_t(1) << k) - 33);
    }
}

// Packs the lengths in two passes: they are first gathered into runs, whose symbols are counted to
// build two small codes, then the runs are written with those codes. Lengths must be at most 31,
// because a repeat is numbered 32 + length in an alphabet of 64.
std::vector<uint8_t> writeBlockCodeLengths(const std::vector<uint8_t>& lengths) {
    EmdBitWriter writer;
    if (std::all_of(lengths.begin(), lengths.end(), [](uint8_t l) { return l == 0; })) {
        writer.put(1, 1);
        return writer.finish();
    }
    struct Item {
        uint32_t symbol; // length 0..31, or 32 + length for a repeat
        uint64_t run;
    };
    std::vector<Item> items;
    // Splits the list into maximal runs. Lengths that are 1 at places 7 and 257 of 1024, and 0
    // elsewhere, become five items: 7 zeros, a 1, 249 zeros, a 1, 766 zeros.
    for (size_t i = 0; i < lengths.size();) {
        size_t j = i;
        while (j < lengths.size() && lengths[j] == lengths[i]) {
            j++;
        }
        if (j - i >= 2) {
            items.push_back({uint32_t(32 + lengths[i]), uint64_t(j - i)});
        } else {
            items.push_back({lengths[i], 1});
        }
        i = j;
    }
    std::vector<int64_t> lengthFrequency(64, 0), runFrequency(64, 0);
    for (const Item& item : items) {
        lengthFrequency[item.symbol]++;
        if (item.symbol >= 32) {
            uint32_t symbol, extra;
            int32_t bits;
            runSymbolOf(item.run, &symbol, &bits, &extra);
            runFrequency[symbol]++;
        }
    }
    EmdCode lengthCode = makeCode(emdCodeLengths(lengthFrequency, 31));
    EmdCode runCode = makeCode(emdCodeLengths(runFrequency, 31));
    // The two length lists are joined, 64 entries for the length code and then 64 for the run
    // code, and precede the items, since the items can only be read once both codes are known.
    std::vector<uint8_t> auxiliary(lengthCode.lengths);
    auxiliary.insert(auxiliary.end(), runCode.lengths.begin(), runCode.lengths.end());
    writer.put(0, 1);
    writeFlatLengths(&writer, auxiliary);
    for (const Item& item : items) {
        // The results of putSymbol are ignored here because both codes were built from the counts
        // of these very items, so each symbol has a code.
        putSymbol(&writer, lengthCode, item.symbol);
        if (item.symbol >= 32) {
            uint32_t symbol, extra;
            int32_t bits;
            runSymbolOf(item.run, &symbol, &bits, &extra);
            putSymbol(&writer, runCode, symbol);
            writer.put(extra, bits);
        }
    }
    return writer.finish();
}

// ---------------------------------------------------------------- header

uint32_t emdChecksum(const uint8_t* bytes, size_t length) {
    uint32_t r = 0;
    for (size_t i = 0; i < length; i++) {
        // The cast keeps the complement to eight bits; without it integer promotion would flip the
        // upper bits of r as well. Complementing every byte, starting from 0 and leaving the
        // result uninverted makes this differ from the usual CRC-32, so a library routine cannot
        // simply replace it.
        r ^= uint8_t(~bytes[i]);
        for (int32_t step = 0; step < 8; step++) {
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        }
    }
    return r;
}

static void putBigEndian32(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

uint32_t compressedHeaderSize(const std::vector<uint8_t>& file) {
    // The size is stored big-endian at offset 64, so the file must hold at least 68 bytes.
    return (uint32_t(file[64]) << 24) | (uint32_t(file[65]) << 16) | (uint32_t(file[66]) << 8) | file[67];
}

// Call this after changing header bytes, so that the checksum matches again. The place of the
// checksum comes from the size field itself, which must therefore lie within the file and leave
// room for the last four bytes.
void resealCompressedHeader(std::vector<uint8_t>& file) {
    const uint32_t headerSize = compressedHeaderSize(file);
    putBigEndian32(&file[headerSize - 4], emdChecksum(file.data(), headerSize - 4));
}

std::vector<uint8_t> writeCompressedHeader(const EmdHeaderFields& fields) {
    EmdBitWriter field;
    // Each number takes exactly blockBits bits, with no alignment between them; only the whole
    // group is padded to a byte.
    for (uint32_t number : fields.numbers) {
        field.put(number, fields.blockBits);
    }
    std::vector<uint8_t> fieldBytes = field.finish();
    // Eight bytes per block are reserved and left zero; a negative block count, which is still
    // written to its field unchanged, reserves none.
    const size_t unused = 8 * size_t(std::max(fields.blockCount, 0));
    // With 3 blocks, 13-bit fields and 28 numbers, the numbers fill 364 bits or 46 bytes. They
    // start at 80 + 24 = 104, and the code lengths follow at 150.
    const size_t headerSize =
        80 + unused + fieldBytes.size() + fields.codeLengthStream.size() + 4;
    std::vector<uint8_t> header(headerSize, 0);
    memcpy(header.data(), COMPRESSED_FILE_BANNER, COMPRESSED_BANNER_SIZE);
    putBigEndian32(&header[64], uint32_t(headerSize));
    header[70] = uint8_t(fields.blockBits);
    header[71] = fields.distanceCount;
    putBigEndian32(&header[72], uint32_t(fields.blockCount));
    putBigEndian32(&header[76], fields.fixedWord);
    std::copy(fieldBytes.begin(), fieldBytes.end(), header.begin() + 80 + unused);
    std::copy(fields.codeLengthStream.begin(), fields.codeLengthStream.end(),
              header.begin() + 80 + unused + fieldBytes.size());
    // Must come last: the checksum covers every header byte before it, including the size.
    putBigEndian32(&header[headerSize - 4], emdChecksum(header.data(), headerSize - 4));
    return header;
}


// Builds a file in which chosen blocks are supplied already coded, keyed by block number, and the
// others are copied raw from data. The supplied bytes are not checked against data.
std::vector<uint8_t> encodeWithCodedBlocks(const std::vector<uint8_t>& data,
                                           const std::map<int32_t, std::vector<uint8_t>>& coded) {
    const size_t blockBytes = 8192;
    const int32_t count = int32_t((data.size() + blockBytes - 1) / blockBytes);
    EmdHeaderFields fields;
    fields.blockCount = count;
    for (int32_t block = 0; block < count; block++) {
        const auto found = coded.find(block);
        const size_t size = found != coded.end() ? found->second.size()
                                                 : std::min(blockBytes, data.size() - size_t(block) * blockBytes);
        // A raw block of the full 8192 bytes is recorded as 0.
        fields.numbers.push_back(uint32_t(size % blockBytes));
    }
    fields.numbers.push_back(uint32_t((data.size() - size_t(count - 1) * blockBytes) % blockBytes));
    // The 24 distances are 5 followed by 23 ones, so distance number 0 means five bytes back.
    fields.numbers.push_back(5);
    fields.numbers.insert(fields.numbers.end(), 23, 1);
    std::vector<uint8_t> lengths(1024, 0);
    // Only two symbols have codes, one bit each: 0 is the literal byte 7, and 1 is symbol 257, a
    // two-byte match at distance number 0. Blocks can thus be written by hand, bit by bit.
    lengths[7] = 1;
    lengths[256 + 1] = 1;
    fields.codeLengthStream = writeBlockCodeLengths(lengths);
    std::vector<uint8_t> file = writeCompressedHeader(fields);
    for (int32_t block = 0; block < count; block++) {
        const auto found = coded.find(block);
        if (found != coded.end()) {
            file.insert(file.end(), found->second.begin(), found->second.end());
        } else {
            const size_t start = size_t(block) * blockBytes;
            file.insert(file.end(), data.begin() + std::ptrdiff_t(start),
                        data.begin() + std::ptrdiff_t(std::min(data.size(), start + blockBytes)));
        }
    }
    return file;
}

// ---------------------------------------------------------------- blocks

struct EmdToken {
    // A match is 256 + 32 * distance number + length code, so its low five bits are the length
    // code and 24 distances fill the alphabet up to 1023.
    uint32_t symbol;     // 0..255 a literal, 256.. a match
    int32_t extraBits;
    uint32_t extra;
};

static const uint32_t DEFAULT_DISTANCES[24] = {1,  2,  3,  4,  5,   6,   7,   8,
                                               9,  10, 12, 14, 16,  24,  32,  48,
                                               64, 96, 128, 256, 512, 1024, 2048, 4096};

// A match of `length` bytes with distance number j.
static EmdToken matchToken(int32_t j, uint32_t length) {
    // Lengths 1 to 15 use length codes 0 to 14 directly. Length 0 has no code and would wrap
    // around.
    if (length <= 15) {
        return {256 + 32 * uint32_t(j) + (length - 1), 0, 0};
    }
    int32_t k = 1;
    // Longer matches are split into a power of two and a remainder: for length 20, 20 - 14 = 6
    // gives k = 2, length code 16 and the 2-bit extra 2, as 14 + 4 + 2 = 20.
    while ((uint32_t(1) << (k + 1)) <= length - 14) {
        k++;
    }
    return {256 + 32 * uint32_t(j) + uint32_t(14 + k), k, length - 14 - (uint32_t(1) << k)};
}

static std::vector<EmdToken> tokeniseBlock(const uint8_t* block, uint32_t size,
                                           const std::vector<uint32_t>& distances,
                                           const EmdEncoderOptions& options, int32_t blockNumber) {
    std::vector<EmdToken> tokens;
    uint32_t i = 0;
    bool lastIsMatch = false;
    const bool literalsOnly = uint32_t(std::max(options.minimumMatch, 1)) > size;
    // Greedy parsing: the longest match at the current place is taken at once, without checking
    // whether a literal first would lead to a better one.
    while (i < size) {
        uint32_t bestLength = 0;
        int32_t bestDistance = 0;
        for (int32_t j = 0; j < 24 && !literalsOnly && bestLength < size - i; j++) {
            const uint32_t d = distances[size_t(j)];
            // A distance may not reach back before the block's start, so each block can be decoded
            // without the others. Zero distances are skipped, as they would compare a byte with
            // itself.
            if (d == 0 || d > i) {
                continue;
            }
            uint32_t length = 0;
            // The source may overlap the bytes being matched: five equal bytes become one literal
            // and a match of length 4 at distance 1.
            while (i + length < size && block[i + length] == block[i + length - d]) {
                length++;
            }
            // On equal lengths the lower distance number wins.
            if (length > bestLength) {
                bestLength = length;
                bestDistance = j;
            }
        }
        if (bestLength >= uint32_t(std::max(options.minimumMatch, 1))) {
            tokens.push_back(matchToken(bestDistance, bestLength));
            i += bestLength;
            lastIsMatch = true;
        } else {
            tokens.push_back({block[i], 0, 0});
            i++;
            lastIsMatch = false;
        }
    }
    if (options.overlongFinalMatches && lastIsMatch) {
        // Codes 27 to 31 give 8206 bytes or more: the decoder cuts the copy
        // at the block's end, whatever the extra bits say.
        EmdToken& last = tokens.back();
        const uint32_t lengthCode = 27 + uint32_t(blockNumber % 5);
        // Clearing the low five bits keeps the distance number and replaces only the length code.
        // This happens before the symbols are counted, so the new symbol gets a code.
        last.symbol = (last.symbol & ~31u) + lengthCode;
        last.extraBits = int32_t(lengthCode) - 14;
        last.extra = 0;
    }
    return tokens;
}

EmdEncodedFile encodeCompressedTable(const std::vector<uint8_t>& data,
                                     const EmdEncoderOptions& options) {
    EmdEncodedFile result;
    const uint32_t blockSize = uint32_t(1) << options.blockBits;
    std::vector<uint32_t> distances = options.distances;
    if (distances.empty()) {
        for (uint32_t d : DEFAULT_DISTANCES) {
            // Capping keeps every default distance within a blockBits-wide field; with 1024-byte
            // blocks, 1024 and above become 1023.
            distances.push_back(std::min(d, blockSize - 1));
        }
    }
    if (data.empty() || distances.size() != 24 ||
        *std::max_element(distances.begin(), distances.end()) >= blockSize) {
        result.error = "no data, or not 24 distances below the block size";
        return result;
    }
    const size_t blockCount = (data.size() + blockSize - 1) / blockSize;
    std::vector<std::vector<EmdToken>> tokens(blockCount);
    std::vector<int64_t> frequencies(1024, 0);
    // All blocks are tokenised before any is written, because one code serves the whole file and
    // needs the counts of every block, even those stored raw in the end.
    for (size_t b = 0; b < blockCount; b++) {
        const uint32_t size = uint32_t(std::min<size_t>(blockSize, data.size() - b * blockSize));
        tokens[b] = tokeniseBlock(&data[b * blockSize], size, distances, options, int32_t(b));
        for (const EmdToken& token : tokens[b]) {
            frequencies[token.symbol]++;
        }
    }
    // The limit of 31 matches the largest length that writeBlockCodeLengths can express.
    const std::vector<uint8_t> lengths = options.blockCodeLengths.empty()
                                             ? emdCodeLengths(frequencies, 31)
                                             : options.blockCodeLengths;
    const EmdCode code = makeCode(lengths);

    std::vector<std::vector<uint8_t>> blocks(blockCount);
    for (size_t b = 0; b < blockCount; b++) {
        const uint32_t size = uint32_t(std::min<size_t>(blockSize, data.size() - b * blockSize));
        EmdBitWriter writer;
        for (const EmdToken& token : tokens[b]) {
            if (!putSymbol(&writer, code, token.symbol)) {
                result.error = "a symbol without a code";
                return result;
            }
            writer.put(token.extra, token.extraBits);
        }
        std::vector<uint8_t> coded = writer.finish();
        // This happens when only one symbol has a code and no extra bits are due, as that symbol
        // takes no bits.
        if (coded.empty()) {
            coded.push_back(0); // a block is never empty
        }
        const bool forced = options.storeAll ||
                            std::find(options.storedBlocks.begin(), options.storedBlocks.end(),
                                      int32_t(b)) != options.storedBlocks.end();
        // Raw storage is used unless coding saves at least one byte, so a block's recorded length
        // equals its uncompressed size exactly when it is stored raw.
        if (forced || coded.size() >= size) {
            blocks[b].assign(&data[b * blockSize], &data[b * blockSize] + size);
            result.stored.push_back(true);
        } else {
            blocks[b] = coded;
            result.stored.push_back(false);
            // The statistics cover only blocks that stay coded; tokens of stored blocks are left
            // out.
            for (const EmdToken& token : tokens[b]) {
                if (token.symbol < 256) {
                    result.literals++;
                } else {
                    result.lengthCodeUse[(token.symbol - 256) & 31]++;
                }
            }
        }
        result.blockLengths.push_back(uint32_t(blocks[b].size()));
    }

    // The offsets of the second half of each group of 16 blocks are
    // counted back from the next group: they must stay below 65536.
    if (!options.allowWideHalfGroups) {
        for (size_t group = 0; group * 16 < blockCount; group++) {
            uint64_t span = 0;
            // The last group may be short, and with 8 blocks or fewer in it the span stays 0.
            // Eight raw blocks of 8192 bytes give exactly 65536 and are refused.
            for (size_t b = group * 16 + 8; b < std::min(blockCount, group * 16 + 16); b++) {
                span += result.blockLengths[b];
            }
            if (span >= 65536) {
                result.error = "the second half of a block group spans 65536 bytes or more";
                return result;
            }
        }
    }

    EmdHeaderFields fields;
    fields.blockBits = options.blockBits;
    fields.blockCount = int32_t(blockCount);
    for (uint32_t length : result.blockLengths) {
        // A full block's length does not fit in blockBits bits (8192 needs 14, not 13), so it is
        // written as 0, which is unambiguous because no block is empty.
        fields.numbers.push_back(length == blockSize ? 0 : length);
    }
    const uint32_t lastSize = uint32_t(data.size() - (blockCount - 1) * blockSize);
    fields.numbers.push_back(lastSize == blockSize ? 0 : lastSize);
    fields.numbers.insert(fields.numbers.end(), distances.begin(), distances.end());
    fields.codeLengthStream = writeBlockCodeLengths(lengths);
    result.bytes = writeCompressedHeader(fields);
    // Taken before the blocks are appended, while the bytes are still the header alone.
    result.headerSize = int32_t(result.bytes.size());
    for (const std::vector<uint8_t>& block : blocks) {
        result.bytes.insert(result.bytes.end(), block.begin(), block.end());
    }
    // Reached only when every check has passed; the early returns leave an error text, and may
    // leave block statistics partly filled.
    result.ok = true;
    return result;
}
