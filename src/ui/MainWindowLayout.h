#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where the main window's parts go for a client size: the band of four menu buttons and five icon buttons
// (run and stop share a place), the page area and the log list. Below the compact width the menu buttons
// are only as wide as an icon button.
struct MainWindowLayout
{
    static constexpr QSize kMenuButton{230, 60};
    static constexpr int kIconButtonWidth = 60;
    static constexpr int kLogHeight = 150;
    // Four menu buttons and four icon-button places with their one-pixel gaps.
    static constexpr int kCompactWidth = 4 * (kMenuButton.width() + kIconButtonWidth) + 7;

    bool compact = false;
    QRect connections, accounts, messageLog, settings;  // menu buttons, left to right
    QRect runStop, timer, help, exit;                   // icon buttons, right side
    QRect page;
    QRect log;
    QList<int> separators;  // x of the band's one-pixel vertical lines
    int bandBottom = 0;     // y of the line below the band
    int logTop = 0;         // y of the line above the log

    static MainWindowLayout forClientSize(QSize client);
};
