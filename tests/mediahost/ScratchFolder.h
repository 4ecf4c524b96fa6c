/*
 * Gives a test a uniquely named folder under the system's temporary path and helpers that place
 * files in it. QTemporaryDir deletes the folder with its content when it is destroyed, so the
 * paths handed out hold only while the ScratchFolder lives.
 */
#pragma once
// A scratch folder for one test, removed afterwards.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {

class ScratchFolder
{
public:
    ScratchFolder() : m_dir(QDir::tempPath() + QStringLiteral("/qm_mediahost_XXXXXX")) {}
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // path()/relative, its folder made.
    QString file(const QString &relative) const
    {
        const QString p = path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(p).path());
        return p;
    }
    QString write(const QString &relative, const QByteArray &bytes) const
    {
        // file() comes first because QFile::open does not make missing folders.
        const QString p = file(relative);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
        f.write(bytes);
        return p;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace qm::test
