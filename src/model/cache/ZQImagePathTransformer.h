#pragma once
// Turns a picture's address (text) into the picture, for bindings of image views. Only a picture
// the cache already holds is given; otherwise the cache's fetch just stores the picture, so that
// a later transformation (the next time the binding reads) finds it.

#include <QMetaType>
#include <QVariant>

class ZQCache;

class ZQImagePathTransformer
{
public:
    // Over `cache` (not owned), or the process-wide cache when null.
    explicit ZQImagePathTransformer(ZQCache *cache = nullptr);

    static QMetaType transformedValueClass() { return QMetaType::fromType<QString>(); }
    static bool allowsReverseTransformation() { return false; }

    // A QImage when `value` is address text the cache answers at once; an invalid QVariant else.
    QVariant transformedValue(const QVariant &value) const;

private:
    ZQCache *m_cache;
};
