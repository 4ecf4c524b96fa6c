/*
 * Checks the support layer under the UPnP stack one piece at a time: error texts, builders for
 * action and property documents, XML escaping, URL resolution, bounded copies, name tables,
 * counted strings, client subscriptions and the linked list. Most tests call a function with a
 * normal value and then with null, oversized or unknown input, and check that a refused call
 * leaves its output as it was. The subscription test is the one that needs running threads: it
 * starts the global send pool and then the global timer on a fake clock, and shuts them down in
 * reverse order.
 */
#include "FakeClock.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/threadutil/LinkedList.h"
#include "upnp/util/ClientSubscription.h"
#include "upnp/util/UpnpString.h"
#include "upnp/util/UpnpTools.h"
#include "upnp/util/UpnpUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kCds[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

// Gives the document as one line of text, so a test can search for markup that spans several
// elements, such as a property element directly followed by its child. The document stays with the
// caller. A null result from the printer gives an empty string.
std::string print(IXML_Document *doc)
{
    char *s = ixmlNodetoString(reinterpret_cast<IXML_Node *>(doc));
    std::string out;
    for (const char *c = s; c && *c; ++c) {
        if (*c != '\n' && *c != '\r') // the printer puts line breaks between elements
            out += *c;
    }
    // The printed text is a separate allocation of the XML library and is released with that
    // library's own function, after its characters have been copied.
    ixmlFreeDOMString(s);
    return out;
}

} // namespace

TEST(UpnpErrors, TextsOfKnownAndUnknownCodes)
{
    EXPECT_STREQ(UpnpGetErrorMessage(0), "UPNP_E_SUCCESS");
    EXPECT_STREQ(UpnpGetErrorMessage(-108), "UPNP_E_INVALID_URL");
    EXPECT_STREQ(UpnpGetErrorMessage(-911), "UPNP_E_INTERNAL_ERROR");
    EXPECT_STREQ(UpnpGetErrorMessage(-507), "UPNP_E_NOT_FOUND");
    // A gap among the negative codes and a positive number both get the fallback text rather than
    // null.
    EXPECT_STREQ(UpnpGetErrorMessage(-112), "Unknown error code");
    EXPECT_STREQ(UpnpGetErrorMessage(1), "Unknown error code");
}

TEST(UpnpTools, ActionResponseIsBuiltAndGrows)
{
    IXML_Document *doc = nullptr;
    // The first call finds a null document and creates it together with its root element. The
    // later calls receive the same pointer and append to that root.
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "Result", "<DIDL-Lite/>"), 0);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "NumberReturned", "1"), 0);
    // A null value still adds the argument, as an empty element. A null name, as in the next call,
    // adds nothing and yet succeeds, which is why three elements are expected after four calls.
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "UpdateID", nullptr), 0);
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, nullptr, "ignored"), 0);

    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    EXPECT_STREQ(ixmlNode_getNodeName(root), "u:BrowseResponse");
    EXPECT_STREQ(ixmlNode_getNamespaceURI(root), kCds);
    // The list is a separate object that must be freed here. The nodes it refers to still belong
    // to the document.
    IXML_NodeList *children = ixmlNode_getChildNodes(root);
    int elements = 0;
    std::string names;
    for (unsigned long i = 0; i < ixmlNodeList_length(children); ++i) {
        IXML_Node *n = ixmlNodeList_item(children, i);
        if (ixmlNode_getNodeType(n) == eELEMENT_NODE) {
            ++elements;
            names += std::string(ixmlNode_getNodeName(n)) + ",";
        }
    }
    ixmlNodeList_free(children);
    EXPECT_EQ(elements, 3);
    EXPECT_EQ(names, "Result,NumberReturned,UpdateID,");
    const std::string xml = print(doc);
    // The value is markup itself, so it has to come out escaped. Unescaped, it would be read back
    // as a child element instead of the text of Result.
    EXPECT_NE(xml.find("<Result>&lt;DIDL-Lite/&gt;</Result>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<UpdateID></UpdateID>"), std::string::npos) << xml;
    ixmlDocument_free(doc);

    IXML_Document *none = nullptr;
    // A missing action name or service type is a parameter error, while a name with a space, which
    // XML does not allow in an element name, is a description error. None of these calls may leave
    // a document behind, so there is nothing to free afterwards.
    EXPECT_EQ(UpnpAddToActionResponse(&none, nullptr, kCds, "a", "b"), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpAddToAction(&none, "Browse", nullptr, "a", "b"), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpAddToActionResponse(&none, "Bad Name", kCds, "a", "b"), UPNP_E_INVALID_DESC);
    EXPECT_EQ(none, nullptr);
    std::string longType(3000, 'x'); // does not fit the 2000-byte template
    EXPECT_EQ(UpnpAddToAction(&none, "Browse", longType.c_str(), nullptr, nullptr), UPNP_E_INVALID_DESC);
}

