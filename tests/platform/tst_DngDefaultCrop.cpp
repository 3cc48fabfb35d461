/*
 * Builds small TIFF files in memory, in either byte order, and checks that
 * DngDefaultCrop::declaredSize returns the two values of tag 50720 from the raw image's directory
 * and an invalid QSize otherwise. Tiff encodes numbers in the chosen order and makes two-value
 * entries. Its bytes method lays the directories out back to back after the 8-byte header, with
 * longer values placed after them. When there is more than one directory, the first lists the rest
 * through a sub-directory entry. Each data row is written to a temporary file by TempTree, and the
 * test reads it back through the returned path.
 */
#include "DngDefaultCrop.h"

#include "support/TempTree.h"

#include <QTest>

#include <algorithm>

namespace {

struct Entry
{
    quint16 tag;
    quint16 type;
    // Number of values, not bytes: two SHORTs have count 2 and take 4 bytes.
    quint32 count;
    QByteArray value; // more than four bytes are placed after the directories
};

// TIFF field type codes: a SHORT takes 2 bytes, a LONG 4, and a RATIONAL two LONGs (numerator,
// then denominator).
enum : quint16 { shortType = 3, longType = 4, rationalType = 5 };

// A TIFF whose first directory lists the others as its sub-directories, as camera DNGs keep
// a preview first and the raw image in a sub-directory.
class Tiff
{
public:
    explicit Tiff(bool bigEndian)
        : m_bigEndian(bigEndian)
    {
    }

    // Keeps the low size bytes of value in this file's byte order; n(42, 2) gives 2A 00
    // little-endian and 00 2A big-endian.
    QByteArray n(quint32 value, int size) const
    {
        QByteArray b(size, '\0');
        for (int i = 0; i < size; ++i)
            b[i] = char(value >> (8 * (m_bigEndian ? size - 1 - i : i)));
        return b;
    }
    Entry shorts(quint16 tag, quint32 a, quint32 b) const { return {tag, shortType, 2, n(a, 2) + n(b, 2)}; }
    Entry longs(quint16 tag, quint32 a, quint32 b) const { return {tag, longType, 2, n(a, 4) + n(b, 4)}; }
    Entry rationals(quint16 tag, quint32 a, quint32 b, quint32 denominator) const
    {
        // Both values share one denominator, so 6016 with denominator 1 reads back as 6016.
        return {tag, rationalType, 2, n(a, 4) + n(denominator, 4) + n(b, 4) + n(denominator, 4)};
    }
    // Tag 254 with one LONG; the rows give 1 to the preview directory and 0 to the raw one.
    Entry subfileType(quint32 type) const { return {254, longType, 1, n(type, 4)}; }

    // Takes the directories by value, so appending the sub-directory entry leaves the caller's
    // lists untouched.
    QByteArray bytes(QList<QList<Entry>> directories) const
    {
        // Directory sizes first: the sub-directory entry joins the first one.
        const int subs = int(directories.size()) - 1;
        if (subs > 0)
            directories[0].append({330, longType, quint32(subs), {}});
        // at gets each directory's offset: 2 bytes of count, 12 per entry and 4 for the
        // next-directory offset. A one-entry preview plus the sub-directory entry and a
        // three-entry raw directory give at = {8, 38}, and placed values start at 80.
        QList<quint32> at;
        quint32 next = 8;
        for (const QList<Entry> &d : std::as_const(directories)) {
            at.append(next);
            next += quint32(2 + d.size() * 12 + 4);
        }
        QByteArray placed;
        // Appends a long value after all directories and returns the file offset it lands at;
        // values land in the order they are placed.
        auto place = [&](const QByteArray &value) {
            const quint32 offset = next + quint32(placed.size());
            placed += value;
            return offset;
        };
        QByteArray file = QByteArray(m_bigEndian ? "MM" : "II") + n(42, 2) + n(8, 4);
        for (QList<Entry> d : std::as_const(directories)) {
            // TIFF readers expect entries in ascending tag order; only the loop's copy d is
            // sorted, and sorting leaves the sizes computed above unchanged.
            std::sort(d.begin(), d.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
            file += n(quint32(d.size()), 2);
            for (const Entry &e : std::as_const(d)) {
                QByteArray value = e.value;
                // The sub-directory entry's value is filled only here, once every offset is known;
                // with one sub-directory it is 4 bytes and stays inline.
                if (e.tag == 330) {
                    for (int i = 1; i <= subs; ++i)
                        value += n(at[i], 4);
                }
                file += n(e.tag, 2) + n(e.type, 2) + n(e.count, 4);
                // Values of up to 4 bytes sit inline, zero-padded; two LONGs (8 bytes) or two
                // RATIONALs (16) are replaced by their placed offset.
                file += value.size() <= 4 ? value + QByteArray(4 - value.size(), '\0') : n(place(value), 4);
            }
            // Every directory's next-directory offset is zero, so the raw directory is reached
            // only through the sub-directory entry.
            file += n(0, 4);
        }
        return file + placed;
    }

private:
    bool m_bigEndian;
};

} // namespace

class TestDngDefaultCrop : public QObject
{
    Q_OBJECT

private slots:
    // Camera DNGs keep a small preview in the first directory and the raw image, with its
    // crop, in a sub-directory; the crop is read from the raw image's directory only.
    void declaredSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        for (const bool bigEndian : {false, true}) {
            const Tiff t(bigEndian);
            const char *order = bigEndian ? "big-endian" : "little-endian";
            const QList<Entry> preview = {t.subfileType(1)};
            QTest::addRow("%s, raw in a sub-directory", order)
                << t.bytes({preview, {t.subfileType(0), t.shorts(50719, 9, 7), t.shorts(50720, 3456, 2304)}})
                << QSize(3456, 2304);
            QTest::addRow("%s, rationals", order)
                << t.bytes({preview, {t.subfileType(0), t.rationals(50720, 6016, 4016, 1)}}) << QSize(6016, 4016);
            QTest::addRow("%s, raw in the main directory", order)
                << t.bytes({{t.longs(50720, 4000, 3000)}}) << QSize(4000, 3000);
            // The crop in the type-1 directory is ignored, and the raw directory has none, so no
            // size is expected.
            QTest::addRow("%s, only the preview declares one", order)
                << t.bytes({{t.subfileType(1), t.shorts(50720, 160, 120)}, {t.subfileType(0)}}) << QSize();
            QTest::addRow("%s, none", order) << t.bytes({preview, {t.subfileType(0)}}) << QSize();
            // A zero width gives an invalid size rather than 0 by 3000.
            QTest::addRow("%s, zero", order) << t.bytes({{t.shorts(50720, 0, 3000)}}) << QSize();
        }
        QTest::newRow("not a TIFF") << QByteArray(64, 'x') << QSize();
        // Only 20 bytes stay: the 8-byte header, the 2-byte entry count and 10 of the entry's 12
        // bytes.
        QTest::newRow("cut short") << Tiff(false).bytes({{Tiff(false).shorts(50720, 10, 10)}}).left(20) << QSize();
    }
    void declaredSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        TempTree tree;
        QCOMPARE(DngDefaultCrop::declaredSize(tree.write(QStringLiteral("RAW.DNG"), bytes)), size);
    }
};

QTEST_GUILESS_MAIN(TestDngDefaultCrop)
#include "tst_DngDefaultCrop.moc"
