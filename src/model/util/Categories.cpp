/*
 * Calls QObject methods by name and trims or tests texts. The three public call functions pack
 * their arguments into a list and hand it to one shared helper, which searches the receiver's
 * meta-object, converts the arguments and runs the method. The text functions return new strings
 * and leave their input unchanged; article removal is word removal with a fixed word list.
 */
#include "model/util/Categories.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>

namespace qm {

namespace {

std::optional<QVariant> invoke(QObject *receiver, const char *method, const QVariantList &arguments)
{
    // An empty optional means nothing was called or the call failed; an optional holding an
    // invalid variant means a method without a result ran.
    if (!receiver || !method)
        return std::nullopt;
    const QMetaObject *meta = receiver->metaObject();
    const QByteArray name(method);
    // Inherited methods are counted too, base classes first. The first match on name and argument
    // count decides: if an argument then fails to convert, no other overload is tried.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() != name || candidate.parameterCount() != arguments.size()
            || candidate.methodType() == QMetaMethod::Signal || candidate.access() == QMetaMethod::Private)
            continue;
        // Arguments converted to the parameter types; they must outlive the call.
        QVariantList converted;
        for (int p = 0; p < arguments.size(); ++p) {
            QVariant value = arguments[p];
            const QMetaType type = candidate.parameterMetaType(p);
            if (type.id() != QMetaType::QVariant && !value.convert(type))
                return std::nullopt;
            converted.append(value);
        }
        // Two slots are enough because the callers below pass at most two arguments; unused slots
        // stay empty, which ends the argument list for Qt.
        QGenericArgument args[2];
        // Pointers are taken only after the list is complete, since a further append could move
        // the elements.
        for (int p = 0; p < converted.size(); ++p) {
            const QMetaType type = candidate.parameterMetaType(p);
            // A QVariant parameter takes the variant itself, any other its contents.
            const void *data = type.id() == QMetaType::QVariant ? static_cast<const void *>(&converted[p])
                                                                : converted[p].constData();
            args[p] = QGenericArgument(type.name(), data);
        }

        const QMetaType returnType = candidate.returnMetaType();
        const bool hasResult = returnType.isValid() && returnType.id() != QMetaType::Void;
        const bool returnsVariant = hasResult && returnType.id() == QMetaType::QVariant;
        // The variant is created with the return type beforehand, so the call has storage of the
        // right type to write into. A method returning QVariant writes over the variant itself.
        QVariant result = hasResult && !returnsVariant ? QVariant(returnType) : QVariant();
        void *resultData = returnsVariant ? static_cast<void *>(&result) : result.data();
        const QGenericReturnArgument ret =
            hasResult ? QGenericReturnArgument(returnType.name(), resultData) : QGenericReturnArgument();
        // A direct call runs in the caller's thread, so the result is filled in, and the argument
        // pointers are finished with, when it returns.
        if (!candidate.invoke(receiver, Qt::DirectConnection, ret, args[0], args[1]))
            return std::nullopt;
        return result;
    }
    return std::nullopt;
}

} // namespace

std::optional<QVariant> performSelectorIfRespondsTo(QObject *receiver, const char *method)
{
    return invoke(receiver, method, {});
}

std::optional<QVariant> performSelectorIfRespondsTo(QObject *receiver, const char *method, const QVariant &object)
{
    return invoke(receiver, method, {object});
}

std::optional<QVariant> performSelectorIfRespondsTo(QObject *receiver, const char *method, const QVariant &object,
                                                    const QVariant &other)
{
    return invoke(receiver, method, {object, other});
}

QString stringByRemovingCharactersInSet(const QString &text, const std::function<bool(char32_t)> &inSet)
{
    if (!inSet)
        return text;
    QString out;
    out.reserve(text.size());
    // Working on code points keeps a character outside the 16-bit range whole: its two halves are
    // tested, kept or dropped together.
    const QList<uint> codePoints = text.toUcs4();
    for (uint c : codePoints) {
        if (!inSet(c)) {
            const char32_t one = c;
            out += QString::fromUcs4(&one, 1);
        }
    }
    return out;
}

QString stringByRemovingCharactersInSet(const QString &text, const QString &characters)
{
    const QList<uint> set = characters.toUcs4();
    return stringByRemovingCharactersInSet(text, [&set](char32_t c) { return set.contains(uint(c)); });
}

bool isStringWithSpecialCharacters(const QString &text)
{
    // All of these fit in one UTF-16 unit, so testing unit by unit is enough.
    static const QString kSpecial = QStringLiteral(".\\/:*\"<>|?");
    return std::any_of(text.begin(), text.end(), [](QChar c) { return kSpecial.contains(c); });
}

QStringList articlesSet()
{
    return {QStringLiteral("the"), QStringLiteral("to"), QStringLiteral("a")};
}

QString removeWordsFromBegining(const QString &text, const QStringList &words)
{
    QString out = text;
    // Each cut works on what the previous one left, so order matters. With the articles, "The to
    // do" becomes "to do" and then "do", but "To the moon" stops at "the moon" because "the" was
    // already tried.
    for (const QString &word : words) {
        const QString prefix = word + QLatin1Char(' ');
        if (out.startsWith(prefix, Qt::CaseInsensitive))
            out = out.mid(prefix.size());
    }
    return out;
}

QString removeArticlesFromBegining(const QString &text)
{
    return removeWordsFromBegining(text, articlesSet());
}

bool hasPrefix(const QString &text, const QString &prefix, bool caseSensitive)
{
    // Qt's own test says that every text starts with an empty prefix, so this case is answered
    // first.
    if (prefix.isEmpty())
        return false;
    return text.startsWith(prefix, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

} // namespace qm
