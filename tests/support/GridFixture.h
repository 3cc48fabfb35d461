#pragma once

#include "ClipFileType.h"
#include "ClipGridView.h"
#include "ScrollAnchor.h"

#include "support/Waits.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTest>

// The thumbnail grid with a stand-in for the window around it: the values it is handed and the
// callbacks it calls, kept the way the window keeps them. Include only where the test links the
// views.
struct GridFixture
{
    // Clips written as "folder:count[:extension]" groups in list order, e.g. "A:2 B:1 A:1" or
    // "P:2:jpg"; folders are <root>/<name>, shown under root.
    static QList<ClipFile> makeClips(const QString &spec, const QString &root = QStringLiteral("/card"))
    {
        QList<ClipFile> clips;
        int serial = 0;
        for (const QString &group : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = group.split(QLatin1Char(':'));
            const QString extension = parts.size() > 2 ? parts[2] : QStringLiteral("mov");
            for (int i = 0; i < parts[1].toInt(); ++i) {
                ClipFile clip;
                clip.id = QUuid::createUuid();
                clip.sourceFolder = root + QLatin1Char('/') + parts[0];
                clip.displayFolder = root;
                clip.originalName = parts[0] + QString::number(++serial) + QLatin1Char('.') + extension;
                clip.url = clip.sourceFolder + QLatin1Char('/') + clip.originalName;
                clip.fileType = ClipFileType::classify(clip.url);
                clips.append(clip);
            }
        }
        return clips;
    }

    struct Move
    {
        QSet<QUuid> ids;
        QString folder;
    };

    ClipGridView grid;
    ScrollAnchor anchor;
    QList<ClipFile> clips;
    QSet<QUuid> selected;
    QHash<QUuid, QImage> hoverImages;
    QList<QUuid> taps;
    QList<QSet<QUuid>> shiftSelections;
    QList<Move> moves;
    QList<QStringList> imports;
    QList<QUuid> publishedFrames;

    explicit GridFixture(const QList<ClipFile> &list, QSize size = QSize(1200, 700))
    {
        grid.resize(size);
        grid.setAnchor(&anchor);
        grid.onTap = [this](const QUuid &id) {
            taps.append(id);
            if (!selected.remove(id))
                selected.insert(id);
            grid.setSelectedIDs(selected);
        };
        grid.onShiftSelect = [this](const QSet<QUuid> &ids) {
            shiftSelections.append(ids);
            selected.unite(ids);
            grid.setSelectedIDs(selected);
        };
        grid.onHoverImage = [this](const QUuid &id, const QImage &image) {
            publishedFrames.append(id);
            hoverImages.insert(id, image);
            grid.setHoverImages(hoverImages);
        };
        grid.onMoveClips = [this](const QSet<QUuid> &ids, const QString &folder) { moves.append({ids, folder}); };
        grid.onCollapsedFoldersChange = [this](const QSet<QString> &folders) { grid.setCollapsedFolders(folders); };
        grid.onImportDrop = [this](const QMimeData *mime) {
            QStringList paths;
            for (const QUrl &url : mime->urls())
                paths.append(url.toLocalFile());
            imports.append(paths);
        };
        grid.onReveal = [](const QString &) {};
        setClips(list);
    }

    void setClips(const QList<ClipFile> &list)
    {
        clips = list;
        grid.setClips(clips);
    }

    void select(const QList<int> &indexes)
    {
        selected.clear();
        for (int i : indexes)
            selected.insert(clips[i].id);
        grid.setSelectedIDs(selected);
    }

    bool show()
    {
        grid.show();
        return QTest::qWaitForWindowExposed(&grid, Waits::hangMs);
    }

    QWidget *viewport() { return grid.viewport(); }

    // A point on a card in the viewport: on its picture (at a share of its width) or its labels.
    QPoint onPicture(int clip, double across = 0.5)
    {
        const QRect card = grid.toViewport(*grid.cardRect(clips[clip].id));
        return QPoint(card.left() + int(across * (card.width() - 1)), card.top() + card.width() * 9 / 32);
    }
    QPoint onLabels(int clip)
    {
        const QRect card = grid.toViewport(*grid.cardRect(clips[clip].id));
        return QPoint(card.center().x(), card.bottom() - 8);
    }
    QPoint onHeader(const QString &folder)
    {
        const QRect header = grid.toViewport(*grid.headerRect(folder));
        return QPoint(header.right() - 20, header.bottom() - 6);
    }
    QPoint onCollapseButton(const QString &folder)
    {
        return grid.toViewport(*grid.collapseButtonRect(folder)).center();
    }

    void click(const QPoint &at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, at);
    }

    // The pointer moved over the grid without a button.
    void hover(const QPoint &at)
    {
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }

    // The events of a real double click: a click, then a second press that is the double click.
    void doubleClick(const QPoint &at)
    {
        click(at);
        QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A press, moves in steps and a release, as a hand drags.
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             modifiers);
            QApplication::sendEvent(viewport(), &move);
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, to);
    }

    QSet<QUuid> ids(const QList<int> &indexes) const
    {
        QSet<QUuid> result;
        for (int i : indexes)
            result.insert(clips[i].id);
        return result;
    }
};
