// Feeds arbitrary bytes to the answer reader and walks whatever it builds.
#include "platform/AnswerReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto doc = qm::XmlDocument::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc)
        return 0;
    // Breadth first, without recursion, with a budget so that huge inputs stay quick.
    QList<qm::XmlElement> pending{doc->root()};
    int budget = 10000;
    while (!pending.isEmpty() && budget-- > 0) {
        const qm::XmlElement element = pending.takeFirst();
        const QString name = element.name();
        (void)element.text();
        (void)element.childText(name);
        (void)element.attribute(QStringLiteral("result"));
        for (const qm::XmlAttribute &attr : element.attributes())
            (void)element.attribute(attr.name);
        (void)element.firstChild(QStringLiteral("response")).children(QStringLiteral("item"));
        pending += element.children();
    }
    return 0;
}
