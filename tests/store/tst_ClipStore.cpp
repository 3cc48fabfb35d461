#include "ClipStore.h"

#include "support/ClipStoreTestAccess.h"
#include "support/PlaceholderInspection.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// Selection, tag assignment and removal on a store filled by an import of empty files.
class TestClipStore : public QObject
{
    Q_OBJECT

private:
    TempTree tree;

    // Three clips a.mov, b.mov, c.mov under one folder, in that order.
    QList<QUuid> loadThree(ClipStore &store)
    {
        for (const char *name : {"a.mov", "b.mov", "c.mov"})
            tree.write(QStringLiteral("shoot/") + QLatin1String(name), "x");
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree.path(QStringLiteral("shoot"))}, false);
        // Callers check that three came; a load that never ends leaves none.
        if (!loaded.wait(Waits::hangMs))
            return {};
        QList<QUuid> ids;
        for (const ClipFile &clip : store.clips())
            ids.append(clip.id);
        return ids;
    }

private slots:
    // The media facts of the empty files do not matter here.
    void initTestCase() { usePlaceholderInspection(); }

    void toggleAndSelectAll()
    {
        ClipStore store;
        const QUuid stranger = QUuid::createUuid();
        store.selectAll();
        QVERIFY(store.selectedIDs().isEmpty());

        // An id of no clip is still toggled in; toggling twice restores the selection.
        store.toggleSelection(stranger);
        QCOMPARE(store.selectedIDs(), QSet<QUuid>{stranger});
        store.toggleSelection(stranger);
        QVERIFY(store.selectedIDs().isEmpty());

        const QList<QUuid> ids = loadThree(store);
        QCOMPARE(ids.size(), 3);
        store.toggleSelection(stranger);
        store.toggleSelection(ids[1]);
        store.selectAll();  // replaces, does not add
        QCOMPARE(store.selectedIDs(), QSet<QUuid>(ids.begin(), ids.end()));
    }

    // The views hold the store's list and rebuild only when it is no longer the one they hold:
    // a change of the selection must leave the list itself alone, also while it is shared.
    void selectingLeavesTheClipListShared()
    {
        ClipStore store;
        QCOMPARE(loadThree(store).size(), 3);
        const QList<ClipFile> heldByAView = store.clips();
        store.selectAll();
        QVERIFY(store.clips().isSharedWith(heldByAView));
        store.toggleSelection(heldByAView.first().id);
        store.setSelectedIDs({});
        QVERIFY(store.clips().isSharedWith(heldByAView));
    }

    // The tags of the tag fields go to the selection a moment after the call, not at once: the
    // clips selected at the call get them 0.05 s later.
    void tagsArriveAFractionOfASecondLater()
    {
        ClipStore store;
        const QList<QUuid> ids = loadThree(store);
        QCOMPARE(ids.size(), 3);
        store.setSelectedIDs({ids[0]});
        // Three times over, so that one turn of the event loop delayed by a busy machine does
        // not decide; a tag that came at once would come well within 40 ms every time.
        for (int round = 0; round < 3; ++round) {
            store.setPrefixes({});
            QSignalSpy changed(&store, &ClipStore::changed);
            QElapsedTimer clock;
            clock.start();
            qint64 arrivedAfterMs = -1;
            QObject::connect(&store, &ClipStore::changed, &store, [&] {
                if (arrivedAfterMs < 0 && store.prefixes().contains(ids[0]))
                    arrivedAfterMs = clock.elapsed();
            });
            store.setPrefixForSelection(QStringLiteral("P"));
            QTRY_VERIFY_WITH_TIMEOUT(arrivedAfterMs >= 0, Waits::hangMs);
            QVERIFY2(arrivedAfterMs >= 40, qPrintable(QString::number(arrivedAfterMs) + " ms"));
            QObject::disconnect(&store, &ClipStore::changed, &store, nullptr);
        }
    }

    void tagsApplyToTheSelectionAtTheCall()
    {
        ClipStore store;
        const QList<QUuid> ids = loadThree(store);
        QCOMPARE(ids.size(), 3);
        store.setSelectedIDs({ids[0]});
        store.setPrefixForSelection(QStringLiteral("P"));
        // Nothing happens at once, and what is selected afterwards does not matter.
        QVERIFY(store.prefixes().isEmpty());
        store.setSelectedIDs({ids[1]});
        QTRY_COMPARE_WITH_TIMEOUT(store.prefixes().size(), 1, Waits::hangMs);
        QCOMPARE(store.prefixes().value(ids[0]), QStringLiteral("P"));
        QVERIFY(!store.prefixes().contains(ids[1]));
    }

    void tagsReplaceKeepAndStoreEmptyTexts()
    {
        ClipStore store;
        const QList<QUuid> ids = loadThree(store);
        QCOMPARE(ids.size(), 3);
        QSignalSpy changed(&store, &ClipStore::changed);

        store.setSelectedIDs({ids[0], ids[1]});
        store.setPrefixForSelection(QStringLiteral("Old"));
        store.setSuffixForSelection(QStringLiteral("S"));
        store.setPrefixForSelection(QStringLiteral("New"));
        QTRY_COMPARE_WITH_TIMEOUT(store.prefixes().value(ids[1]), QStringLiteral("New"), Waits::hangMs);
        QCOMPARE(store.suffixes().value(ids[0]), QStringLiteral("S"));
        QCOMPARE(store.suffixes().value(ids[1]), QStringLiteral("S"));

        // An empty tag is an entry of its own: the clip counts as pending.
        store.setSelectedIDs({ids[2]});
        store.setPrefixForSelection(QString());
        QTRY_VERIFY_WITH_TIMEOUT(store.prefixes().contains(ids[2]), Waits::hangMs);
        QCOMPARE(store.prefixes().value(ids[2]), QString());
        QVERIFY(!store.suffixes().contains(ids[2]));

        store.setSelectedIDs({ids[0], ids[2]});
        store.setPrefixAndSuffixForSelection(QStringLiteral("A"), QStringLiteral("B"));
        QTRY_COMPARE_WITH_TIMEOUT(store.suffixes().value(ids[2]), QStringLiteral("B"), Waits::hangMs);
        QCOMPARE(store.prefixes().value(ids[0]), QStringLiteral("A"));
        QCOMPARE(store.prefixes().value(ids[2]), QStringLiteral("A"));
        QCOMPARE(store.prefixes().value(ids[1]), QStringLiteral("New"));
        QCOMPARE(store.suffixes().value(ids[1]), QStringLiteral("S"));
        QVERIFY(changed.count() > 0);
    }

    void removeClipsDropsEverythingKeptUnderTheirIds()
    {
        ClipStore store;
        const QList<QUuid> ids = loadThree(store);
        QCOMPARE(ids.size(), 3);
        const QUuid stranger = QUuid::createUuid();
        store.setSelectedIDs({ids[0], ids[1], stranger});
        store.setPrefixes({{ids[0], QStringLiteral("P")}, {ids[2], QStringLiteral("Q")}, {stranger, QStringLiteral("Z")}});
        store.setSuffixes({{ids[0], QStringLiteral("S")}});
        store.setHoverImages({{ids[0], QImage(4, 4, QImage::Format_RGB32)}, {ids[1], QImage(4, 4, QImage::Format_RGB32)}});
        store.setAutoModeBatches({{QStringLiteral("/f"), QStringLiteral("p"), QStringLiteral("s")}});
        QSignalSpy changed(&store, &ClipStore::changed);

        store.removeClips({ids[0], stranger});

        QCOMPARE(store.clips().size(), 2);
        QCOMPARE(store.clips()[0].id, ids[1]);
        QCOMPARE(store.clips()[1].id, ids[2]);
        QCOMPARE(store.selectedIDs(), QSet<QUuid>{ids[1]});
        QCOMPARE(store.prefixes(), (QHash<QUuid, QString>{{ids[2], QStringLiteral("Q")}}));
        QVERIFY(store.suffixes().isEmpty());
        QCOMPARE(store.hoverImages().keys(), QList<QUuid>{ids[1]});
        QCOMPARE(store.autoModeBatches().size(), 1);
        QVERIFY(!store.isProcessing());
        QVERIFY(changed.count() >= 1);
    }

    void clearAllEmptiesTheListAndWhatBelongsToIt()
    {
        ClipStore store;
        const QList<QUuid> ids = loadThree(store);
        QCOMPARE(ids.size(), 3);
        // A move to undo and a picture for every clip, so that there is something to clear.
        store.moveClips({ids[0]}, tree.mkdir(QStringLiteral("elsewhere")));
        QTRY_VERIFY_WITH_TIMEOUT(!store.isProcessing(), Waits::hangMs);
        QCOMPARE(store.moveUndoStack().size(), 1);
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        for (const QUuid &id : ids)
            ClipStoreTestAccess::setThumbnail(store, id, picture);
        QCOMPARE(store.thumbnails().size(), 3);
        store.selectAll();
        store.setPrefixes({{ids[0], QStringLiteral("P")}});
        store.setSuffixes({{ids[1], QStringLiteral("S")}});
        store.setHoverImages({{ids[2], QImage(4, 4, QImage::Format_RGB32)}});
        const QList<AutoModeBatch> batches{{QStringLiteral("/f"), QStringLiteral("p"), QStringLiteral("s")}};
        store.setAutoModeBatches(batches);

        store.clearAll();

        QVERIFY(store.clips().isEmpty());
        QVERIFY(store.selectedIDs().isEmpty());
        QVERIFY(store.prefixes().isEmpty());
        QVERIFY(store.suffixes().isEmpty());
        QVERIFY(store.hoverImages().isEmpty());
        QVERIFY(store.thumbnails().isEmpty());
        QVERIFY(store.moveUndoStack().isEmpty());
        QCOMPARE(store.autoModeBatches(), batches);
        QVERIFY(!store.isLoading());
        QCOMPARE(store.processingLabel(), QString());
    }
};

QTEST_GUILESS_MAIN(TestClipStore)
#include "tst_ClipStore.moc"