// Texts of every density of specials, every length around the sixteen-byte blocks, the
// 32-byte look-ahead and the 512-byte rounds, each escaped as one byte at a time would.
TEST(UpnpTools, XmlEscapingMatchesTheEntitiesByteByByte)
{
    // A deliberately plain escaper to compare with. It replaces the five special characters and
    // passes other bytes through, including control bytes and those above 0x7f.
    const auto reference = [](const std::string &text) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
            }
        }
        return out;
    };
    // The five specials come first, at indexes 0 to 4, because the picking code below relies on
    // that split. The rest are ordinary bytes.
    const char kBytes[] = "<>&'\"abcXYZ019 =/\x01\x7f\x80\xc3\xa9\xff";
    unsigned seed = 12345;
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The high half
    // of the state is used because the low bits of such a generator repeat with short periods.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    // A value of 1 makes every byte a special, 2 about half of them, and 1000 leaves long runs
    // with hardly one.
    for (unsigned every : {1u, 2u, 3u, 7u, 16u, 40u, 1000u}) {
        for (size_t length : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(31), size_t(32), size_t(33),
                              size_t(47), size_t(100), size_t(511), size_t(512), size_t(513), size_t(1030), size_t(5000)}) {
            std::string text;
            for (size_t i = 0; i < length; ++i) {
                const unsigned r = next();
                // The array holds 23 bytes and its terminating NUL, so sizeof is 24 and the
                // ordinary pick is 5 + r % 18, which is index 5 to 22. The terminator is not
                // picked.
                text += r % every == 0 ? kBytes[r % 5] : kBytes[5 + r % (sizeof kBytes - 6)];
            }
            // Text already in the string must survive, since the function appends. With length 0
            // the result is just this prefix.
            std::string out = "kept:";
            UpnpAppendXmlEscaped(out, text.data(), text.size());
            EXPECT_EQ(out, "kept:" + reference(text)) << "every " << every << ", length " << length;
        }
    }
    // a NUL inside is a byte like any other
    std::string out;
    UpnpAppendXmlEscaped(out, "a\0<b", 4);
    // The explicit length is needed because a plain literal would stop at the NUL: one byte each
    // for a, NUL and b, plus four for the entity, make 7.
    EXPECT_EQ(out, std::string("a\0&lt;b", 7));
}

