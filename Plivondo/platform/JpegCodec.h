#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// libjpeg-turbo, used directly where Qt's reader cannot be steered: a picture decoded once,
// reduced in the DCT to just above the size it must cover, with its header read on the way;
// and pictures written with a chosen quality and chroma sampling. Any thread.
class JpegCodec
{
public:
    // What a JPEG's header declares.
    struct Header
    {
        QSize size;          // as stored, before any orientation
        int orientation = 1; // EXIF orientation, 1 to 8; 1 without an EXIF block
        bool overBudget = false; // not decoded: it needs more memory than its bytes earn
    };
    // Told the header, answers the size the picture must still cover once reduced (in the
    // stored orientation); an empty size decodes nothing.
    using Coverage = std::function<QSize(const Header &)>;
    // The inverse transform of a picture decoded at its full size: the fast one is a little less
    // exact, which shows only at the highest qualities. A reduced picture has a transform of its
    // own.
    enum class Transform { accurate, fast };

    // A progressive or multi-scan picture is decoded from coefficients kept for the whole of
    // it, two bytes each, whatever the DCT reduction: a few kilobytes that declare 15800x15800
    // would cost 750 MB and many seconds. A photograph earns that memory with the bytes of its
    // scans (even a smooth one compresses to more than a hundredth of its coefficients): 256 for
    // each byte, never less than 64 MB (21 megapixels at 4:2:0) nor more than 256 MB. Only the
    // scans count: comments and application segments carry no picture, and a megabyte of them
    // bought a 4 KB picture that declared 9400x9400 its 300 MB. The buffers are taken from the
    // memory budget that files read side by side share. Pictures read a row at a time need no
    // such buffers and are not limited by this.
    static qint64 bufferBudget(qint64 scanBytes);

    // The file's header into *header and, when coverage asks for one, its picture as stored
    // (orientation not applied), reduced by the largest of 1/2, 1/4 and 1/8 that keeps it
    // covering that size. Null without a picture: not a JPEG, an error, a colour model other
    // than grey, RGB or YCbCr, buffers beyond the budget (header->size stays invalid when the
    // header itself failed).
    static QImage readFile(const QString &path, Header *header, const Coverage &coverage);
    // A spare image of the right size and format is decoded into instead of new memory (fresh
    // pages cost a fault each); it is taken either way.
    static QImage readBytes(const QByteArray &bytes, Header *header, const Coverage &coverage,
                            Transform transform = Transform::accurate, QImage *spare = nullptr);

    // The opaque picture as a baseline JPEG; chroma kept at full resolution unless
    // subsampleChroma. Empty on an error.
    static QByteArray write(const QImage &image, int quality, bool subsampleChroma);

    // True when bytes start like a JPEG.
    static bool looksLikeJpeg(const QByteArray &firstBytes);
};
