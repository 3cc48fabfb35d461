/*
 * Turns dropped or dragged URLs into local file paths. Every URL goes through localPath, which
 * keeps only file URLs of this machine and drops a trailing slash. paths and carriesLocalFiles
 * share that one test, so a drag is offered only what a drop would take. acceptAsCopy marks the
 * event separately.
 */
#include "LocalFileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace {

bool isThisMachine(const QString &host)
{
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // The machine's name is looked up once for the process; an empty name matches no host.
    static const QString machine = QSysInfo::machineHostName();
    return !machine.isEmpty() && host.compare(machine, Qt::CaseInsensitive) == 0;
}

QString localPath(const QUrl &url)
{
    // Another scheme or another host yields the empty path that both callers skip.
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0 || !isThisMachine(url.host()))
        return {};
    // Without its host the URL names the path alone, never a share on another machine.
    QUrl here = url;
    here.setHost(QString());
    QString path = here.toLocalFile();
    // A folder's URL may end in "/"; the path of the folder does not.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QStringList LocalFileDrop::paths(const QMimeData *mime)
{
    QStringList result;
    if (!mime || !mime->hasUrls())
        return result;
    for (const QUrl &url : mime->urls()) {
        const QString path = localPath(url);
        if (!path.isEmpty())
            result.append(path);
    }
    return result;
}

bool LocalFileDrop::carriesLocalFiles(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    for (const QUrl &url : mime->urls()) {
        if (!localPath(url).isEmpty())
            return true;
    }
    return false;
}

bool LocalFileDrop::acceptAsCopy(QDropEvent *event)
{
    if (!(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}