TEST(UpnpTools, MakeActionAndPropertySets)
{
    // The count covers name and value pairs, not single arguments. The pair with a null name
    // counts as one of the three and is skipped with its value, and the pair after it is still
    // read.
    IXML_Document *req = UpnpMakeAction("Browse", kCds, 3, "ObjectID", "0", nullptr, "skipped", "Filter", "*");
    ASSERT_NE(req, nullptr);
    const std::string xml = print(req);
    EXPECT_NE(xml.find("<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ObjectID>0</ObjectID>"), std::string::npos);
    EXPECT_EQ(xml.find("skipped"), std::string::npos);
    EXPECT_NE(xml.find("<Filter>*</Filter>"), std::string::npos);
    ixmlDocument_free(req);
    IXML_Document *resp = UpnpMakeActionResponse("GetSystemUpdateID", kCds, 1, "Id", "5");
    ASSERT_NE(resp, nullptr);
    EXPECT_NE(print(resp).find("<u:GetSystemUpdateIDResponse"), std::string::npos);
    ixmlDocument_free(resp);
    EXPECT_EQ(UpnpMakeAction(nullptr, kCds, 0, nullptr), nullptr);

    IXML_Document *props = UpnpCreatePropertySet(2, "SystemUpdateID", "3", "ContainerUpdateIDs", "");
    ASSERT_NE(props, nullptr);
    // Adding to an existing set gives the new variable a property element of its own beside the
    // earlier ones.
    EXPECT_EQ(UpnpAddToPropertySet(&props, "TransferIDs", "7"), 0);
    const std::string p = print(props);
    EXPECT_NE(p.find("<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"), std::string::npos) << p;
    EXPECT_NE(p.find("<e:property><SystemUpdateID>3</SystemUpdateID></e:property>"), std::string::npos) << p;
    EXPECT_NE(p.find("<e:property><TransferIDs>7</TransferIDs></e:property>"), std::string::npos) << p;
    ixmlDocument_free(props);
    IXML_Document *fresh = nullptr;
    EXPECT_EQ(UpnpAddToPropertySet(&fresh, nullptr, "x"), UPNP_E_INVALID_PARAM);
    // As with actions, a null document is created on the first successful call. The refused call
    // before it left the pointer usable.
    EXPECT_EQ(UpnpAddToPropertySet(&fresh, "A", "1"), 0);
    ASSERT_NE(fresh, nullptr);
    ixmlDocument_free(fresh);
}

TEST(UpnpTools, ResolveUrlIntoABoundedField)
{
    char field[256] = "untouched";
    // Without a relative part there is nothing to resolve: the call succeeds and does not write to
    // the field.
    EXPECT_EQ(UpnpResolveURL("http://10.0.0.2:49200/", nullptr, field, sizeof(field)), 0);
    EXPECT_STREQ(field, "untouched");
    EXPECT_EQ(UpnpResolveURL("http://10.0.0.2:49200/", "DLNA/cdscontrol", field, sizeof(field)), 0);
    EXPECT_STREQ(field, "http://10.0.0.2:49200/DLNA/cdscontrol");

    // The base has 22 characters, so the result would need 262 plus the terminator, more than the
    // 256 bytes of the field. The call reports this and keeps the old text instead of cutting the
    // URL short.
    const std::string longPath(240, 'p'); // resolves to more than 255 characters
    strcpy(field, "kept");
    EXPECT_EQ(UpnpResolveURL("http://10.0.0.2:49200/", longPath.c_str(), field, sizeof(field)), UPNP_E_URL_TOO_BIG);
    EXPECT_STREQ(field, "kept");
    // The first step up leads from /a/ to the root and the second would go above it, which counts
    // as an invalid URL.
    EXPECT_EQ(UpnpResolveURL("http://10.0.0.2/a/", "../../x", field, sizeof(field)), UPNP_E_INVALID_URL);
    EXPECT_STREQ(field, "kept");

    char *abs = nullptr;
    EXPECT_EQ(UpnpResolveURL2("http://10.0.0.2/", "x.xml", &abs), 0);
    EXPECT_STREQ(abs, "http://10.0.0.2/x.xml");
    // This variant allocates a result of the needed size, and the caller releases it with free.
    free(abs);
}

