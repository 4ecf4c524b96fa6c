/*
 * Archives values and object trees to bytes, reads them back, and checks that broken or hostile
 * input is refused with an error. TestItem and TestList describe their own fields through encode
 * and decode, while Impostor writes whatever fields a test gives it under a class name of the
 * test's choosing. The fixture registers all three once for the suite, since reading looks classes
 * up by name in a shared registry. Tests then go through roundTrip for input that must survive and
 * expectRefused for input that must not.
 */
#include "platform/Archive.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using qm::ArchiveArray;
using qm::ArchiveMap;
using qm::ArchiveValue;

namespace {

// Carries one field for each kind of value the coder handles, including a nested object of its own
// class and a free-form map. The keys in encode and decode have to match exactly, because fields
// are found by name and not by position.
class TestItem : public qm::Archivable
{
public:
    QString title;
    QString subtitle;
    int index = 0;
    qint64 size = 0;
    double rating = 0;
    bool playable = false;
    QByteArray art;
    std::shared_ptr<TestItem> parent;
    ArchiveMap extra;

    QString archiveClassName() const override { return QStringLiteral("TestItem"); }
    void encode(qm::ArchiveEncoder &coder) const override
    {
        coder.encode(QStringLiteral("title"), title);
        coder.encode(QStringLiteral("subtitle"), subtitle);
        coder.encode(QStringLiteral("index"), index);
        coder.encode(QStringLiteral("size"), size);
        coder.encode(QStringLiteral("rating"), rating);
        coder.encode(QStringLiteral("playable"), playable);
        coder.encode(QStringLiteral("art"), art);
        coder.encode(QStringLiteral("parent"), parent);
        coder.encode(QStringLiteral("extra"), extra);
    }
    // Returns true whatever the fields hold. The refusals that the tests expect for fields of the
    // wrong type therefore have to come from the decoder noticing the mismatch, not from this
    // result.
    bool decode(const qm::ArchiveDecoder &coder)
    {
        title = coder.decodeText(QStringLiteral("title"));
        subtitle = coder.decodeText(QStringLiteral("subtitle"));
        index = coder.decodeInt(QStringLiteral("index"));
        size = coder.decodeInt64(QStringLiteral("size"));
        rating = coder.decodeDouble(QStringLiteral("rating"));
        playable = coder.decodeBool(QStringLiteral("playable"));
        art = coder.decodeData(QStringLiteral("art"));
        parent = coder.decodeObject<TestItem>(QStringLiteral("parent"));
        extra = coder.decodeMap(QStringLiteral("extra"));
        return true;
    }
};

// Unlike TestItem, this class can turn itself down: decode gives false when the name is missing or
// empty, which is how the tests reach a refusal made by the class itself.
class TestList : public qm::Archivable
{
public:
    QString name;
    QList<std::shared_ptr<TestItem>> items;

    QString archiveClassName() const override { return QStringLiteral("TestList"); }
    void encode(qm::ArchiveEncoder &coder) const override
    {
        coder.encode(QStringLiteral("name"), name);
        coder.encode(QStringLiteral("items"), items);
    }
    bool decode(const qm::ArchiveDecoder &coder)
    {
        name = coder.decodeText(QStringLiteral("name"));
        items = coder.decodeObjects<TestItem>(QStringLiteral("items"));
        // A list without a name is no list.
        return !name.isEmpty();
    }
};

// Writes what a class of another name would, for archives that a reader must refuse.
class Impostor : public qm::Archivable
{
public:
    // Returned as the archived class name, so setting it to "TestItem" makes a reader hand these
    // fields to TestItem::decode. Tests change it and fields between archives and reuse the same
    // object.
    QString className;
    ArchiveMap fields;
    // Holds a pointer back to the object when a test needs a cycle. Such an object owns itself, so
    // the pointer must be reset before the test ends or the object is never freed.
    std::shared_ptr<qm::Archivable> self;

