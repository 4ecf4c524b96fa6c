/*
 * Exercises the list, cast, call-by-name and text helpers of the qm namespace. Small Animal types
 * give the cast helpers base pointers to sort by class, and a QObject with invokable methods
 * receives the calls made by name. Each test builds its own data, so the tests share no state and
 * can run in any order. The moc output is included at the end because a Q_OBJECT class is declared
 * in this source file.
 */
#include "model/util/Categories.h"

#include <QSet>

#include <gtest/gtest.h>

#include <set>

namespace {

// The virtual destructor makes the type polymorphic, which a dynamic cast down from Animal
// requires.
struct Animal
{
    virtual ~Animal() = default;
};
struct Dog : Animal
{
};
// Two levels below Animal, so a cast to Dog must accept subclasses and not just the exact class.
struct Puppy : Dog
{
};
struct Cat : Animal
{
};

} // namespace

// Q_INVOKABLE enters the methods in the meta-object, where they can be found by name at run time.
class Responder : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE int twice(int value) { return 2 * value; }
    Q_INVOKABLE QString join(const QString &a, const QString &b) { return a + b; }
    // Returns nothing, so the counter is the proof that the call took place.
    Q_INVOKABLE void touch() { ++touched; }
    Q_INVOKABLE QVariant echo(const QVariant &value) { return value; }
    int touched = 0;
};

TEST(Categories, ListsAndCasts)
{
    const QList<int> numbers{1, 2, 3, 2};
    const auto squares = qm::arrayByTransformingObjectsUsingBlock<QString, int>(
        numbers, [](const int &n) { return QString::number(n * n); });
    ASSERT_TRUE(squares);
    EXPECT_EQ(*squares, (QList<QString>{"1", "4", "9", "4"}));
    // Without a block there is no list at all, which is different from an empty list.
    EXPECT_FALSE((qm::arrayByTransformingObjectsUsingBlock<QString, int>(numbers, {})));
    // Both 2s go, and the 5, which is not in the list, is ignored.
    EXPECT_EQ(qm::arrayByRemovingObjectsInArray(numbers, QList<int>{2, 5}), (QList<int>{1, 3}));
    EXPECT_EQ(qm::firstObjectOrNil(numbers), 1);
    EXPECT_EQ(qm::firstObjectOrNil(QList<int>()), std::nullopt);

    std::shared_ptr<Animal> puppy = std::make_shared<Puppy>();
    std::shared_ptr<Animal> cat = std::make_shared<Cat>();
    EXPECT_EQ(qm::castToClass<Dog>(puppy), puppy);
    EXPECT_EQ(qm::castToClass<Dog>(cat), nullptr);
    EXPECT_EQ(qm::castToClass<Dog>(cat.get()), nullptr);

    const QList<std::shared_ptr<Animal>> animals{cat, puppy, std::make_shared<Dog>()};
    std::set<std::shared_ptr<Animal>> dogs;
    qm::addObjectsFromArray<Dog>(dogs, animals);
    EXPECT_EQ(dogs.size(), 2u);
    EXPECT_EQ(dogs.count(cat), 0u);
    QSet<int> odd;
    qm::addObjectsFromArray<QSet<int>, int>(odd, numbers, [](const int &n) { return n % 2 == 1; });
    EXPECT_EQ(odd, (QSet<int>{1, 3}));

    // The list of animals holds cat as well, so the count is compared with its value just before
    // and not with a fixed number.
    const long owners = cat.use_count();
    auto weak = qm::weakReferenceMutableArrayWithcapacity<Animal>(4);
    weak.append(cat.get());
    EXPECT_EQ(cat.use_count(), owners); // not kept
}

TEST(Categories, PerformsOnlyWhatTheReceiverAnswersTo)
{
    Responder responder;
    EXPECT_EQ(qm::performSelectorIfRespondsTo(&responder, "twice", 21), QVariant(42));
    // The text "4" is converted to the int that the method takes.
    EXPECT_EQ(qm::performSelectorIfRespondsTo(&responder, "twice", QStringLiteral("4")), QVariant(8));
    EXPECT_EQ(qm::performSelectorIfRespondsTo(&responder, "join", QStringLiteral("a"), QStringLiteral("b")),
              QVariant(QStringLiteral("ab")));
    EXPECT_EQ(qm::performSelectorIfRespondsTo(&responder, "echo", QVariant(3.5)), QVariant(3.5));
    // A void method that ran gives a result holding an invalid QVariant; nullopt is kept for calls
    // that were not made.
    const auto none = qm::performSelectorIfRespondsTo(&responder, "touch");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->isValid());
    EXPECT_EQ(responder.touched, 1);
    EXPECT_EQ(qm::performSelectorIfRespondsTo(&responder, "missing"), std::nullopt);
    EXPECT_EQ(qm::performSelectorIfRespondsTo(&responder, "twice"), std::nullopt); // wrong arity
    EXPECT_EQ(qm::performSelectorIfRespondsTo(nullptr, "twice", 1), std::nullopt);
}

TEST(Categories, Texts)
{
    struct Article
    {
        const char *in;
        const char *out;
    };
    // An article goes only with a space after it, so "a" and "Anthem" stay whole. Cuts can follow
    // each other: "the a b" loses "the " and then "a ". Just one space is cut, which leaves "
    // End".
    const Article articles[] = {
        {"The Night", "Night"}, {"a", "a"},           {"Anthem", "Anthem"},   {"A Day", "Day"},
        {"the a b", "b"},       {"To The Top", "The Top"}, // "the" was tried before "to" was cut
        {"THE  End", " End"},   {"", ""},
    };
    for (const Article &a : articles)
        EXPECT_EQ(qm::removeArticlesFromBegining(QString::fromLatin1(a.in)), QString::fromLatin1(a.out)) << a.in;

    const std::pair<const char *, bool> special[] = {
        {"My List-2 ok", false}, {"a:b", true}, {"a.b", true}, {"a\\b", true}, {"a/b", true}, {"a*", true},
        {"\"q\"", true},         {"<x>", true}, {"a|b", true}, {"why?", true}, {"", false},   {"Grüße", false},
    };
    for (const auto &[text, expected] : special)
        EXPECT_EQ(qm::isStringWithSpecialCharacters(QString::fromUtf8(text)), expected) << text;

    EXPECT_TRUE(qm::hasPrefix(QStringLiteral("Hello"), QStringLiteral("he"), false));
    EXPECT_FALSE(qm::hasPrefix(QStringLiteral("Hello"), QStringLiteral("he"), true));
    // An empty prefix never matches, unlike QString::startsWith, which answers true for it.
    EXPECT_FALSE(qm::hasPrefix(QStringLiteral("Hello"), QStringLiteral(""), false));
    EXPECT_FALSE(qm::hasPrefix(QStringLiteral("Hello"), QStringLiteral(""), true));
    EXPECT_FALSE(qm::hasPrefix(QStringLiteral("oHello"), QStringLiteral("hello"), false));

    // The emoji takes two UTF-16 units, and both must go for "abcd" to remain.
    EXPECT_EQ(qm::stringByRemovingCharactersInSet(QStringLiteral("a-b c😀d"), QStringLiteral(" -😀")),
              QStringLiteral("abcd"));
    EXPECT_EQ(qm::stringByRemovingCharactersInSet(QStringLiteral("a1b2"), [](char32_t c) { return c >= '0' && c <= '9'; }),
              QStringLiteral("ab"));
}

#include "CategoriesTest.moc"