TEST(UpnpUtil, BoundedCopiesAndNameTables)
{
    const std::string big(300, 'z');
    char line[LINE_SIZE];
    char name[NAME_SIZE];
    linecopy(line, big.c_str());
    // The copies cut the text to the array size less one, leaving room for the terminator: 179
    // characters in a line and 255 in a name.
    EXPECT_EQ(strlen(line), 179u);
    namecopy(name, big.c_str());
    EXPECT_EQ(strlen(name), 255u);
    linecopylen(line, "abcdef", 3);
    EXPECT_STREQ(line, "abc");
    // A length larger than both source and array is still limited by the array.
    linecopylen(line, big.c_str(), 1000);
    EXPECT_EQ(strlen(line), 179u);
    linecopy(line, "short");
    EXPECT_STREQ(line, "short");

    // Sorted ignoring case, as the HTTP header table is.
    const str_int_entry table[] = {{"ACCEPT", 25}, {"CONTENT-LENGTH", 3}, {"CONTENT-TYPE", 4},
                                   {"contentFeatures.dlna.org", 39}, {"HOST", 7}};
    const char *ct = "content-type";
    // The result is the position in the table, here 2, and not the number 4 stored in that entry.
    // The last argument selects a case-sensitive comparison, under which the lowercase name is not
    // found.
    EXPECT_EQ(map_str_to_int(ct, strlen(ct), table, 5, 0), 2);
    EXPECT_EQ(map_str_to_int(ct, strlen(ct), table, 5, 1), -1);
    // Only the first 12 characters are the name, so what follows in the buffer does not matter. A
    // mere prefix of an entry, as in the next check, does not match.
    EXPECT_EQ(map_str_to_int("CONTENT-TYPE; x", 12, table, 5, 1), 2);
    EXPECT_EQ(map_str_to_int("CONTENT", 7, table, 5, 0), -1);
    EXPECT_EQ(map_str_to_int("CONTENTFEATURES.DLNA.ORG", 24, table, 5, 0), 3);
    EXPECT_EQ(map_str_to_int("HOST", 4, table, 0, 0), -1);
    EXPECT_EQ(map_int_to_str(39, table, 5), 3);
    EXPECT_EQ(map_int_to_str(99, table, 5), -1);
}

TEST(UpnpString, CountedText)
{
    UpnpString *s = UpnpString_new();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(UpnpString_get_String(s), "");
    EXPECT_EQ(UpnpString_set_String(s, "uuid:abc"), 1);
    EXPECT_EQ(UpnpString_get_Length(s), 8u);
    // Setting null reports failure with 0 and keeps the earlier text.
    EXPECT_EQ(UpnpString_set_String(s, nullptr), 0);
    EXPECT_STREQ(UpnpString_get_String(s), "uuid:abc");
    UpnpString *d = UpnpString_dup(s);
    EXPECT_EQ(UpnpString_cmp(s, d), 0);
    // A shorter length cuts the text. A longer one, tried next with 10, is ignored, so the length
    // stays 4.
    UpnpString_set_Length(d, 4);
    EXPECT_STREQ(UpnpString_get_String(d), "uuid");
    UpnpString_set_Length(d, 10);
    EXPECT_EQ(UpnpString_get_Length(d), 4u);
    // Eight of the eleven characters are taken, giving UUID:ABC, which equals the first string
    // only when case is ignored.
    EXPECT_EQ(UpnpString_set_StringN(d, "UUID:ABCDEF", 8), 1);
    EXPECT_EQ(UpnpString_casecmp(s, d), 0);
    EXPECT_NE(UpnpString_cmp(s, d), 0);
    UpnpString_assign(d, d);
    UpnpString_clear(d);
    EXPECT_EQ(UpnpString_get_Length(d), 0u);
    UpnpString_delete(s);
    UpnpString_delete(d);
    UpnpString_delete(nullptr);
}

namespace {
std::atomic<int> gRenewRan{0};
void *renewJob(void *) { gRenewRan++; return nullptr; }
} // namespace

