#pragma once

#include "PreviewWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

// The one preview of the program: it keeps the list of files the preview window pages through
// and the index shown first, and brings the window up on them. Made on first use, it lasts until
// the application object goes.
class QuickLookPreviewCoordinator : public QObject
{
    Q_OBJECT

public:
    static QuickLookPreviewCoordinator &shared();

    // Shows the list from index (clamped into it); an empty list changes nothing.
    void show(const QStringList &paths, int index);

    const QStringList &previewURLs() const { return m_previewURLs; }
    int currentIndex() const { return m_currentIndex; }
    int numberOfPreviewItems() const { return int(m_previewURLs.size()); }
    // The file at index; none outside the list.
    std::optional<QString> previewItemAt(int index) const;

    // The window, once something was shown.
    PreviewWindow *panel() const { return m_panel; }

private:
    explicit QuickLookPreviewCoordinator(QObject *parent = nullptr);
    ~QuickLookPreviewCoordinator() override;
    static void destroyShared();
    void page(int step);

    QStringList m_previewURLs;
    int m_currentIndex = 0;
    QPointer<PreviewWindow> m_panel;
};
