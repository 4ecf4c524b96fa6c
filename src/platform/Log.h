#pragma once
// Plain text log lines on standard error; the application shell redirects it to its log file.

#include <QString>

#include <initializer_list>
#include <string_view>

namespace qm {

// Writes one line (a newline is added) to standard error, whole, from any thread. Line breaks at
// its start and end and runs of them inside leave no blank line; an empty message is not written.
void log(const QString &line);
void log(std::string_view line);
void log(const char *line);

// printf-style convenience for the plain C++ layers.
void logf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the value of every `key="value"`, `key='value'`, `key=value`, `<key>value</key>` or
// `name="key" val="value"` whose key
// is one of `secretKeys` (compared without case) by "****", so that a line can be logged.
QString maskSecrets(const QString &line, std::initializer_list<QStringView> secretKeys);

// The masked stand-in for a secret value.
inline constexpr const char *kMaskedSecret = "****";

} // namespace qm
