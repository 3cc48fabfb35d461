#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// One picture kept small for as long as the window lives, decoded again whenever it is shown.
// A photograph or a video frame is kept as a JPEG (full chroma, high quality); a drawing of few
// colours (a waveform, a placeholder) or a picture with transparency is kept exactly, packed
// without loss. Flat bands around a photograph (the bars beside a letterboxed still) stay out of
// its JPEG and come back exactly: the compression would smear the picture's edge into them.
// Encoding is the slow half: do it where the picture is made, off the GUI thread.
// A value: copies share their bytes; any thread may decode.
class CompactImage
{
public:
    CompactImage() = default;
    static CompactImage encode(const QImage &image);

    bool isNull() const { return m_kind == Kind::none; }
    // The picture's own pixel size and device pixel ratio.
    QSize size() const { return m_size; }
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    // The bytes kept, as the memory this picture costs.
    qsizetype byteCount() const { return m_bytes.size() + m_colours.size() * qsizetype(sizeof(QRgb)); }
    // True when decode() gives back exactly the pixels that were encoded.
    bool isExact() const { return m_kind != Kind::jpeg; }

    // The picture at its own size and device pixel ratio.
    QImage decode() const;
    // The picture stretched to exactly pixelSize, as cards and rows draw it. Keeps the device
    // pixel ratio.
    QImage decodeScaled(const QSize &pixelSize) const;

private:
    // A JPEG's picture reduced in the DCT so far as it still covers cover (on the whole canvas),
    // its bands painted in. Decodes into *spare and builds on *spareCanvas where they fit; the
    // blocks decoded are handed back in *spare.
    QImage decodeJpeg(const QSize &cover, bool fast, QImage *spare, QImage *spareCanvas) const;
    bool hasBands() const;

    enum class Kind : quint8 { none, jpeg, packed };
    Kind m_kind = Kind::none;
    QSize m_size;
    qreal m_devicePixelRatio = 1.0;
    QImage::Format m_format = QImage::Format_Invalid; // a packed picture's own format
    QRgb m_band = 0;                                  // a JPEG's bands, outside m_picture
    QList<QRgb> m_colours;                            // a packed picture's palette, if any
    QRect m_picture; // where a JPEG's picture lies: the whole of it when it has no bands
    QByteArray m_bytes;
};
