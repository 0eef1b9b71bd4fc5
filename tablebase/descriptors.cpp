// Tablebase descriptors: the table built from the list of tables, its entry
// counts computed from the index descriptions when the program is built.
#include "tablebase/descriptors.h"

#include "tablebase/indexdescription.h"
#include "tablebase/indexfunctions.h"

static constexpr TablebaseDescriptor makeDescriptor(int32_t id, TablebaseIndexFunction white,
                                                    TablebaseIndexFunction black) {
    TablebaseDescriptor descriptor{};
    descriptor.id = id;
    descriptor.flags = tableList[id].flags;
    descriptor.indexFunction[WHITE] = white;
    descriptor.indexFunction[BLACK] = black;
    const char* name = tableList[id].name;
    descriptor.name[0] = 'k';
    for (int32_t i = 1; name[i] != '\0'; i++) {
        descriptor.name[i] = name[i];
    }
    descriptor.entryCount[WHITE] = tableEntryCount(id, WHITE);
    descriptor.entryCount[BLACK] = tableEntryCount(id, BLACK);
    return descriptor;
}

#define DESCRIPTOR(Name, flags, whiteShortfall, blackShortfall) \
    makeDescriptor(tableIdOf(#Name), index##Name##WhiteToMove, index##Name##BlackToMove),

constinit TablebaseDescriptor tablebaseDescriptors[TABLEBASE_COUNT + 1] = {
    makeDescriptor(0, nullptr, nullptr), TABLEBASE_LIST(DESCRIPTOR)};

// Every one-file table has equal counts.
static_assert([] {
    for (int32_t id = 1; id <= TABLEBASE_COUNT; id++) {
        if ((tableList[id].flags & TABLEBASE_ONE_FILE) &&
            tableEntryCount(id, WHITE) != tableEntryCount(id, BLACK)) {
            return false;
        }
    }
    return true;
}());
