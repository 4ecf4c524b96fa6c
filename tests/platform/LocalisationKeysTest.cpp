// Every localisation key the code and the interface files use has an English text, so that no
// window shows a key. Keys are collected from the source tree:
// - every string literal inside qm::localized(...), qtTrId(...) and QT_TRID_NOOP(...) (a key that
//   reaches qm::localized through a variable is marked where it is written: QT_TRID_NOOP("KEY"));
// - every literal anywhere with the shape of a key (HTS_..., COM_..., PC_APP_..., TV_..., OSD_...);
// - in .ui files, id-based strings (<string id="KEY">) and the "identifier" property of the
//   localisable controls.
// The English table is the one the application loads (the .qm that lrelease builds from
// resources/strings/quillmesh_en.ts).

#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

namespace qm::test::localisation_keys {
namespace {

const QString kEnglishTable = QStringLiteral("resources/strings/quillmesh_en.ts");

// Where each key is used: "path:line" entries, in the order found.
using KeyUses = QMap<QString, QStringList>;

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The value of a C++ string literal's body (between its quotes), escapes read.
QString literalValue(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        QChar c = body[i];
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            const QChar next = body[++i];
            switch (next.unicode()) {
            case 'n': c = QLatin1Char('\n'); break;
            case 't': c = QLatin1Char('\t'); break;
            default: c = next; break;
            }
        }
        out.append(c);
    }
    return out;
}

struct Literal
{
    qsizetype start; // offset of the opening quote
    QString value;
};

// The text with comments and the bodies of string literals blanked (line breaks kept, so offsets
// and lines stay), and its string literals, raw ones included.
struct Scanned
{
    QString code;
    QList<Literal> literals;
};