TEST(ClientSubscription, ListLookupsAndRenewalCancel)
{
    FakeClock clock;
    ThreadPoolAttr attr;
    TPAttrInit(&attr);
    ASSERT_EQ(ThreadPoolInit(&gSendThreadPool, &attr), 0);
    ASSERT_EQ(TimerThreadInit(&gTimerThread, &gSendThreadPool), 0);

    UpnpClientSubscription *head = nullptr;
    for (int i = 0; i < 3; ++i) {
        UpnpClientSubscription *sub = UpnpClientSubscription_new();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(UpnpClientSubscription_get_RenewEventId(sub), 0);
        const std::string n = std::to_string(i);
        UpnpClientSubscription_strcpy_SID(sub, ("uuid:local-" + n).c_str());
        UpnpClientSubscription_strcpy_ActualSID(sub, ("uuid:remote-" + n + "-tail").c_str());
        UpnpClientSubscription_strcpy_EventURL(sub, ("http://10.0.0.9/ev" + n).c_str());
        // Each record is pushed in front, so the list runs 2, 1, 0 and record 1 sits in the
        // middle, where removing it has to relink a neighbour.
        UpnpClientSubscription_set_Next(sub, head);
        head = sub;
    }

    // The renewal of record 1 is pending on the timer.
    auto *record = static_cast<TimerEventRecord *>(calloc(1, sizeof(TimerEventRecord)));
    // The record and its event both come from the C heap because removing the subscription
    // releases them. The job has no free function of its own.
    record->Event = malloc(16);
    ThreadPoolJob job;
    TPJobInit(&job, renewJob, record);
    int id = -1;
    ASSERT_EQ(TimerThreadSchedule(&gTimerThread, 1791, REL_SEC, &job, SHORT_TERM, &id), 0);
    UpnpString *sid1 = UpnpString_new();
    UpnpString_set_String(sid1, "uuid:local-1");
    UpnpClientSubscription *one = GetClientSubClientSID(head, sid1);
    ASSERT_NE(one, nullptr);
    // The stored id is the link between subscription and timer: removal uses it to find the
    // pending job to cancel.
    UpnpClientSubscription_set_RenewEventId(one, id);

    // A token is a pointer and a length. The 18 covers the whole remote SID, and the lookup
    // returns the record whose local SID belongs to it.
    token tok = {"uuid:remote-2-tail", 18};
    EXPECT_STREQ(UpnpClientSubscription_get_SID_cstr(GetClientSubActualSID(head, &tok)), "uuid:local-2");
    // only the whole SID names a record: neither a part of one nor one with more after it
    for (const char *other : {"uuid:remote-7-tail", "uuid:remote-2", "uuid:", "", "uuid:remote-2-tails"}) {
        token miss = {other, strlen(other)};
        EXPECT_EQ(GetClientSubActualSID(head, &miss), nullptr) << other;
    }

    UpnpClientSubscription *copy = UpnpClientSubscription_dup(one);
    EXPECT_STREQ(UpnpClientSubscription_get_EventURL_cstr(copy), "http://10.0.0.9/ev1");
    // The copy takes the texts but neither the pending renewal nor the list link. Deleting it must
    // leave the renewal of the original in place.
    EXPECT_EQ(UpnpClientSubscription_get_RenewEventId(copy), -1);
    EXPECT_EQ(UpnpClientSubscription_get_Next(copy), nullptr);
    UpnpClientSubscription_delete(copy);

    RemoveClientSubClientSID(&head, sid1); // cancels the renewal and frees its record
    EXPECT_EQ(GetClientSubClientSID(head, sid1), nullptr);
    // The timer no longer knows the id, so the job was taken out by the removal above and not
    // merely left to expire.
    EXPECT_EQ(TimerThreadRemove(&gTimerThread, id, nullptr), INVALID_EVENT_ID);
    // This passes the 1791 seconds of the renewal, so a job still pending would now be due.
    clock.advanceSeconds(1800);
    UpnpString_delete(sid1);

    freeClientSubList(head);
    // The timer hands its due jobs to the pool, so it has to end before the pool does. The run
    // count is read after both have stopped.
    TimerThreadShutdown(&gTimerThread);
    ThreadPoolShutdown(&gSendThreadPool);
    EXPECT_EQ(gRenewRan.load(), 0);
}

