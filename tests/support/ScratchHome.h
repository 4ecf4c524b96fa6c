#pragma once
// Points HOME and the XDG cache, config and data folders at a scratch home while it lives, and puts
// the earlier values back when it goes.

#include <QByteArray>
#include <QDir>
#include <QString>

#include <utility>
#include <vector>

namespace qm::test {

class ScratchHome {
public:
    explicit ScratchHome(const QString &home)
    {
        QDir().mkpath(home);
        for (const char *name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    }
    ~ScratchHome()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ScratchHome(const ScratchHome &) = delete;
    ScratchHome &operator=(const ScratchHome &) = delete;

private:
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace qm::test
