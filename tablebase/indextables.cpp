// Tablebase index tables: the run-time tables and the named group functions.
#include "tablebase/indextables.h"

#include "tablebase/allocate.h"

// Owns the run-time tables behind the mover groups and defines the named group functions that read
// them. initIndexTables fills the legal-square tables first and derives the start arrays and
// totals from them. It must run before a group function is given valid arguments, since the heap
// pointers are null until then.
uint8_t (*legalSquareOrdinal)[64][64];
uint8_t legalSquareCount[INDEX_TYPE_COUNT][64];
int64_t (*groupStartPawnful)[PAWNFUL_KING_PAIRS];
int64_t (*groupStartPawnless)[PAWNLESS_KING_PAIRS];
int64_t groupTotalPawnful[PAWNFUL_GROUPS];
int64_t groupTotalPawnless[PAWNLESS_GROUPS];
uint8_t indexTablesBuilt;

void initIndexTables() {
    // Repeat calls keep the existing arrays, so nothing is allocated twice.
    if (indexTablesBuilt) {
        return;
    }
    legalSquareOrdinal = static_cast<uint8_t(*)[64][64]>(
        allocateOrDie(sizeof(uint8_t) * INDEX_TYPE_COUNT * 64 * 64));
    // All types must be finished before the groups below, because one group can mix several types.
    for (int32_t type = 0; type < INDEX_TYPE_COUNT; type++) {
        buildLegalSquareTable(type, legalSquareOrdinal[type], legalSquareCount[type]);
    }
    groupStartPawnful = static_cast<int64_t(*)[PAWNFUL_KING_PAIRS]>(
        allocateOrDie(sizeof(int64_t) * PAWNFUL_GROUPS * PAWNFUL_KING_PAIRS));
    groupStartPawnless = static_cast<int64_t(*)[PAWNLESS_KING_PAIRS]>(
        allocateOrDie(sizeof(int64_t) * PAWNLESS_GROUPS * PAWNLESS_KING_PAIRS));
    // Pawnful groups 0 to 4 are single men and 5 is the pawn pair. If the first king pair leaves
    // 60 placements, start[0] is 0 and start[1] is 60.
    for (int32_t g = 0; g < PAWNFUL_GROUPS; g++) {
        buildGroupStart(indexGroup(true, g), groupStartPawnful[g], legalSquareOrdinal,
                        legalSquareCount, &groupTotalPawnful[g]);
    }
    for (int32_t g = 0; g < PAWNLESS_GROUPS; g++) {
        buildGroupStart(indexGroup(false, g), groupStartPawnless[g], legalSquareOrdinal,
                        legalSquareCount, &groupTotalPawnless[g]);
    }
    // Set last, once every array is filled.
    indexTablesBuilt = 1;
}

// Each named group function is the checked group value of the form its name
// describes.
#define DEFINE_GROUP_FUNCTION(Name, menCount, ...)                           \
    {                                                                     \
        constexpr GroupForm form = parseGroupFunctionName(#Name);         \
        static_assert(form.number >= 0 && form.group.count == (menCount));   \
        const int32_t men[(menCount)] = {__VA_ARGS__};                       \
        return checkedGroupValue<form>(anchor, men, secondKing);          \
    }
// The shared body refers to anchor and secondKing by name, so the parameters must keep these
// names.
#define DEFINE_GROUP_FUNCTION_ONE(Name)                                        \
    uint64_t indexKings##Name(int32_t anchor, int32_t man, int32_t secondKing) \
        DEFINE_GROUP_FUNCTION(Name, 1, man)
#define DEFINE_GROUP_FUNCTION_TWO(Name)                                                        \
    uint64_t indexKings##Name(int32_t anchor, int32_t man1, int32_t man2, int32_t secondKing) \
        DEFINE_GROUP_FUNCTION(Name, 2, man1, man2)
#define DEFINE_GROUP_FUNCTION_THREE(Name)                                                   \
    uint64_t indexKings##Name(int32_t anchor, int32_t man1, int32_t man2, int32_t man3,     \
                              int32_t secondKing) DEFINE_GROUP_FUNCTION(Name, 3, man1, man2, man3)
// A name listed under the wrong man count fails the static_assert: RookPairKnightPawnful parses to
// rook, rook, knight and so belongs with the threes.
INDEX_GROUP_FUNCTIONS(DEFINE_GROUP_FUNCTION_ONE, DEFINE_GROUP_FUNCTION_TWO,
                      DEFINE_GROUP_FUNCTION_THREE)