    QString archiveClassName() const override { return className; }
    void encode(qm::ArchiveEncoder &coder) const override
    {
        // The map's entries become the object's own fields, each under its own key, so a reader
        // sees them just as it would see fields written by a real class.
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            coder.encode(it.key(), it.value());
        if (self)
            coder.encode(QStringLiteral("self"), self);
    }
};

class ArchiveTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The registry is reached through static calls,
    // so the classes stay registered for all the tests and need no fixture object.
    static void SetUpTestSuite()
    {
        qm::ArchiveRegistry::registerClass<TestItem>(QStringLiteral("TestItem"));
        qm::ArchiveRegistry::registerClass<TestList>(QStringLiteral("TestList"));
        // Archivable so that its archives can be written; reading one refuses it.
        qm::ArchiveRegistry::registerClass(QStringLiteral("Impostor"), [](const qm::ArchiveDecoder &) { return nullptr; });
    }

    // Uses EXPECT and not ASSERT because a function that returns a value cannot contain a fatal
    // assertion. The value is therefore returned even after a failure, and callers still check it.
    static ArchiveValue roundTrip(const ArchiveValue &root)
    {
        const QByteArray data = qm::Archive::archivedData(root);
        EXPECT_FALSE(data.isEmpty());
        std::optional<QString> error;
        ArchiveValue back = qm::Archive::unarchive(data, error);
        EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
        return back;
    }

    // Both halves matter: an error must be reported, and no partly read value may come back with
    // it. The label tells apart the many inputs that pass through here.
    static void expectRefused(const QByteArray &data, const char *what)
    {
        std::optional<QString> error;
        const ArchiveValue value = qm::Archive::unarchive(data, error);
        EXPECT_TRUE(error.has_value()) << what;
        EXPECT_TRUE(value.isNull()) << what;
    }

    // The first item sets every field to a telling value, while the second sets only its title, so
    // one archive covers both full and default fields.
    static std::shared_ptr<TestList> sampleList()
    {
        auto album = std::make_shared<TestItem>();
        album->title = QStringLiteral("Album");
        auto first = std::make_shared<TestItem>();
        first->title = QStringLiteral("Tom & Jerry's <song>");
        // Empty but not null, in contrast to the second item's untouched subtitle. The object tree
        // test checks that the two stay distinct.
        first->subtitle = QStringLiteral("");
        first->index = -3;
        // Too large for 32 bits, so a size narrowed to int anywhere on the way would show.
        first->size = 5'000'000'000LL;
        first->rating = 4.5;
        first->playable = true;
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        first->art = QByteArray("\x00\x01\xff", 3);
        first->parent = album;
        first->extra = {{QStringLiteral("ids"), ArchiveArray{1, 2, ArchiveArray{QStringLiteral("x")}}}};
        auto second = std::make_shared<TestItem>();
        second->title = QStringLiteral("Second");
        auto list = std::make_shared<TestList>();
        list->name = QStringLiteral("Favourites");
        list->items = {first, second};
        return list;
    }
};

} // namespace

