// SearchCriteria texts from peers: tokenizing and parsing into a tree, and the sort check's
// property look-up, under the server's search capabilities.

#include "dms/cds/DMS_Search.h"
#include "dms/server/ServerNaming.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SearchCaps *caps = Server_CreateSearchCapabilitiesList();
    char *text = static_cast<char *>(malloc(size + 1));
    if (!text)
        return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    SearchNode *root = nullptr;
    Search_SearchCrit(text, caps, &root);
    Search_FreeTree(root);
    Token_FreeList(Search_Tokenize(text));
    free(text);
    return 0;
}
