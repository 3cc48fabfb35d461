/*
 * Shows one file at a time as a decoded still, as played media, or as a video's first frame.
 * showItem starts a new generation and stops the player. An image is then decoded on the
 * one-thread pool; other files are first checked off-thread for readability. Each worker posts its
 * result to the GUI thread, which drops it if the generation has moved on. A player failure falls
 * back to the first frame, and setContent keeps the stack, the pane and contentChanged in step
 * with m_content.
 */
#include "PreviewWindow.h"

#include "ClipFileType.h"
#include "FileName.h"
#include "FrameGrabber.h"
#include "MediaAsset.h"
#include "Fonts.h"
#include "Palette.h"
#include "RegularFile.h"
#include "StillImage.h"
#include "TextLine.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QStackedLayout>
#include <QUrl>
#include <QVideoWidget>

namespace {

// Qt Multimedia's own FFmpeg backend reads what our inspection reads and needs no system codec
// plugins; it is chosen unless the user asked for another.
void chooseMediaBackend()
{
    // The static initialiser runs once per process from the first constructor, so the variable is
    // set before this window makes its player.
    static const bool chosen = [] {
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    Q_UNUSED(chosen);
}

} // namespace

// The picture fitted into the window, or the file's name where there is none.
class PreviewWindow::StillPane : public QWidget
{
public:
    explicit StillPane(PreviewWindow *window) : QWidget(window), m_window(window) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::black());
        const QImage &picture = m_window->picture();
        if (!picture.isNull()) {
            // Logical size scaled to the largest same-shaped box in the pane: 2560×1440 in an
            // 800×480 pane becomes 800×450, centred with 15 pixels above and below.
            QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatio();
            shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
            QRectF box(QPointF(0, 0), shown);
            box.moveCenter(QRectF(rect()).center());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(box, picture);
            return;
        }
        // While a decode or the readability check runs, the pane stays black instead of showing
        // the name.
        if (m_window->content() == Content::loading)
            return;
        TextLine::paint(painter, rect().adjusted(16, 0, -16, 0), FileName::lastComponent(m_window->path()),
                        Fonts::monospaced(14), Palette::grey(0.6), Qt::ElideMiddle, Qt::AlignHCenter);
    }

private:
    PreviewWindow *m_window;
};

PreviewWindow::PreviewWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    chooseMediaBackend();
    setObjectName(QStringLiteral("previewWindow"));
    resize(800, 480);
    m_pool.setMaxThreadCount(1);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stillPane = new StillPane(this);
    m_video = new QVideoWidget(this);
    m_stack->addWidget(m_stillPane);
    m_stack->addWidget(m_video);

    m_player = new QMediaPlayer(this);
    m_player->setVideoOutput(m_video);
    // Both signals end in playerFailed, which ignores them unless the player is what is shown, so
    // a report about an old source changes nothing.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            playerFailed();
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            playerFailed();
    });
}

PreviewWindow::~PreviewWindow()
{
    ++m_generation;
    m_pool.waitForDone();
}

void PreviewWindow::showItem(const QString &path)
{
    ++m_generation;
    stopPlayer();
    m_path = path;
    m_picture = QImage();
    // A title reads "[*]" as the place of a modified mark; a name that holds it keeps it.
    setWindowTitle(TextLine::singleLine(FileName::lastComponent(path)).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));

    // A FIFO or device under a media name would block whatever reads it.
    if (!RegularFile::isRegular(path)) {
        setContent(Content::unavailable);
        return;
    }
    if (ClipFileType::classify(path) == ClipFileType::image) {
        setContent(Content::loading);
        decodeOffThread(path, false);
        return;
    }
    // The player is handed only what libav reads: some players crash on a file they cannot open.
    setContent(Content::loading);
    // The generation is captured by value; an item shown or a hide in the meantime makes this
    // answer count for nothing.
    const quint64 generation = m_generation;
    m_pool.start([this, path, generation] {
        const bool readable = MediaAsset(path).isReadable();
        QMetaObject::invokeMethod(
            this,
            [this, readable, generation] {
                if (generation != m_generation)
                    return;
                // An unreadable file still gets a first-frame attempt if it is classed as video;
                // anything else ends as unavailable.
                if (readable)
                    startPlayer();
                else
                    showFirstFrameInstead();
            },
            Qt::QueuedConnection);
    });
}

void PreviewWindow::startPlayer()
{
    // Sound plays where the machine has an output; without one the player stays silent.
    const bool canSound = !QMediaDevices::audioOutputs().isEmpty();
    // The audio output is made or dropped on each start to match the outputs present now, so a
    // device added or removed between items is followed.
    if (canSound && !m_audio) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    } else if (!canSound && m_audio) {
        m_player->setAudioOutput(nullptr);
        delete m_audio;
        m_audio = nullptr;
    }
    // Content becomes player before the source is set, so an error reported for the new source
    // already finds m_content at player and falls back.
    setContent(Content::player);
    m_player->setSource(QUrl::fromLocalFile(m_path));
    m_player->play();
}

void PreviewWindow::playerFailed()
{
    if (m_content != Content::player)
        return;
    stopPlayer();
    showFirstFrameInstead();
}

void PreviewWindow::showFirstFrameInstead()
{
    if (ClipFileType::classify(m_path) == ClipFileType::video) {
        setContent(Content::loading);
        decodeOffThread(m_path, true);
    } else {
        setContent(Content::unavailable);
    }
}

void PreviewWindow::decodeOffThread(const QString &path, bool firstVideoFrame)
{
    const quint64 generation = m_generation;
    m_pool.start([this, path, firstVideoFrame, generation] {
        const QSize box(decodeEdge, decodeEdge);
        QImage picture;
        if (firstVideoFrame) {
            FrameGrabber grabber(path);
            picture = grabber.firstFrame(box).image;
        } else {
            picture = StillImage::decodeFitting(path, box);
        }
        // The picture travels in the posted call and is applied only if no newer item or hide came
        // in between.
        QMetaObject::invokeMethod(
            this,
            [this, picture, firstVideoFrame, generation] {
                if (generation != m_generation)
                    return;
                m_picture = picture;
                setContent(picture.isNull() ? Content::unavailable
                                            : firstVideoFrame ? Content::firstFrame : Content::still);
            },
            Qt::QueuedConnection);
    });
}

void PreviewWindow::setContent(Content content)
{
    m_content = content;
    // Only a playing video needs the video widget; sound plays with the still pane in front, which
    // paints the name because the picture was cleared.
    m_stack->setCurrentWidget(content == Content::player && ClipFileType::classify(m_path) == ClipFileType::video
                                  ? static_cast<QWidget *>(m_video)
                                  : m_stillPane);
    m_stillPane->update();
    emit contentChanged(content);
}

void PreviewWindow::stopPlayer()
{
    m_player->stop();
    // Let go of the file as well, so that nothing of it stays open while it is renamed or moved.
    m_player->setSource(QUrl());
}

void PreviewWindow::hideEvent(QHideEvent *event)
{
    // Pending results become stale; playing or loading is reset to none since neither goes on,
    // while a still or first frame already shown stays.
    ++m_generation;
    stopPlayer();
    if (m_content == Content::player || m_content == Content::loading)
        m_content = Content::none;
    QWidget::hideEvent(event);
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes, and the close hides the window and so stops the player; the arrows leave
    // paging to whoever hears pageRequested.
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
        emit pageRequested(-1);
        return;
    case Qt::Key_Right:
        emit pageRequested(1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
