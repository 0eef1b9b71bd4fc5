// Test tool: writes raw tablebase files of small endgames.
//
//   tbgen DIR TABLE...      for example: tbgen fixtures kqk krk kpk
//
// Each table (kqk, krk, kpk, knk, kbk, kbnk, kqkr, or any other of two
// kings and at most two men without pawns on both sides) is solved with
// the retrograde solver and written as DIR/<name>.nbw and DIR/<name>.nbb,
// one byte per entry in the engine's index order: the engine's index
// function of each legal position gives the place of its value. Entries
// that no legal position reaches hold 127 (no value). Two positions that
// reach one entry with different values, or an index past the entry count,
// are index faults: tbgen reports them and ends with status 3.
//
// Printed per table: the longest mate (won or lost) of each side to move,
// in moves.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tablebase/descriptors.h"
#include "tablebase/indextables.h"
#include "tests/tablebase/tbgen/retrograde.h"

namespace {

constexpr uint8_t NO_VALUE_BYTE = 127;

// The one-byte entry of a solver value: a win in n moves 127 - n (n = 127:
// -128), a loss in n moves n - 126 (n = 126: -127), a draw 0.
int32_t entryByteOf(int16_t value) {
    if (value == 0) return 0;
    const int32_t plies = RETRO_MATE - (value > 0 ? value : -value);
    if (value > 0) {
        const int32_t moves = (plies + 1) / 2;
        return moves == 127 ? -128 : 127 - moves;
    }
    const int32_t moves = plies / 2;
    return moves == 126 ? -127 : moves - 126;
}

// The men after the kings: the letters of the name, White's then Black's.
bool menOfName(const char* name, std::vector<RetroMan>* men) {
    int32_t colour = -1;
    for (const char* c = name; *c; c++) {
        if (*c == 'k') {
            colour++;
            continue;
        }
        const char kind = char(*c - 'a' + 'A');
        if (colour < 0 || colour > 1 || strchr("QRBNP", kind) == nullptr) return false;
        men->push_back({kind, colour});
    }
    return colour == 1 && men->size() <= 2;
}

int32_t listSlotOf(char kind) {
    switch (kind) {
    case 'P': return PIECE_LIST_PAWNS;
    case 'N': return PIECE_LIST_KNIGHTS;
    case 'B': return PIECE_LIST_BISHOPS;
    case 'R': return PIECE_LIST_ROOKS;
    case 'Q': return PIECE_LIST_QUEENS;
    default: return PIECE_LIST_KING;
    }
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

int generateTable(const std::string& directory, const char* name) {
    const int32_t id = tableIdOf(name);
    std::vector<RetroMan> others;
    if (id == 0 || !menOfName(name, &others)) {
        fprintf(stderr, "tbgen: %s is not a table tbgen can make\n", name);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const RetroTable& table = solveRetroTable(others);
    const TablebaseDescriptor& descriptor = tablebaseDescriptors[id];
    const int32_t men = int32_t(table.men.size());
    int32_t longest[2] = {0, 0};
    for (int32_t side = 0; side < 2; side++) {
        if (side == 1 && (descriptor.flags & TABLEBASE_ONE_FILE)) break;
        std::vector<uint8_t> bytes(descriptor.entryCount[side], NO_VALUE_BYTE);
        std::vector<uint8_t> written(descriptor.entryCount[side], 0);
        for (uint32_t position = 0; position < table.value[side].size(); position++) {
            const int16_t value = table.value[side][position];
            if (value == RETRO_ILLEGAL) continue;
            int32_t squares[4];
            retroSquares(position, men, squares);
            PieceList lists[2] = {};
            int32_t used[2][16] = {};
            for (int32_t i = 0; i < men; i++) {
                const RetroMan& man = table.men[size_t(i)];
                const int32_t slot = listSlotOf(man.kind);
                lists[man.colour][slot + used[man.colour][slot]++] = squares[i];
            }
            const uint64_t index =
                descriptor.indexFunction[side](&lists[0], &lists[1], NO_EN_PASSANT, 0);
            if (index >= descriptor.entryCount[side]) {
                fprintf(stderr, "tbgen: %s side %d: index %" PRIu64 " past the entry count %" PRIu64 "\n",
                        name, side, index, descriptor.entryCount[side]);
                return 3;
            }
            const uint8_t byte = uint8_t(entryByteOf(value));
            if (written[index] && bytes[index] != byte) {
                fprintf(stderr, "tbgen: %s side %d: two values at index %" PRIu64 "\n", name, side, index);
                return 3;
            }
            bytes[index] = byte;
            written[index] = 1;
            const int32_t plies = RETRO_MATE - (value > 0 ? value : -value);
            if (value != 0) longest[side] = std::max(longest[side], (plies + 1) / 2);
        }
        const std::string path = directory + "/" + name + (side == 0 ? ".nbw" : ".nbb");
        if (!writeFile(path, bytes)) {
            fprintf(stderr, "tbgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%s: longest mate %d (white to move) %d (black to move), %.1f s\n", name, longest[0],
           longest[1], seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: tbgen DIR TABLE...\n");
        return 1;
    }
    initIndexTables();
    for (int i = 2; i < argc; i++) {
        const int status = generateTable(argv[1], argv[i]);
        if (status != 0) return status;
    }
    return 0;
}
