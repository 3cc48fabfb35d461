#pragma once

#include <QWidget>

// The dark backdrop behind the whole window. Without a compositor blur to borrow, it is an
// opaque dark fill that stays dark whatever the desktop's light or dark setting.
class VisualEffectBackground : public QWidget
{
    Q_OBJECT

public:
    enum class Material { popover = 6 };
    enum class BlendingMode { behindWindow = 0 };

    VisualEffectBackground(Material material, BlendingMode blendingMode, QWidget *parent = nullptr);

    Material material() const { return m_material; }
    BlendingMode blendingMode() const { return m_blendingMode; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
};
