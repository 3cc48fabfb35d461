/*
 * Packs a clip's file URL and a private entry of this process's token and the clip id into drag
 * data, and reads the id back only when the entry starts with this process's token.
 */
#include "ClipDragData.h"

#include <QMimeData>
#include <QUrl>

QByteArray ClipDragData::processToken()
{
    // A function-local static: made on the first call and the same for the rest of the process.
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}

QMimeData *ClipDragData::make(const QUuid &clipID, const QString &path)
{
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    mime->setData(mimeType(), processToken() + ' ' + clipID.toByteArray(QUuid::WithoutBraces));
    return mime;
}

std::optional<QUuid> ClipDragData::clipOf(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(mimeType()))
        return std::nullopt;
    const QByteArray data = mime->data(mimeType());
    const QByteArray token = processToken();
    // The entry must hold the token, one space and at least one byte after it.
    if (data.size() <= token.size() || !data.startsWith(token) || data.at(token.size()) != ' ')
        return std::nullopt;
    const QUuid id = QUuid::fromString(QLatin1StringView(data.mid(token.size() + 1)));
    if (id.isNull())
        return std::nullopt;
    return id;
}