TEST_F(ArchiveTest, RoundTripsNestedArraysAndMaps)
{
    const ArchiveMap inner{{QStringLiteral("key with spaces/and slash"), QStringLiteral("v")},
                           {QStringLiteral("n"), ArchiveValue()},
                           {QStringLiteral("deep"), ArchiveArray{ArchiveArray{ArchiveArray{3.0, false}}}}};
    // Twelve elements, one or more for each kind of value, with empty containers and containers
    // inside containers. Later lines pick elements by position, so index 8 has to remain the inner
    // map.
    const ArchiveValue root = ArchiveArray{
        QStringLiteral("text"), QStringLiteral(""), 42, qint64(-9'000'000'000LL), 0.25, true, QByteArray("bytes"),
        ArchiveValue(), inner, ArchiveArray{}, ArchiveMap{}, ArchiveArray{inner, ArchiveArray{1, 2}},
    };
    const ArchiveValue back = roundTrip(root);
    EXPECT_TRUE(back == root);
    const ArchiveArray array = back.toArray();
    ASSERT_EQ(array.size(), 12);
    EXPECT_EQ(array[1].type(), ArchiveValue::Type::Text);
    EXPECT_EQ(array[3].toInt(), -9'000'000'000LL);
    // Follows the three nested arrays down to 3.0. A double with no fraction could easily come
    // back as an integer, so the type is checked and not just the number.
    EXPECT_EQ(array[8].toMap().value(QStringLiteral("deep")).toArray()[0].toArray()[0].toArray()[0].type(),
              ArchiveValue::Type::Double);

    // The root may also be a bare value, without an array or map around it.
    EXPECT_TRUE(roundTrip(QStringLiteral("just text")) == ArchiveValue(QStringLiteral("just text")));
}

TEST_F(ArchiveTest, RoundTripsAnObjectTree)
{
    // The null after the list must keep its place, so the array comes back with two elements and
    // not one.
    const ArchiveValue back = roundTrip(ArchiveArray{sampleList(), ArchiveValue()});
    const ArchiveArray root = back.toArray();
    ASSERT_EQ(root.size(), 2);
    const auto list = root[0].toObject<TestList>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(root[1].isNull());
    EXPECT_EQ(list->name, QStringLiteral("Favourites"));
    ASSERT_EQ(list->items.size(), 2);

    // A reference is enough here, as list keeps the items alive until the test ends.
    const TestItem &first = *list->items[0];
    EXPECT_EQ(first.title, QStringLiteral("Tom & Jerry's <song>"));
    EXPECT_FALSE(first.subtitle.isNull());
    EXPECT_TRUE(first.subtitle.isEmpty());
    EXPECT_EQ(first.index, -3);
    EXPECT_EQ(first.size, 5'000'000'000LL);
    EXPECT_EQ(first.rating, 4.5);
    EXPECT_TRUE(first.playable);
    EXPECT_EQ(first.art, QByteArray("\x00\x01\xff", 3));
    ASSERT_TRUE(first.parent);
    EXPECT_EQ(first.parent->title, QStringLiteral("Album"));
    // Three elements: the numbers 1 and 2, and the nested array counted as one.
    EXPECT_EQ(first.extra.value(QStringLiteral("ids")).toArray().size(), 3);

    // Fields that were never set come back at their defaults: a null text stays null rather than
    // becoming empty, and a missing parent stays a null pointer.
    const TestItem &second = *list->items[1];
    EXPECT_TRUE(second.subtitle.isNull());
    EXPECT_FALSE(second.parent);
    EXPECT_FALSE(second.playable);
}

TEST_F(ArchiveTest, RefusesClassesOutsideTheRegistryAndFieldsOfTheWrongType)
{
    // A name that was never registered: written under a registered one of the same length, then renamed.
    auto impostor = std::make_shared<Impostor>();
    impostor->className = QStringLiteral("TestItem");
    QByteArray data = qm::Archive::archivedData(ArchiveArray{impostor});
    ASSERT_FALSE(data.isEmpty());
    // CBOR stores a text's length in front of it. Both names have eight characters, so the bytes
    // remain well formed and the name is the only thing wrong with them.
    data.replace("TestItem", "EvilItem");
    expectRefused(data, "unknown class");

    struct Case { const char *what; ArchiveMap fields; };
    // Each entry is written as the fields of a supposed TestItem. The large integer is 2^40, or
    // 1,099,511,627,776, far above the int limit of 2,147,483,647. The last entry is a sound
    // TestList, placed where decodeObject asks for a TestItem.
    const Case cases[] = {
        {"text where an int belongs", {{QStringLiteral("index"), QStringLiteral("7")}}},
        {"int beyond the int range", {{QStringLiteral("index"), qint64(1) << 40}}},
        {"int where a text belongs", {{QStringLiteral("title"), 7}}},
        {"map where an object belongs", {{QStringLiteral("parent"), ArchiveMap{}}}},
        {"object of another class", {{QStringLiteral("parent"), sampleList()}}},
    };
    for (const Case &c : cases) {
        impostor->fields = c.fields;
        expectRefused(qm::Archive::archivedData(ArchiveArray{impostor}), c.what);
    }
    // A class that refuses its fields, here and nested.
    impostor->className = QStringLiteral("TestList");
    // With no fields at all, the name reads as empty and TestList::decode returns false.
    impostor->fields = {};
    expectRefused(qm::Archive::archivedData(impostor), "nameless list");
    auto list = sampleList();
    list->items[0]->parent = nullptr;
    impostor->className = QStringLiteral("Impostor");
    // Puts the object under an item's extra map, inside an array. Its factory returns null, and
    // that one failure has to travel up through array, map, item and list until the whole archive
    // is refused.
    list->items[0]->extra = {{QStringLiteral("x"), ArchiveArray{impostor}}};
    expectRefused(qm::Archive::archivedData(list), "refused deep inside");
}

TEST_F(ArchiveTest, RefusesDamagedAndTruncatedData)
{
    const QByteArray data = qm::Archive::archivedData(sampleList());
    ASSERT_FALSE(data.isEmpty());
    // Tries every proper prefix, starting with no bytes at all and ending one byte short of the
    // whole.
    for (qsizetype n = 0; n < data.size(); ++n)
        expectRefused(data.left(n), "truncated");
    expectRefused(data + '\0', "trailing byte");
    expectRefused(QByteArray("not an archive"), "text");
    expectRefused(QCborValue(QCborMap{{QStringLiteral("$top"), 1}}).toCbor(), "foreign CBOR");
    // A version that is no integer is refused as such, never converted (NaN and 1e300 have no
    // 64-bit value; 1.0 is not how a version is written).
    for (const QCborValue &version : {QCborValue(qQNaN()), QCborValue(1e300), QCborValue(-1e300), QCborValue(1.0),
                                      QCborValue(QStringLiteral("1")), QCborValue(2)}) {
        // Built by hand with the archive's three keys, so that nothing but the version changes
        // from one case to the next.
        const QCborMap archive{{QStringLiteral("$archiver"), QStringLiteral("QuillmeshKeyedArchive")},
                               {QStringLiteral("$version"), version},
                               {QStringLiteral("$top"), 1}};
        expectRefused(QCborValue(archive).toCbor(), "odd version");
    }

    // Flipped bytes either read as some archive or are refused; they never take the process down.
    QRandomGenerator random(12345);
    // The fixed seed makes each run damage the same bytes. A round overwrites one to four
    // positions, and a new byte may equal the old one, so either outcome is accepted and neither
    // the error nor the value is checked.
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = data;
        for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
            damaged[qsizetype(random.bounded(int(damaged.size())))] = char(random.bounded(256));
        std::optional<QString> error;
        (void)qm::Archive::unarchive(damaged, error);
    }
}

TEST_F(ArchiveTest, RefusesAbsurdNesting)
{
    // Writing: a cycle, and plain nesting past the limit.
    auto cycle = std::make_shared<Impostor>();
    cycle->className = QStringLiteral("Impostor");
    cycle->self = cycle;
    // An empty result is how the writer reports failure. Without a bound on depth, encoding this
    // object would call itself without end.
    EXPECT_TRUE(qm::Archive::archivedData(cycle).isEmpty());
    // Breaks the ownership cycle so that the object can be freed.
    cycle->self.reset();

    // The innermost value is a plain 1, and each pass wraps it in one more array, which ends five
    // levels past the limit.
    ArchiveValue nested = 1;
    for (int i = 0; i < qm::Archive::kMaximumDepth + 5; ++i)
        nested = ArchiveArray{nested};
    EXPECT_TRUE(qm::Archive::archivedData(nested).isEmpty());

    // Reading: a sound archive whose top value is nested past the limit, and far past it.
    const QByteArray header = qm::Archive::archivedData(0);
    // The integer 0 is the single byte 0 in CBOR, so the archive must end with it. The splicing
    // below relies on that byte being the whole top value.
    ASSERT_TRUE(header.endsWith('\0'));
    for (int depth : {qm::Archive::kMaximumDepth + 5, 200000}) {
        // Swaps the final 0 for a chain of arrays around a new 0. With a depth of 2 the bytes
        // would be 81 81 00, which is [[0]]. The larger depth would exhaust the stack of a reader
        // that recursed without a limit.
        QByteArray deep = header.left(header.size() - 1);
        deep += QByteArray(depth, '\x81'); // arrays of one element
        deep += '\0';
        expectRefused(deep, "deep nesting");
    }
}
