/*
 * Checks the table of services built from a UPnP device description, from parsing through look-up
 * to removal. The fixture parses one description and builds a linked list of services from it,
 * with URLs already resolved against a base. Look-ups then walk that list by path and query, or by
 * service id and device UDN. Subscriptions hang in a list on their service and lapse by the wall
 * clock, which FakeClock moves forward. The tests edit entries and lists in place, which works
 * because each test gets a new fixture.
 */
#include "FakeClock.h"

#include "upnp/genlib/ServiceTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Four services are written and three become entries: two under uuid:root and one under
// uuid:child. The nested device shows that an entry takes the UDN of the device directly around
// it.
const char kDescription[] =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
    "<UDN>uuid:root</UDN><serviceList>"
    "<service><serviceType>urn:s:cds:1</serviceType><serviceId>urn:id:cds</serviceId>"
    "<SCPDURL>/DLNA/cdsdescription.xml</SCPDURL><controlURL>/DLNA/cdscontrol</controlURL>"
    "<eventSubURL>cdsevent</eventSubURL></service>"
    // No serviceId, but both URLs: dropped.
    "<service><serviceType>urn:s:x:1</serviceType><SCPDURL>/x.xml</SCPDURL>"
    "<controlURL>/x/c</controlURL><eventSubURL>/x/e</eventSubURL></service>"
    // No serviceId and no eventSubURL: kept with an empty event URL.
    "<service><serviceType>urn:s:y:1</serviceType><SCPDURL>/y.xml</SCPDURL>"
    "<controlURL>/y/c</controlURL></service>"
    "</serviceList>"
    "<deviceList><device><UDN>uuid:child</UDN><serviceList>"
    "<service><serviceType>urn:s:cms:1</serviceType><serviceId>urn:id:cms</serviceId>"
    "<SCPDURL>/cms.xml</SCPDURL><controlURL>/cms/c?a=1</controlURL><eventSubURL>/cms/e</eventSubURL></service>"
    "</serviceList></device></deviceList>"
    "</device></root>";

class ServiceTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ixmlParseBufferEx(kDescription, &doc), IXML_SUCCESS);
        // The description has no URLBase element, so the address passed here is the base for its
        // URLs. A result of 1 means the table was built.
        ASSERT_EQ(getServiceTable(reinterpret_cast<IXML_Node *>(doc), &table,
                                  "http://10.77.0.2:50308/description.xml"),
                  1);
    }
    void TearDown() override
    {
        freeServiceTable(&table);
        ixmlDocument_free(doc);
    }
    // GoogleTest runs TearDown even when an ASSERT in SetUp fails, so these starting values are
    // what the two frees may be given.
    IXML_Document *doc = nullptr;
    service_table table = {};
};

TEST_F(ServiceTableTest, ResolvesAgainstTheDescriptionUrlAndKeepsDocumentOrder)
{
    std::vector<std::string> ids;
    for (service_info *s = table.serviceList; s; s = s->next)
        ids.push_back(std::string(s->serviceType) + "|" + s->UDN);
    // The service without an id but with both URLs is absent, and the root device's services come
    // before those of the nested device.
    EXPECT_EQ(ids, (std::vector<std::string>{"urn:s:cds:1|uuid:root", "urn:s:y:1|uuid:root", "urn:s:cms:1|uuid:child"}));
    service_info *cds = table.serviceList;
    // A path that starts with a slash replaces the whole path of the base, so description.xml is
    // gone here.
    EXPECT_STREQ(cds->controlURL, "http://10.77.0.2:50308/DLNA/cdscontrol");
    // A relative path keeps the base's last segment.
    EXPECT_STREQ(cds->eventURL, "http://10.77.0.2:50308/description.xml/cdsevent");
    EXPECT_STREQ(cds->SCPDURL, "http://10.77.0.2:50308/DLNA/cdsdescription.xml");
    // The missing event URL is an empty string, not null.
    EXPECT_STREQ(cds->next->eventURL, "");
    EXPECT_EQ(cds->active, 1);
    EXPECT_EQ(table.endServiceList->next, nullptr);
    EXPECT_STREQ(table.endServiceList->serviceId, "urn:id:cms");
}

