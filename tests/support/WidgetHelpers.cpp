/*
 * Finds widgets under a root by object name, or buttons by their text with the mnemonic ampersand
 * removed. It clicks a button only when neither it nor any ancestor up to the root is hidden. It
 * answers the next modal widget from a polling timer and paints a widget into an image.
 */
#include "WidgetHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace WidgetHelpers {

QWidget *findByName(QWidget *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    // Root itself counts as a match before findChild searches its descendants.
    if (root->objectName() == objectName)
        return root;
    return root->findChild<QWidget *>(objectName);
}

QAbstractButton *findButtonByText(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        QString shown = button->text();
        shown.remove(QLatin1Char('&'));
        if (shown == text)
            return button;
    }
    return nullptr;
}

bool clickButtonByText(QWidget *root, const QString &text)
{
    QAbstractButton *button = findButtonByText(root, text);
    if (!button || !isShownIn(button, root))
        return false;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

bool isShownIn(const QWidget *widget, const QWidget *root)
{
    // A widget that is not under root climbs past the top and gives false.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->isHidden())
            return false;
        if (w == root)
            return true;
    }
    return false;
}

void onNextModal(std::function<void(QWidget *modal)> answer)
{
    // Looks every few milliseconds until a modal widget is up, then answers it once.
    auto *poll = new QTimer;
    poll->setInterval(5);
    // Poll has no parent: it is deleted only once a visible modal appears and is answered.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before answer runs, so that a nested event loop inside answer does not fire it
        // again.
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

QImage render(QWidget *widget, const QColor &background)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    // Without DrawWindowBackground, the fill shows wherever the widget paints nothing of its own.
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

} // namespace WidgetHelpers
