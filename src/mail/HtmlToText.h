#pragma once

#include <QString>

// Renders an HTML document as plain text: block elements and <br> end lines, paragraphs and headings are
// set off by an empty line, table rows become lines with their cells separated by a tab, list items start
// with "- " or their number, entities are decoded and scripts, styles and the head are dropped.
// Lines longer than the line width are wrapped at a blank. Attributes play no part, and tags that would
// nest deeper than a few hundred levels are dropped with their text kept (and a log line), so that
// hostile markup cannot make the conversion take time or memory out of proportion to its size.
class HtmlToText
{
public:
    static constexpr int kDefaultLineWidth = 4096;

    void setLineWidth(int columns) { m_lineWidth = columns; }
    int lineWidth() const { return m_lineWidth; }

    QString toText(const QString& html) const;

private:
    int m_lineWidth = kDefaultLineWidth;
};
