/*
 * Computes every rectangle of the main window from the client size alone, keeping no state. The
 * caller places its buttons, page and log at these rectangles and draws one-pixel lines at
 * separators, bandBottom and logTop. Menu buttons run from the left edge and icon buttons from the
 * right, one pixel apart.
 */
#include "ui/MainWindowLayout.h"

MainWindowLayout MainWindowLayout::forClientSize(QSize client)
{
    const int W = client.width();
    const int H = client.height();
    const int bh = kMenuButton.height();
    const int sw = kIconButtonWidth;
    MainWindowLayout l;
    l.compact = W < kCompactWidth;
    const int mw = l.compact ? sw : kMenuButton.width();
    // QRect(left, top, width, height) from the edges: right and bottom exclusive.
    const auto edges = [](int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); };
    l.connections = edges(0, 0, mw, bh);
    l.accounts = edges(mw + 1, 0, 2 * mw + 1, bh);
    l.messageLog = edges(2 * mw + 2, 0, 3 * mw + 2, bh);
    l.settings = edges(3 * mw + 3, 0, 4 * mw + 3, bh);
    // At width 1200 (not compact), settings ends at 923 and run/stop takes 957 to 1017. Timer,
    // help and exit follow, and exit ends at 1200.
    l.runStop = edges(W - 4 * sw - 3, 0, W - 3 * sw - 3, bh);
    l.timer = edges(W - 3 * sw - 2, 0, W - 2 * sw - 2, bh);
    l.help = edges(W - 2 * sw - 1, 0, W - sw - 1, bh);
    l.exit = edges(W - sw, 0, W, bh);
    l.page = edges(0, bh + 1, W, H - kLogHeight);
    l.log = edges(0, H - kLogHeight + 1, W, H);
    for (const QRect* menu : {&l.connections, &l.accounts, &l.messageLog, &l.settings})
        l.separators << menu->x() + menu->width();
    l.separators << l.runStop.x() - 1;
    for (const QRect* icon : {&l.runStop, &l.timer, &l.help})
        l.separators << icon->x() + icon->width();
    l.bandBottom = bh;
    l.logTop = H - kLogHeight;
    return l;
}
