/*
 * Draws a flat band button and tracks its look. Three SVG renderers hold the normal, hover and
 * current-page icons. look() picks one from the hover flag and whether the button itself was
 * disabled. paintEvent fills the background, then draws the icon, the caption and the focus frame.
 * The enter, leave and enabled-change handlers keep m_hovering in step and repaint. The caption
 * size is the one the window sets, or else the one fittingCaptionPixels finds.
 */
#include "ui/CStaticMenu.h"

#include "ui/Pictures.h"

#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

constexpr int kIconSize = 60;

// The caption's face: the light face the band was designed for where installed, else the usual sans.
QString captionFace()
{
    const QStringList families = QFontDatabase::families();
    // The first installed family in this list wins, light faces before regular ones. The font
    // database is asked again on each call, which includes each paint.
    for (const char* face : {"Segoe UI Light", "Noto Sans Light", "DejaVu Sans Light", "Noto Sans", "DejaVu Sans"}) {
        if (families.contains(QLatin1String(face)))
            return QLatin1String(face);
    }
    return QStringLiteral("Sans Serif");
}

}  // namespace

// m_current stays empty here. Only setUsesDisabledLook(true) loads the "-current" picture, so icon
// buttons never load it.
CStaticMenu::CStaticMenu(const QString& pictureName, QSize pictureSize, QWidget* parent)
    : QAbstractButton(parent), m_normal(Pictures::path(pictureName)), m_hover(Pictures::path(pictureName + "-hover")),
      m_pictureName(pictureName), m_pictureSize(pictureSize)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    resize(pictureSize);
}

void CStaticMenu::setUsesDisabledLook(bool uses)
{
    m_usesDisabledLook = uses;
    // Loads the picture at most once. A later call with false keeps it loaded but unused.
    if (uses && !m_current.isValid())
        m_current.load(Pictures::path(m_pictureName + QStringLiteral("-current")));
}

void CStaticMenu::SetMenuText(const QString& text)
{
    setText(text);
    setAccessibleName(text);
    m_hovering = false;
    update();
}

CStaticMenu::Look CStaticMenu::look() const
{
    // Only a button disabled itself is the current page's; the whole window disabled (waiting at its
    // exit) keeps the normal look.
    if (testAttribute(Qt::WA_ForceDisabled) && m_usesDisabledLook)
        return Look::Current;
    // Requiring isEnabled means a disabled button without the current look never shows hover.
    return m_hovering && isEnabled() ? Look::Hover : Look::Normal;
}

QColor CStaticMenu::backgroundOf(Look look)
{
    switch (look) {
    case Look::Hover:
        return QColor(245, 247, 248);
    case Look::Current:
        return QColor(69, 90, 100);
    case Look::Normal:
        break;
    }
    return QColor(225, 226, 227);
}

void CStaticMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Look current = look();
    const QRect picture(QPoint(0, 0), m_pictureSize);
    painter.fillRect(picture, backgroundOf(current));
    // An icon that failed to load draws nothing, while the background and caption are still drawn.
    QSvgRenderer& icon = current == Look::Current ? m_current : current == Look::Hover ? m_hover : m_normal;
    if (icon.isValid())
        icon.render(&painter, QRectF(0, (m_pictureSize.height() - kIconSize) / 2.0, kIconSize, kIconSize));
    if (!text().isEmpty()) {
        // The caption starts at 27 % of the picture's width, which is 62 px on a 230-wide picture,
        // just past the 60 px icon.
        const QRect captionRect = picture.adjusted(m_pictureSize.width() * 27 / 100, 0, 0, 0);
        QFont font = captionFont();
        // 0 means the window set no size, so the fitting size is worked out on every paint.
        font.setPixelSize(m_captionPixels > 0 ? m_captionPixels : fittingCaptionPixels());
        painter.setFont(font);
        painter.setPen(current == Look::Current ? Qt::white : Qt::black);
        painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The frame is inset 2 px from the widget's rect, not the picture's, so a narrowed button
        // still shows all of it.
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

QFont CStaticMenu::captionFont()
{
    QFont font(captionFace());
    font.setWeight(QFont::Light);
    return font;
}

int CStaticMenu::fittingCaptionPixels() const
{
    // 55 % of the height, smaller where a wider face would not fit the caption in.
    const int width = m_pictureSize.width() - m_pictureSize.width() * 27 / 100 - 6;
    QFont font = captionFont();
    // Starts at 60 * 55 / 100 = 33 px and steps down one pixel at a time until the text fits. It
    // stops at 8 px even if the text is still too wide.
    int pixels = m_pictureSize.height() * 55 / 100;
    for (; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text()) <= width)
            break;
    }
    return pixels;
}

void CStaticMenu::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CStaticMenu::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CStaticMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A button enabled or disabled under the cursor would otherwise keep a stale hover flag.
        m_hovering = false;
        update();
    }
    QAbstractButton::changeEvent(event);
}
