#pragma once

#include <QAbstractButton>
#include <QString>
#include <QSvgRenderer>

// A flat button of the main window's band: an icon at the left and, for the menu buttons, a caption.
// It has a normal, a hover and (for the menu buttons) a current-page look, which it shows while it is
// disabled. Its picture is drawn for its full size, so a narrower button (the compact band) shows the
// left part of it.
class CStaticMenu : public QAbstractButton
{
    Q_OBJECT

public:
    // The size the picture is drawn for: 230 x 60 for menu buttons, 60 x 60 for icon buttons.
    CStaticMenu(const QString& pictureName, QSize pictureSize, QWidget* parent = nullptr);

    // The caption, drawn from 27 % of the picture's width, 55 % of its height high.
    void SetMenuText(const QString& text);
    // Disabled shows the current-page look (menu buttons) instead of the normal one.
    void setUsesDisabledLook(bool uses);

    enum class Look { Normal, Hover, Current };
    Look look() const;
    QSize pictureSize() const { return m_pictureSize; }
    QSize sizeHint() const override { return m_pictureSize; }

    static QColor backgroundOf(Look look);

    // The caption's height that fits this button's caption; the window gives every menu button the
    // smallest of them, so that the band reads as one line.
    int fittingCaptionPixels() const;
    void setCaptionPixels(int pixels) { m_captionPixels = pixels; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QFont captionFont();

    QSvgRenderer m_normal;
    QSvgRenderer m_hover;
    QSvgRenderer m_current;
    QString m_pictureName;
    QSize m_pictureSize;
    bool m_usesDisabledLook = false;
    bool m_hovering = false;
    int m_captionPixels = 0;
};
