#pragma once

#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QStackedLayout;
class QVideoWidget;

// The preview tool window: a still picture decoded off the GUI thread, video and sound played by
// Qt Multimedia, the first frame of a video no player can open. Nothing is opened unless it is a
// regular file, and playback stops when the window hides.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Content {
        none,
        loading,     // a still is being decoded, or the file looked at before it is played
        still,       // the picture
        player,      // video or sound from the player
        firstFrame,  // the player could not open it: the video's first frame instead
        unavailable, // nothing to show but the name
    };

    static constexpr int decodeEdge = 2560;

    explicit PreviewWindow(QWidget *parent = nullptr);
    ~PreviewWindow() override;

    void showItem(const QString &path);
    const QString &path() const { return m_path; }
    Content content() const { return m_content; }
    const QImage &picture() const { return m_picture; }
    QMediaPlayer *player() const { return m_player; }

signals:
    // The content changed (a still or frame arrived, the player failed).
    void contentChanged(PreviewWindow::Content content);
    // The arrow keys ask for the previous (-1) or next (+1) file of the list shown.
    void pageRequested(int step);

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class StillPane;

    void setContent(Content content);
    void startPlayer();
    void playerFailed();
    void showFirstFrameInstead();
    void decodeOffThread(const QString &path, bool firstVideoFrame);
    void stopPlayer();

    QString m_path;
    Content m_content = Content::none;
    QImage m_picture;
    // Each item shown, and each hide, starts a new one: late pictures of an older one are dropped.
    quint64 m_generation = 0;

    QStackedLayout *m_stack = nullptr;
    StillPane *m_stillPane = nullptr;
    QVideoWidget *m_video = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    // Last, so that a decode in work ends before the rest of the window goes.
    QThreadPool m_pool;
};
