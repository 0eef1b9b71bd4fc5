// Tablebase index descriptions: the rules that turn a table's name and a
// side to move into the computation of that side's index, evaluated when the
// program is built. One description says which squares are read, how they
// are normalised, which group function counts the men of the side to move,
// the digits and radices of the other side's men, and the en-passant region;
// the index functions are instantiated from it, and the index space (and so
// the entry count) follows from it.
#ifndef CORVANE_TABLEBASE_INDEXDESCRIPTION_H
#define CORVANE_TABLEBASE_INDEXDESCRIPTION_H

#include <utility>

#include "corvane.h"
#include "tablebase/indextables.h"
#include "tablebase/descriptors.h"

// ---------------------------------------------------------------- group totals

// The group totals, computed when the program is built by the same rules
// that initIndexTables follows at run time; each total is a constant of its
// own, so that no single evaluation grows too long.
struct IndexTableTotals {
    int64_t pawnful[PAWNFUL_GROUPS];
    int64_t pawnless[PAWNLESS_GROUPS];
};

struct LegalSquareTables {
    uint8_t ordinal[INDEX_TYPE_COUNT][64][64];
    uint8_t count[INDEX_TYPE_COUNT][64];
};

constexpr LegalSquareTables buildLegalSquareTables() {
    LegalSquareTables tables{};
    for (int32_t type = 0; type < INDEX_TYPE_COUNT; type++) {
        buildLegalSquareTable(type, tables.ordinal[type], tables.count[type]);
    }
    return tables;
}

inline constexpr LegalSquareTables legalSquareTablesAtBuild = buildLegalSquareTables();

template <bool Pawnful, int32_t Number>
inline constexpr int64_t groupTotalAtBuild = [] {
    int64_t total = 0;
    buildGroupStart(indexGroup(Pawnful, Number), nullptr, legalSquareTablesAtBuild.ordinal,
                    legalSquareTablesAtBuild.count, &total);
    return total;
}();

template <int32_t... Pawnful, int32_t... Pawnless>
constexpr IndexTableTotals collectIndexTableTotals(std::integer_sequence<int32_t, Pawnful...>,
                                                   std::integer_sequence<int32_t, Pawnless...>) {
    return IndexTableTotals{{groupTotalAtBuild<true, Pawnful>...},
                            {groupTotalAtBuild<false, Pawnless>...}};
}

inline constexpr IndexTableTotals indexTableTotals =
    collectIndexTableTotals(std::make_integer_sequence<int32_t, PAWNFUL_GROUPS>{},
                            std::make_integer_sequence<int32_t, PAWNLESS_GROUPS>{});

constexpr int64_t indexGroupTotal(bool pawnful, int32_t number) {
    return pawnful ? indexTableTotals.pawnful[number] : indexTableTotals.pawnless[number];
}

// ---------------------------------------------------------------- descriptions

// How the side to move's men are counted.
constexpr int8_t MOVER_GROUP = 0;          // the group function of its men
constexpr int8_t MOVER_GROUP_MIRRORED = 1; // the same, mirrored (Black to move with pawns)
constexpr int8_t FREE_PAWN_GROUP = 2;      // a bare king: the other side's pawns, mirrored
constexpr int8_t KING_PAIR_ONLY = 3;       // a bare king in a pawnless table: the king pair

constexpr int8_t PIECE_DIGIT = 0;
constexpr int8_t PAWN_DIGIT = 1;

// The en-passant code functions, by the pawns of the side to move and the
// other side.
constexpr int8_t EP_NONE = 0;
constexpr int8_t EP_WHITE_ONE_PAWN = 1;
constexpr int8_t EP_BLACK_ONE_PAWN = 2;
constexpr int8_t EP_WHITE_TWO_PAWNS = 3;
constexpr int8_t EP_BLACK_VS_TWO_PAWNS = 4;
constexpr int8_t EP_WHITE_THREE_PAWNS = 5;
constexpr int8_t EP_BLACK_VS_THREE_PAWNS = 6;
constexpr int8_t EP_WHITE_VS_TWO_PAWNS = 7;
constexpr int8_t EP_BLACK_TWO_PAWNS = 8;
constexpr int8_t EP_WHITE_TWO_VS_TWO_PAWNS = 9;

