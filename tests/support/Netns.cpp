#include "support/Netns.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

namespace qm::test {

bool inPrivateNetns()
{
    if (qgetenv("QM_IN_NETNS") != "1")
        return false;
    // Belt and braces: a namespace that netns-run made has no interface but lo (and its own veth pair).
    QFile f(QStringLiteral("/proc/net/dev"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QByteArray name = lines[i].trimmed().split(':').value(0);
        if (name.isEmpty())
            continue;
        if (name != "lo" && name != "qm0" && name != "qm1")
            return false;
    }
    return true;
}

} // namespace qm::test