TEST(LinkedList, SentinelsComparisonAndRelease)
{
    // The callbacks are passed as plain function pointers, so their lambdas cannot capture and the
    // counter has to be static. It is reset because a static keeps its value if the test is
    // repeated in one process.
    static int freed = 0;
    freed = 0;
    LinkedList list;
    // The comparison returns nonzero for equal items, the opposite of strcmp.
    ASSERT_EQ(ListInit(&list, [](void *a, void *b) { return *static_cast<int *>(a) == *static_cast<int *>(b) ? 1 : 0; },
                       [](void *) { freed++; }), 0);
    int v[4] = {1, 2, 3, 4};
    // The list grows as 2, then 1 2, then 1 2 4, and inserting 3 before the tail gives 1 2 3 4.
    ListNode *n2 = ListAddTail(&list, &v[1]);
    ListAddHead(&list, &v[0]);
    ListAddAfter(&list, &v[3], n2);
    ListAddBefore(&list, &v[2], ListTail(&list));
    EXPECT_EQ(ListSize(&list), 4);
    std::string order;
    for (ListNode *n = ListHead(&list); n; n = ListNext(&list, n))
        order += std::to_string(*static_cast<int *>(n->item));
    EXPECT_EQ(order, "1234");
    int three = 3;
    // A null start node means the search begins at the head. The item is matched by value through
    // the comparison callback, since three is a different object from v[2].
    ListNode *found = ListFind(&list, nullptr, &three);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->item, &v[2]);
    // With the last argument 0 the item is handed back without calling the free function. The
    // destroy below passes 1 and so frees the three that remain.
    EXPECT_EQ(ListDelNode(&list, found, 0), &v[2]);
    EXPECT_EQ(freed, 0);
    // The node before the head is reported as null, so the list's internal end markers do not
    // reach the caller.
    EXPECT_EQ(ListPrev(&list, ListHead(&list)), nullptr);
    ListDestroy(&list, 1);
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(ListSize(&list), 0);
    EXPECT_EQ(ListHead(&list), nullptr);
}

TEST(LinkedList, NodesOfTheCallerLinkAfterTheListsOwn)
{
    LinkedList list;
    ASSERT_EQ(ListInit(&list, nullptr, nullptr), 0);
    int v[3] = {1, 2, 3};
    // These nodes live on the stack, so the list must not try to release them.
    ListNode own[2];
    ListAddTail(&list, &v[0]);
    EXPECT_EQ(ListLinkTail(&list, &own[0], &v[1]), &own[0]);
    EXPECT_EQ(ListLinkTail(&list, &own[1], &v[2]), &own[1]);
    // A null node is refused and leaves the size at 3.
    EXPECT_EQ(ListLinkTail(&list, nullptr, &v[2]), nullptr);
    EXPECT_EQ(ListSize(&list), 3);
    std::string forward, backward;
    for (ListNode *n = ListHead(&list); n; n = ListNext(&list, n))
        forward += std::to_string(*static_cast<int *>(n->item));
    for (ListNode *n = ListTail(&list); n; n = ListPrev(&list, n))
        backward += std::to_string(*static_cast<int *>(n->item));
    EXPECT_EQ(forward, "123");
    EXPECT_EQ(backward, "321");
    // The list's own node goes back; the caller's are dropped by starting over.
    EXPECT_EQ(ListDelNode(&list, ListHead(&list), 0), &v[0]);
    ListInit(&list, nullptr, nullptr);
    EXPECT_EQ(ListHead(&list), nullptr);
}
