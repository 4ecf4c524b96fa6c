// Files of the in-memory keyed store: reading one into a store (tags, records, nested sub-item
// blocks), writing the store's records back out, and releasing it.

#include "dms/memdb/DLNA_DataBase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!in)
        return 0;
    DataBase *db = DataBase_Create(0, 0);
    if (db) {
        DataBase_Load(db, in);
        // Whatever was read must also write back out: the attributes a store file usually holds.
        char *text = nullptr;
        size_t length = 0;
        if (FILE *out = open_memstream(&text, &length)) {
            for (uint32_t attribute : {1u, 2u, 6u, 15u})
                DataBase_Save(attribute, 0, db, out);
            fclose(out);
        }
        free(text);
        DataBase_Terminate(db);
    }
    fclose(in);
    return 0;
}