TEST_F(ServiceTableTest, LookUps)
{
    // The query is part of the key in both directions: an added ?x=1 misses, and so does /cms/c
    // without the ?a=1 it was declared with.
    EXPECT_EQ(FindServiceControlURLPath(&table, "/DLNA/cdscontrol"), table.serviceList);
    EXPECT_EQ(FindServiceControlURLPath(&table, "/DLNA/cdscontrol?x=1"), nullptr);
    EXPECT_EQ(FindServiceControlURLPath(&table, "/cms/c"), nullptr);
    EXPECT_NE(FindServiceControlURLPath(&table, "/cms/c?a=1"), nullptr);
    EXPECT_EQ(FindServiceEventURLPath(&table, "/description.xml/cdsevent"), table.serviceList);
    EXPECT_EQ(FindServiceEventURLPath(&table, "/y/e"), nullptr);
    EXPECT_EQ(FindServiceId(&table, "urn:id:cms", "uuid:child"), table.endServiceList);
    // The id exists, but under uuid:child; both id and UDN have to match.
    EXPECT_EQ(FindServiceId(&table, "urn:id:cms", "uuid:root"), nullptr);
}

// A request's path and query is looked up as it is where reading it again keeps it whole, and
// finds what the look-up by text finds; entries made otherwise are found by their URLs' text.
TEST_F(ServiceTableTest, LookUpByPathAsItIsFindsWhatTheTextFinds)
{
    // Besides the exact paths there are near misses: one letter short, a trailing slash, a query
    // too many or too few, and the path of the dropped service.
    const char *const kPaths[] = {"/DLNA/cdscontrol", "/DLNA/cdscontrol?x=1", "/DLNA/cdscontro", "/DLNA/cdscontrol/",
                                  "/cms/c", "/cms/c?a=1", "/y/c", "/x/c", "/"};
    for (const char *path : kPaths)
        EXPECT_EQ(FindServiceControlPathQuery(&table, path, strlen(path)), FindServiceControlURLPath(&table, path))
            << path;
    // Comparing the two look-ups would also pass if both found nothing, so this names the entry
    // expected.
    EXPECT_EQ(FindServiceControlPathQuery(&table, "/y/c", 4), table.serviceList->next);
    EXPECT_EQ(FindServiceControlPathQuery(nullptr, "/y/c", 4), nullptr);

    service_info *cms = table.endServiceList;
    // Puts the entry in the state of one whose path offsets were not read, so the look-up has to
    // fall back on the text of its URL. The length 10 covers the path and its query.
    cms->pathsRead = 0;
    cms->controlPathOffset = -1;
    EXPECT_EQ(FindServiceControlPathQuery(&table, "/cms/c?a=1", 10), cms);
    EXPECT_EQ(FindServiceControlURLPath(&table, "/cms/c?a=1"), cms);
    EXPECT_EQ(FindServiceEventURLPath(&table, "/cms/e"), cms);
}

