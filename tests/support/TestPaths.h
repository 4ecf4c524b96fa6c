#pragma once
// Where a test finds its fixtures and may write its scratch files.

#include <QString>

namespace qm::test {

inline QString sourceDir() { return QStringLiteral(QM_TEST_SOURCE_DIR); }
inline QString fixturePath(const QString &relative) { return sourceDir() + QStringLiteral("/fixtures/") + relative; }

} // namespace qm::test
