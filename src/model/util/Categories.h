#pragma once
// Small extensions of lists, sets, texts and objects that the whole application uses. None keeps
// state. (The text-height measurement `sizeWithWidth` needs font metrics and lives with the views.)

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace qm {

// ---- lists

// The block's result for each element, in order; nothing for an absent block.
template <typename R, typename T>
std::optional<QList<R>> arrayByTransformingObjectsUsingBlock(const QList<T> &array,
                                                             const std::function<R(const T &)> &block)
{
    if (!block)
        return std::nullopt;
    QList<R> out;
    out.reserve(array.size());
    for (const T &element : array)
        out.append(block(element));
    return out;
}

// A copy without every element equal to one of `other`.
template <typename T>
QList<T> arrayByRemovingObjectsInArray(const QList<T> &array, const QList<T> &other)
{
    QList<T> out;
    for (const T &element : array) {
        if (!other.contains(element))
            out.append(element);
    }
    return out;
}

template <typename T>
std::optional<T> firstObjectOrNil(const QList<T> &array)
{
    if (array.isEmpty())
        return std::nullopt;
    return array.constFirst();
}

// A list that holds its elements without owning them.
template <typename T>
QList<T *> weakReferenceMutableArrayWithcapacity(qsizetype capacity)
{
    QList<T *> out;
    out.reserve(capacity);
    return out;
}
template <typename T>
QList<T *> weakReferenceMutableArray()
{
    return weakReferenceMutableArrayWithcapacity<T>(0);
}

// ---- objects

// The object as `Class` when it is one (or a subclass), else null.
template <typename Class, typename T>
std::shared_ptr<Class> castToClass(const std::shared_ptr<T> &object)
{
    return std::dynamic_pointer_cast<Class>(object);
}
template <typename Class, typename T>
Class *castToClass(T *object)
{
    return dynamic_cast<Class *>(object);
}

// ---- sets (anything with insert(): QSet, tsl::ordered_set, std::set)

// Adds, in the list's order, each element that is a `Class` or a subclass of it.
template <typename Class, typename Set, typename T>
void addObjectsFromArray(Set &set, const QList<std::shared_ptr<T>> &array)
{
    for (const auto &element : array) {
        if (std::dynamic_pointer_cast<Class>(element))
            set.insert(element);
    }
}
// Adds, in the list's order, each element for which the test answers YES.
template <typename Set, typename T>
void addObjectsFromArray(Set &set, const QList<T> &array, const std::function<bool(const T &)> &test)
{
    if (!test)
        return;
    for (const T &element : array) {
        if (test(element))
            set.insert(element);
    }
}

// Calls the invokable method or slot `method` (its name) of the receiver with no, one or two
// arguments, each converted to the parameter's type, and returns its result (invalid for no
// result). Nothing when the receiver has no such method or an argument does not convert.
std::optional<QVariant> performSelectorIfRespondsTo(QObject *receiver, const char *method);
std::optional<QVariant> performSelectorIfRespondsTo(QObject *receiver, const char *method, const QVariant &object);
std::optional<QVariant> performSelectorIfRespondsTo(QObject *receiver, const char *method, const QVariant &object,
                                                    const QVariant &other);

// ---- texts

// The text without every character (code point) for which `inSet` answers YES.
QString stringByRemovingCharactersInSet(const QString &text, const std::function<bool(char32_t)> &inSet);
// The text without every character of `characters`.
QString stringByRemovingCharactersInSet(const QString &text, const QString &characters);

// YES when the text holds one of . \ / : * " < > | ?
bool isStringWithSpecialCharacters(const QString &text);

// The articles "the", "to" and "a" (a set; this order is the one used).
QStringList articlesSet();
// Cuts each word followed by one space off the start of the text (without regard to case), each
// word tried once, in the list's order.
QString removeWordsFromBegining(const QString &text, const QStringList &words);
QString removeArticlesFromBegining(const QString &text);
// Case-sensitive: the plain prefix test; otherwise without regard to case. An empty prefix is NO.
bool hasPrefix(const QString &text, const QString &prefix, bool caseSensitive);

} // namespace qm