TEST_F(ServiceTableTest, UrlBaseElementWinsAndRemoveByUdn)
{
    IXML_Document *other = nullptr;
    ASSERT_EQ(ixmlParseBufferEx("<root><URLBase>http://127.0.0.1:1/base/</URLBase><device><UDN>uuid:more</UDN>"
                                "<serviceList><service><serviceType>t</serviceType><serviceId>i</serviceId>"
                                "<SCPDURL>s.xml</SCPDURL><controlURL>c</controlURL><eventSubURL>e</eventSubURL>"
                                "</service></serviceList></device></root>",
                                &other),
              IXML_SUCCESS);
    // With no address passed, the base can only come from the URLBase element; the relative c then
    // becomes /base/c.
    ASSERT_EQ(addServiceTable(reinterpret_cast<IXML_Node *>(other), &table, nullptr), 1);
    EXPECT_STREQ(table.URLBase, "http://127.0.0.1:1/base/");
    EXPECT_STREQ(table.endServiceList->controlURL, "http://127.0.0.1:1/base/c");
    // Removing by the first description takes out the nested device's service as well as the
    // root's. One entry is left, so head and tail have to be the same.
    EXPECT_EQ(removeServiceTable(reinterpret_cast<IXML_Node *>(doc), &table), 1);
    ASSERT_NE(table.serviceList, nullptr);
    EXPECT_STREQ(table.serviceList->UDN, "uuid:more");
    EXPECT_EQ(table.endServiceList, table.serviceList);
    // The table still holds an entry made from this document and is freed later, in TearDown, so
    // that entry must not need the document any more.
    ixmlDocument_free(other);
}

subscription *newSub(const char *sid, int64_t expires, int active)
{
    // calloc leaves next and the remaining fields zero. Once linked, a node belongs to the
    // service's list, and the tests do not free it themselves.
    auto *s = static_cast<subscription *>(calloc(1, sizeof(subscription)));
    snprintf(s->sid, sizeof(s->sid), "%s", sid);
    s->expireTime = expires;
    s->active = active;
    return s;
}

TEST_F(ServiceTableTest, ExpiredSubscriptionsLeaveWhenWalkedPast)
{
    // The fake clock has to exist before now is read, so that the expiry times and the later
    // advance use the same time.
    FakeClock clock;
    const int64_t now = UpnpClock_WallSeconds();
    service_info *s = table.serviceList;
    subscription *c = newSub("uuid:c", 0, 1);
    subscription *b = newSub("uuid:b", now - 1, 1);
    subscription *a = newSub("uuid:a", now + 100, 0);
    a->next = b;
    b->next = c;
    s->subscriptionList = a;
    // The nodes are linked by hand, so the count has to be set by hand too.
    s->TotalSubscriptions = 3;
    EXPECT_EQ(GetFirstSubscription(s), c); // a inactive, b expired
    // Only the expired b has left the list. The inactive a was passed over but still counts, and
    // can be found by its SID below.
    EXPECT_EQ(s->TotalSubscriptions, 2);
    EXPECT_EQ(GetNextSubscription(s, c), nullptr);
    EXPECT_EQ(GetSubscriptionSID("uuid:a", s), a);
    // 200 seconds pass the 100 that a had left, while c, with an expiry time of 0, does not lapse.
    clock.advanceSeconds(200);
    EXPECT_EQ(GetSubscriptionSID("uuid:a", s), nullptr);
    EXPECT_EQ(s->TotalSubscriptions, 1);
    subscription copy;
    EXPECT_EQ(copy_subscription(c, &copy), HTTP_SUCCESS);
    EXPECT_STREQ(copy.sid, "uuid:c");
    EXPECT_EQ(copy.next, nullptr);
    // Releases what the copy holds; the struct itself is on the stack.
    freeSubscription(&copy);
    RemoveSubscriptionSID("uuid:c", s);
    EXPECT_EQ(s->subscriptionList, nullptr);
    EXPECT_EQ(s->TotalSubscriptions, 0);
}

TEST(ServiceTable, DescriptionWithoutRootHasNoTable)
{
    IXML_Document *doc = nullptr;
    ASSERT_EQ(ixmlParseBufferEx("<notroot/>", &doc), IXML_SUCCESS);
    service_table table = {};
    EXPECT_EQ(getServiceTable(reinterpret_cast<IXML_Node *>(doc), &table, nullptr), 0);
    // The table has to be fit for freeing even after a build that returned 0.
    freeServiceTable(&table);
    ixmlDocument_free(doc);
}

} // namespace