// Positions in the square array of an index function: 0 the anchor king
// (the side to move's), 1 the second king, then the side to move's men in
// name order, then the other side's; for the en-passant region the
// en-passant square and the square the moved pawn came from follow.
constexpr int32_t MAX_INDEX_SQUARES = 8;

// One mixed-radix digit: one man, or two or three identical men combined.
struct IndexDigit {
    int8_t kind;  // PIECE_DIGIT or PAWN_DIGIT
    int8_t count; // men in the digit
    int8_t man[3];
    int8_t reducerCount; // squares below a man that lower its ordinal
    int8_t reducer[MAX_INDEX_SQUARES];
    uint64_t radix;
};

struct SideDescription {
    int16_t id;
    int8_t side;    // WHITE or BLACK to move
    bool valid;     // the rules cover the table and side
    bool delegated; // Black to move of a one-file table with pawns: White's function, lists exchanged
    bool pawnful;
    int8_t squareCount;              // kings and men
    int8_t list[MAX_INDEX_SQUARES];  // 0: the first argument's list, 1: the second's
    int8_t slot[MAX_INDEX_SQUARES];  // PieceList slot
    int8_t manKind[MAX_INDEX_SQUARES]; // MAN_... of a man, -1 for a king

    // The normal range: (group value) x waitingRadix + the digits.
    int8_t groupKind;
    GroupForm group;
    int8_t groupMan[3];
    uint64_t groupRadix; // the group's total, or 462 king pairs
    int8_t digitCount;
    IndexDigit digit[3]; // most significant first
    uint64_t waitingRadix;
    uint64_t normalRange;

    // The en-passant region, after the normal range: the value of the mover's
    // pieces (or the king pair), the other side's pieces, then the code.
    bool enPassant;
    int8_t epPieceCount;
    GroupForm epGroup;
    int8_t epGroupMan[3];
    uint64_t epGroupRadix;
    int8_t epDigitCount;
    IndexDigit epDigit[2];
    int8_t epCode;
    int8_t epMoverPawn[3];
    int8_t epWaitingPawn[3];
    uint64_t epCodeRange;
    uint64_t regionSize;

    uint64_t indexSpace;
};

constexpr uint64_t chooseCount(uint64_t n, int32_t k) {
    return k == 0 ? 1 : k == 1 ? n : k == 2 ? n * (n - 1) / 2 : n * (n - 1) * (n - 2) / 6;
}

// The men of one side by kind (positions in the square array).
struct SideMen {
    int8_t count[5];
    int8_t position[5][3];
};