Scanned scan(const QString &text)
{
    Scanned out;
    out.code = text;
    QString &code = out.code;
    const qsizetype n = code.size();
    qsizetype i = 0;
    const auto blank = [&code](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (code[k] != QLatin1Char('\n'))
                code[k] = QLatin1Char(' ');
    };
    while (i < n) {
        const QChar c = code[i];
        const QChar next = i + 1 < n ? code[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype end = code.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') && (i == 0 || !isIdentifierChar(code[i - 1])
                       || QStringLiteral("u8L").contains(code[i - 1]))) {
            const qsizetype open = code.indexOf(QLatin1Char('('), i + 2);
            if (open < 0)
                break;
            const QString close = QLatin1Char(')') + code.mid(i + 2, open - i - 2) + QLatin1Char('"');
            qsizetype end = code.indexOf(close, open);
            end = end < 0 ? n : end;
            out.literals.append({i + 1, code.mid(open + 1, end - open - 1)});
            blank(i + 2, qMin(n, end + close.size() - 1));
            i = end + close.size();
        } else if (c == QLatin1Char('"')) {
            qsizetype k = i + 1;
            while (k < n && code[k] != QLatin1Char('"') && code[k] != QLatin1Char('\n'))
                k += code[k] == QLatin1Char('\\') ? 2 : 1;
            k = qMin(k, n);
            out.literals.append({i, literalValue(QStringView(code).mid(i + 1, k - i - 1))});
            blank(i + 1, k);
            i = k + 1;
        } else if (c == QLatin1Char('\'') && !(i > 0 && code[i - 1].isDigit())) {
            // A character literal ('"' opens no string); a quote after a digit separates digits.
            qsizetype k = i + 1;
            while (k < n && code[k] != QLatin1Char('\'') && code[k] != QLatin1Char('\n'))
                k += code[k] == QLatin1Char('\\') ? 2 : 1;
            k = qMin(k, n);
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

int lineAt(const QString &text, qsizetype offset)
{
    return int(QStringView(text).left(offset).count(QLatin1Char('\n'))) + 1;
}

// The keys of one C++ file, with the lines they stand on.
QList<QPair<QString, int>> keysInCode(const QString &text)
{
    static const QRegularExpression lookup(QStringLiteral("\\b(localized|qtTrId|QT_TRID_NOOP)\\s*\\("));
    static const QRegularExpression shape(QStringLiteral("^(HTS|COM|PC_APP|TV|OSD)_[A-Z0-9_]+$"));
    const Scanned scanned = scan(text);
    QList<QPair<QString, int>> keys;
    // Lookups: the literals inside the call's parentheses (literal bodies are blank in the code).
    for (auto it = lookup.globalMatch(scanned.code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype from = match.capturedEnd();
        qsizetype to = from;
        for (int depth = 1; to < scanned.code.size() && depth > 0; ++to) {
            if (scanned.code[to] == QLatin1Char('('))
                ++depth;
            else if (scanned.code[to] == QLatin1Char(')'))
                --depth;
        }
        for (const Literal &l : scanned.literals)
            if (l.start >= from && l.start < to)
                keys.append({l.value, lineAt(text, match.capturedStart())});
    }
    for (const Literal &l : scanned.literals)
        if (shape.match(l.value).hasMatch())
            keys.append({l.value, lineAt(text, l.start)});
    return keys;
}

// The keys of one interface file.
QList<QPair<QString, int>> keysInForm(const QString &text)
{
    static const QRegularExpression idBased(QStringLiteral("<string\\b[^>]*\\bid=\"([^\"]+)\""));
    static const QRegularExpression identifier(
        QStringLiteral("<property\\s+name=\"identifier\"[^>]*>\\s*<string[^>]*>([^<]+)</string>"));
    QList<QPair<QString, int>> keys;
    for (const QRegularExpression *form : {&idBased, &identifier})
        for (auto it = form->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QString key = match.captured(1);
            key.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&#10;"), QLatin1String("\n"));
            keys.append({key, lineAt(text, match.capturedStart())});
        }
    return keys;
}

KeyUses collectKeys(const QString &root)
{
    KeyUses uses;
    const QDir base(root);
    for (const char *folder : {"src", "app"}) {
        QDirIterator files(base.filePath(QLatin1String(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            const auto keys = path.endsWith(QLatin1String(".ui")) ? keysInForm(text) : keysInCode(text);
            for (const auto &[key, line] : keys) {
                const QString at = QStringLiteral("%1:%2").arg(base.relativeFilePath(path)).arg(line);
                if (!uses[key].contains(at))
                    uses[key].append(at);
            }
        }
    }
    return uses;
}

QString shown(const QString &key)
{
    return QString(key).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

TEST(LocalisationKeys, EveryKeyUsedHasAnEnglishText)
{
    const QString table = qm::Resources::rootDirectory() + QStringLiteral("/translations/quillmesh_en.qm");
    QTranslator english;
    ASSERT_TRUE(english.load(table)) << "the English table was not built: " << table.toStdString();
    const KeyUses uses = collectKeys(QStringLiteral(QM_TEST_SOURCE_DIR "/.."));
    ASSERT_GT(uses.size(), 100) << "the key collector found next to nothing: is the source tree where it was?";

    QStringList missing;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        if (english.translate(nullptr, it.key().toUtf8().constData()).isEmpty())
            missing << QStringLiteral("  \"%1\", used at %2").arg(shown(it.key()), it.value().join(QLatin1String(", ")));
    EXPECT_TRUE(missing.isEmpty()) << "Keys without an English text: add a <message id=\"...\"> with its text to "
                                   << kEnglishTable.toStdString() << "\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// The collector itself: what it must find, and what is no key.
TEST(LocalisationKeys, TheCollectorFindsLookupsMarksShapesAndFormsOnly)
{
    const struct
    {
        const char *code;
        QStringList keys;
    } cases[] = {
        {"x = qm::localized(\"Play Song\");", {"Play Song"}},
        {"x = qm::localized(QStringLiteral(\"About this Mix\"));", {"About this Mix"}},
        {"x = qm::localized(on ? \"COM_SID_CONNECTED\" : \"Failed (to) add\");",
         {"COM_SID_CONNECTED", "Failed (to) add", "COM_SID_CONNECTED"}},
        {"x = qm::localized(\n    \"Grouping.\\nPlease wait...\");", {"Grouping.\nPlease wait..."}},
        {"const char *k = QT_TRID_NOOP(\"Front Left\");", {"Front Left"}},
        {"t = qtTrId(\"No title\");", {"No title"}},
        {"call(\"HTS_SID_FAQ\");", {"HTS_SID_FAQ"}},
        {"// qm::localized(\"Commented out\")\n/* qm::localized(\"HTS_SID_GONE\") */", {}},
        {"log(\"a ( paren\"); x = qm::localized(\"Queue\"); y(\")\");", {"Queue"}},
        {"char q = '\"'; int n = 100'500; x = qm::localized(\"Playlist ended\");", {"Playlist ended"}},
        {"t = R\"(qm::localized(\"Not a call\"))\"; x = qm::localized(\"All\");", {"All"}},
        {"send(\"UICSetVolume\"); key(\"DMS_UUID_KEY\");", {}},
    };
    for (const auto &c : cases) {
        QStringList found;
        for (const auto &[key, line] : keysInCode(QString::fromUtf8(c.code)))
            found << key;
        EXPECT_EQ(found, c.keys) << c.code;
    }
    const QString form = QStringLiteral(
        "<widget class=\"ZQLocalizibleButton\" name=\"nextButton\">\n"
        " <property name=\"identifier\" stdset=\"0\"><string notr=\"true\">COM_SID_NEXT</string></property>\n"
        " <property name=\"text\"><string id=\"Play Album\">Play Album</string></property>\n"
        " <property name=\"objectName\"><string notr=\"true\">playButton</string></property>\n"
        "</widget>\n");
    const auto keys = keysInForm(form);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], qMakePair(QStringLiteral("Play Album"), 3));
    EXPECT_EQ(keys[1], qMakePair(QStringLiteral("COM_SID_NEXT"), 2));
}

} // namespace
} // namespace qm::test::localisation_keys
