#include "ThumbnailBank.h"

namespace {
// About two screenfuls of cards at twice the card size.
constexpr qsizetype scaledCacheBytes = 64 * 1024 * 1024;
} // namespace

ThumbnailBank::ThumbnailBank() : m_scaled(scaledCacheBytes) {}

void ThumbnailBank::insert(const QUuid &id, const QImage &image)
{
    if (image.isNull())
        return;
    m_images.insert(id, image);
}

void ThumbnailBank::remove(const QUuid &id)
{
    // Scaled copies of a removed id are never asked for again; the cache lets them age out.
    m_images.remove(id);
}

void ThumbnailBank::rekey(const QUuid &from, const QUuid &to)
{
    const auto found = m_images.constFind(from);
    if (found == m_images.cend())
        return;
    QImage image = *found;
    m_images.remove(from);
    m_images.insert(to, std::move(image));
}

void ThumbnailBank::clear()
{
    m_images.clear();
    m_scaled.clear();
}

QImage ThumbnailBank::value(const QUuid &id) const
{
    return m_images.value(id);
}

QImage ThumbnailBank::scaled(const QUuid &id, const QSize &pixelSize) const
{
    if (pixelSize.isEmpty())
        return {};
    const Key key{id, pixelSize};
    if (const QImage *cached = m_scaled.object(key))
        return *cached;
    const QImage master = value(id);
    if (master.isNull())
        return {};
    QImage image = master.size() == pixelSize
                       ? master
                       : master.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes());
    m_scaled.insert(key, new QImage(image), cost);
    return image;
}