// Appends the piece digits of the men (the kinds in weight order) to the
// digit list: each digit's men are reduced by the base reducers and by the
// men of the digits placed before it. Placement is the weight order, except
// that with singlesFirst the single men are placed before a pair or triple.
constexpr void addPieceDigits(IndexDigit* digits, int8_t& digitCount, const SideMen& men,
                              const int32_t* weightOrder, bool singlesFirst, const int8_t* reducers,
                              int32_t reducerCount) {
    int32_t placement[5] = {}, placed = 0;
    for (int32_t pass = 0; pass < 2; pass++) {
        for (int32_t w = 0; w < 5; w++) {
            const int32_t kind = weightOrder[w];
            if (kind == MAN_PAWN || men.count[kind] == 0) {
                continue;
            }
            const bool single = men.count[kind] == 1;
            if (pass == 0 ? (!singlesFirst || single) : (singlesFirst && !single)) {
                placement[placed++] = kind;
            }
        }
    }
    const int8_t first = digitCount;
    for (int32_t w = 0; w < 5; w++) {
        const int32_t kind = weightOrder[w];
        if (kind != MAN_PAWN && men.count[kind] > 0) {
            IndexDigit& d = digits[digitCount++];
            d.kind = PIECE_DIGIT;
            d.count = men.count[kind];
            for (int32_t i = 0; i < d.count; i++) {
                d.man[i] = men.position[kind][i];
            }
        }
    }
    // Reducers by placement.
    int8_t placedMen[MAX_INDEX_SQUARES] = {};
    int32_t placedCount = 0;
    for (int32_t p = 0; p < placed; p++) {
        IndexDigit* d = nullptr;
        for (int32_t i = first; i < digitCount; i++) {
            if (digits[i].man[0] == men.position[placement[p]][0]) {
                d = &digits[i];
            }
        }
        d->reducerCount = 0;
        for (int32_t i = 0; i < reducerCount; i++) {
            d->reducer[d->reducerCount++] = reducers[i];
        }
        for (int32_t i = 0; i < placedCount; i++) {
            d->reducer[d->reducerCount++] = placedMen[i];
        }
        d->radix = chooseCount(static_cast<uint64_t>(64 - d->reducerCount), d->count);
        for (int32_t i = 0; i < d->count; i++) {
            placedMen[placedCount++] = d->man[i];
        }
    }
}

