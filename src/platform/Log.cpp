/*
 * Turns text into log lines on standard error and blanks secret values in strings. Each log
 * variant reduces its input to bytes and a length and passes them to writeLine, which tidies line
 * breaks and writes under one process-wide mutex. maskSecrets stands apart: the log functions do
 * not call it, so a caller has to mask a line before logging it.
 */
#include "platform/Log.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace qm {

namespace {

// Built on first use, so logging also works from the constructors of other static objects.
std::mutex &logMutex()
{
    static std::mutex m;
    return m;
}

bool logIsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

void writeLine(const char *data, size_t size)
{
    // Many fixed texts begin or end with line breaks of their own: the log keeps their words and
    // no blank line.
    std::string out;
    out.reserve(size + 1);
    for (size_t i = 0; i < size; ++i) {
        if (!logIsLineBreak(data[i])) {
            out.push_back(data[i]);
        } else if (!out.empty() && out.back() != '\n') {
            // A run of breaks shrinks to one and leading breaks vanish: "\n\nA\r\n\r\nB\n" goes
            // out as "A\nB\n".
            out.push_back('\n');
        }
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    if (out.empty())
        return;
    out.push_back('\n');
    // Held until the last byte is out, since a partial write would otherwise let another thread's
    // text land mid-line.
    std::lock_guard<std::mutex> lock(logMutex());
    const char *p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

void log(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    writeLine(utf8.constData(), static_cast<size_t>(utf8.size()));
}

void log(std::string_view line)
{
    writeLine(line.data(), line.size());
}

void log(const char *line)
{
    writeLine(line, std::strlen(line));
}

void logf(const char *format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the length the full text needed, so a 3000-character result is cut to the
    // 2047 that fit before the terminator.
    writeLine(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

QString maskSecrets(const QString &line, std::initializer_list<QStringView> secretKeys)
{
    QString out = line;
    for (QStringView key : secretKeys) {
        // Escaped so that a key such as "a.b" matches literally.
        const QString k = QRegularExpression::escape(key.toString());
        // key="value" and key='value' (XML attributes, also after name="key" val="...").
        const QRegularExpression quoted(QStringLiteral("(\\b%1\\s*=\\s*)([\"'])(.*?)\\2").arg(k),
                                        QRegularExpression::CaseInsensitiveOption);
        out.replace(quoted, QStringLiteral("\\1\\2") + QLatin1String(kMaskedSecret) + QStringLiteral("\\2"));
        // <key>value</key>
        const QRegularExpression element(QStringLiteral("(<%1>)(.*?)(</%1>)").arg(k),
                                         QRegularExpression::CaseInsensitiveOption);
        out.replace(element, QStringLiteral("\\1") + QLatin1String(kMaskedSecret) + QStringLiteral("\\3"));
        // <p name="key" val="value"/>, the parameter form of speaker commands.
        const QRegularExpression param(QStringLiteral("(\\bname\\s*=\\s*([\"'])%1\\2[^>]*?\\bval\\s*=\\s*)([\"'])(.*?)\\3").arg(k),
                                       QRegularExpression::CaseInsensitiveOption);
        // Group 2 is the quote around the name and group 3 the one around the value, so the two
        // may differ.
        out.replace(param, QStringLiteral("\\1\\3") + QLatin1String(kMaskedSecret) + QStringLiteral("\\3"));
        // key=value up to a separator (query strings).
        const QRegularExpression bare(QStringLiteral("(\\b%1=)([^\"'&\\s][^&\\s]*)").arg(k),
                                      QRegularExpression::CaseInsensitiveOption);
        // The value may not start with a quote, which leaves the quoted forms handled above alone;
        // "key=abc&x=1" loses only "abc".
        out.replace(bare, QStringLiteral("\\1") + QLatin1String(kMaskedSecret));
    }
    return out;
}

} // namespace qm
