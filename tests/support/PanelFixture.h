#pragma once

#include "ClipStore.h"
#include "ContentView.h"
#include "WindowAlert.h"
#include "support/ClipStoreTestAccess.h"
#include "support/TempTree.h"
#include "support/Waits.h"
#include "support/WidgetHelpers.h"

#include <QAbstractButton>
#include <QDir>
#include <QList>
#include <QTest>

// A shown window over a temp tree whose store holds clips for files the test writes, seeded as
// an import leaves them but without inspecting media. Window alerts are answered from `answers`
// in order (then by their safe button) and recorded in `alerts`.
struct PanelFixture
{
    TempTree tree;
    ContentView view;
    QList<WindowAlert> alerts;
    QList<int> answers;

    PanelFixture()
    {
        view.setAlertRunner([this](QWidget *, const WindowAlert &alert) {
            alerts.append(alert);
            return answers.isEmpty() ? alert.safeIndex() : answers.takeFirst();
        });
        view.show();
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view, Waits::hangMs))
            QTest::qFail("the window did not become active", __FILE__, __LINE__);
    }

    ClipStore &store() { return *view.store(); }

    // Writes each file (its path as its bytes) and lists a clip for it, in this order; the
    // window redraws once at the end.
    QList<ClipFile> addClips(const QStringList &relativePaths)
    {
        QList<ClipFile> added;
        for (const QString &relative : relativePaths)
            added.append(ClipStoreTestAccess::add(store(), tree.write(relative, relative.toUtf8())));
        store().setSelectedIDs(store().selectedIDs());
        return added;
    }

    // Clips for files that are never written: for counts and drawing at scale.
    QList<ClipFile> addSyntheticClips(int count, const QString &folder = QStringLiteral("/nowhere/Card"))
    {
        QList<ClipFile> added;
        for (int i = 0; i < count; ++i) {
            added.append(ClipStoreTestAccess::add(
                store(), folder + QStringLiteral("/A%1C%2.MOV").arg(i / 1000, 3, 10, QLatin1Char('0')).arg(i % 1000, 3, 10, QLatin1Char('0'))));
        }
        store().setSelectedIDs(store().selectedIDs());
        return added;
    }

    template <typename T = QWidget>
    T *find(const QString &objectName)
    {
        return WidgetHelpers::findByName<T>(&view, objectName);
    }

    // A real mouse click on the middle of the named widget; false when it is missing or hidden.
    bool click(const QString &objectName)
    {
        QWidget *widget = find(objectName);
        if (!widget || !WidgetHelpers::isShownIn(widget, &view))
            return false;
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        return true;
    }

    // The names of the files in a folder of the tree, sorted.
    QStringList filesIn(const QString &relativeFolder = QString())
    {
        return QDir(tree.path(relativeFolder)).entryList(QDir::Files, QDir::Name);
    }
};