// The description of a table's index for the side to move.
constexpr SideDescription describeSide(int32_t id, int32_t sideToMove) {
    SideDescription d{};
    d.id = static_cast<int16_t>(id);
    d.side = static_cast<int8_t>(sideToMove);
    if (id < 1 || id > TABLEBASE_COUNT) {
        return d;
    }
    // The men of each side in name order.
    const char* name = tableList[id].name;
    int32_t letters[2][4] = {}, letterCount[2] = {}, pawns[2] = {};
    int32_t side = 0;
    for (int32_t i = 1; name[i] != '\0'; i++) {
        if (name[i] == 'k') {
            side = 1;
            continue;
        }
        letters[side][letterCount[side]++] = manKindOfLetter(name[i]);
        pawns[side] += manKindOfLetter(name[i]) == MAN_PAWN;
    }
    d.pawnful = pawns[0] + pawns[1] > 0;
    if ((tableList[id].flags & 1) && d.pawnful && sideToMove == BLACK) {
        d = describeSide(id, WHITE);
        d.side = BLACK;
        d.delegated = true;
        return d;
    }
    const int32_t mover = sideToMove, waiting = 1 - sideToMove;
    const int32_t moverList = sideToMove == WHITE ? 0 : 1, waitingList = 1 - moverList;

    // The squares read: the kings, the mover's men, the waiting men.
    SideMen men[2] = {};
    auto addSquare = [&d](int32_t list, int32_t slot, int32_t kind) {
        d.list[d.squareCount] = static_cast<int8_t>(list);
        d.slot[d.squareCount] = static_cast<int8_t>(slot);
        d.manKind[d.squareCount] = static_cast<int8_t>(kind);
        return d.squareCount++;
    };
    addSquare(moverList, PIECE_LIST_KING, -1);
    addSquare(waitingList, PIECE_LIST_KING, -1);
    for (int32_t s : {mover, waiting}) {
        const int32_t list = s == mover ? moverList : waitingList;
        for (int32_t i = 0; i < letterCount[s]; i++) {
            const int32_t kind = letters[s][i];
            const int8_t n = men[s].count[kind]++;
            men[s].position[kind][n] = addSquare(list, 3 * kind + n, kind);
        }
    }

    // The mover group.
    const bool moverHasMen = letterCount[mover] > 0;
    int8_t groupMembers[3] = {};
    int32_t groupCount = 0;
    if (moverHasMen) {
        int8_t types[3] = {};
        for (int32_t i = 0; i < letterCount[mover]; i++) {
            types[i] = static_cast<int8_t>(letters[mover][i] + 1);
            groupMembers[i] = static_cast<int8_t>(2 + i);
        }
        groupCount = letterCount[mover];
        const bool mirrored = d.pawnful && sideToMove == BLACK && pawns[mover] > 0;
        d.groupKind = mirrored ? MOVER_GROUP_MIRRORED : MOVER_GROUP;
        d.group = groupForm(d.pawnful, groupCount, types, mirrored);
    } else if (!d.pawnful) {
        d.groupKind = KING_PAIR_ONLY;
    } else {
        const int8_t types[3] = {INDEX_TYPE_FREE_PAWN, INDEX_TYPE_FREE_PAWN, INDEX_TYPE_FREE_PAWN};
        groupCount = pawns[waiting];
        for (int32_t i = 0; i < groupCount; i++) {
            groupMembers[i] = men[waiting].position[MAN_PAWN][i];
        }
        men[waiting].count[MAN_PAWN] = 0;
        d.groupKind = FREE_PAWN_GROUP;
        d.group = groupForm(true, groupCount, types, true);
    }
    for (int32_t i = 0; i < groupCount; i++) {
        d.groupMan[i] = groupMembers[i];
    }
    d.groupRadix = d.groupKind == KING_PAIR_ONLY
                       ? PAWNLESS_KING_PAIRS
                       : static_cast<uint64_t>(indexGroupTotal(d.group.group.pawnful, d.group.number));

    // The waiting digits. In six-men tables with two men a side and pawns
    // they weigh and are placed in ascending rank, pawns first; everywhere
    // else they weigh in name order and the single pieces are placed first.
    const SideMen& w = men[waiting];
    const bool ascending = tableMenCount(id) == 6 && letterCount[0] == 2 && d.pawnful;
    constexpr int32_t nameOrder[5] = {MAN_QUEEN, MAN_ROOK, MAN_BISHOP, MAN_KNIGHT, MAN_PAWN};
    constexpr int32_t rankOrder[5] = {MAN_PAWN, MAN_KNIGHT, MAN_BISHOP, MAN_ROOK, MAN_QUEEN};
    int8_t reducers[MAX_INDEX_SQUARES] = {0, 1};
    int32_t reducerCount = 2;
    for (int32_t i = 0; i < groupCount; i++) {
        reducers[reducerCount++] = groupMembers[i];
    }
    for (int32_t i = 0; i < w.count[MAN_PAWN]; i++) {
        reducers[reducerCount++] = w.position[MAN_PAWN][i];
    }
    const int32_t moverPawns = moverHasMen ? pawns[mover] : 0;
    auto addPawnDigit = [&]() {
        if (w.count[MAN_PAWN] == 0) {
            return;
        }
        IndexDigit& p = d.digit[d.digitCount++];
        p.kind = PAWN_DIGIT;
        p.count = w.count[MAN_PAWN];
        for (int32_t i = 0; i < p.count; i++) {
            p.man[i] = w.position[MAN_PAWN][i];
        }
        for (int32_t i = 0; i < moverPawns; i++) {
            p.reducer[p.reducerCount++] = men[mover].position[MAN_PAWN][i];
        }
        p.radix = chooseCount(static_cast<uint64_t>(48 - moverPawns), p.count);
    };
    if (ascending) {
        addPawnDigit();
    }
    addPieceDigits(d.digit, d.digitCount, w, ascending ? rankOrder : nameOrder, !ascending,
                   reducers, reducerCount);
    if (!ascending) {
        addPawnDigit();
    }
    d.waitingRadix = 1;
    for (int32_t i = 0; i < d.digitCount; i++) {
        d.waitingRadix *= d.digit[i].radix;
    }
    d.normalRange = d.groupRadix * d.waitingRadix;
    d.indexSpace = d.normalRange;
    d.valid = d.groupKind == KING_PAIR_ONLY || d.group.number >= 0;

    // The en-passant region of tables with a pawn on each side.
    if (pawns[0] == 0 || pawns[1] == 0) {
        return d;
    }
    d.enPassant = true;
    const int8_t e = d.squareCount, f = static_cast<int8_t>(d.squareCount + 1);
    int8_t types[3] = {};
    for (int32_t i = 0; i < letterCount[mover]; i++) {
        if (letters[mover][i] != MAN_PAWN) {
            types[d.epPieceCount] = static_cast<int8_t>(letters[mover][i] + 1);
            d.epGroupMan[d.epPieceCount++] = static_cast<int8_t>(2 + i);
        }
    }
    if (d.epPieceCount > 0) {
        d.epGroup = groupForm(true, d.epPieceCount, types, false);
        d.epGroupRadix = static_cast<uint64_t>(indexGroupTotal(true, d.epGroup.number));
        d.valid = d.valid && d.epGroup.number >= 0;
    } else {
        d.epGroupRadix = PAWNFUL_KING_PAIRS;
    }
    int8_t epReducers[MAX_INDEX_SQUARES] = {0, 1, e, f};
    int32_t epReducerCount = 4;
    for (int32_t s : {mover, waiting}) {
        for (int32_t i = 0; i < pawns[s]; i++) {
            epReducers[epReducerCount++] = men[s].position[MAN_PAWN][i];
        }
    }
    for (int32_t i = 0; i < d.epPieceCount; i++) {
        epReducers[epReducerCount++] = d.epGroupMan[i];
    }
    addPieceDigits(d.epDigit, d.epDigitCount, w, nameOrder, true, epReducers, epReducerCount);
    for (int32_t i = 0; i < pawns[mover]; i++) {
        d.epMoverPawn[i] = men[mover].position[MAN_PAWN][i];
    }
    for (int32_t i = 0; i < pawns[waiting]; i++) {
        d.epWaitingPawn[i] = men[waiting].position[MAN_PAWN][i];
    }
    const int32_t m = pawns[mover], o = pawns[waiting];
    if (sideToMove == WHITE) {
        d.epCode = m == 1 && o == 1 ? EP_WHITE_ONE_PAWN
                 : m == 2 && o == 1 ? EP_WHITE_TWO_PAWNS
                 : m == 3 && o == 1 ? EP_WHITE_THREE_PAWNS
                 : m == 1 && o == 2 ? EP_WHITE_VS_TWO_PAWNS
                 : m == 2 && o == 2 ? EP_WHITE_TWO_VS_TWO_PAWNS : EP_NONE;
    } else {
        d.epCode = m == 1 && o == 1 ? EP_BLACK_ONE_PAWN
                 : m == 1 && o == 2 ? EP_BLACK_VS_TWO_PAWNS
                 : m == 1 && o == 3 ? EP_BLACK_VS_THREE_PAWNS
                 : m == 2 && o == 1 ? EP_BLACK_TWO_PAWNS : EP_NONE;
    }
    d.valid = d.valid && d.epCode != EP_NONE;
    // 14 capture codes times the placements of the mover's other pawns (44
    // squares left) and of the waiting side's other pawns (the squares the
    // mover's pawns leave).
    d.epCodeRange = 14 * chooseCount(44, m - 1) * chooseCount(static_cast<uint64_t>(44 - (m - 1)), o - 1);
    d.regionSize = d.epGroupRadix * d.epCodeRange;
    for (int32_t i = 0; i < d.epDigitCount; i++) {
        d.regionSize *= d.epDigit[i].radix;
    }
    d.indexSpace = d.normalRange + d.regionSize;
    return d;
}

// The stored entry count of a side: its index space less its shortfall.
constexpr uint64_t tableEntryCount(int32_t id, int32_t side) {
    return id == 0 ? 0 : describeSide(id, side).indexSpace - tableList[id].shortfall[side];
}

#endif
