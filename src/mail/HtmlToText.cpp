#include "mail/HtmlToText.h"

#include <QStringList>

#include <gumbo.h>

#include <memory>
#include <vector>

namespace {

struct GumboOutputDeleter
{
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};
using GumboOutputPtr = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

enum class Layout { Inline, Line, Paragraph, Skip };

Layout layoutOf(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
        return Layout::Skip;
    case GUMBO_TAG_P:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
        return Layout::Paragraph;
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_CENTER:
        return Layout::Line;
    default:
        return Layout::Inline;
    }
}

bool isCollapsibleSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f');
}

// Collects text with the line structure that the elements ask for.
class TextWriter
{
public:
    void text(const QString& text, bool preformatted)
    {
        if (preformatted) {
            QString kept = text;
            kept.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            m_pendingSpace = false;
            m_afterSeparator = false;
            m_out += kept;
            return;
        }
        for (QChar c : text) {
            if (isCollapsibleSpace(c)) {
                m_pendingSpace = true;
                continue;
            }
            if (m_pendingSpace && !atLineStart() && !m_afterSeparator)
                m_out += QLatin1Char(' ');
            m_pendingSpace = false;
            m_afterSeparator = false;
            m_out += c == QChar(0x00A0) ? QLatin1Char(' ') : c;
        }
    }

    void lineBreak()
    {
        m_pendingSpace = false;
        m_out += QLatin1Char('\n');
    }

    void endLine()
    {
        m_pendingSpace = false;
        if (!atLineStart())
            m_out += QLatin1Char('\n');
    }

    void blankLine()
    {
        endLine();
        if (!m_out.isEmpty() && !m_out.endsWith(QLatin1String("\n\n")))
            m_out += QLatin1Char('\n');
    }

    // A cell separator or list marker; blanks right after it are dropped.
    void separator(const QString& text)
    {
        m_pendingSpace = false;
        m_afterSeparator = true;
        m_out += text;
    }

    QString result() const { return m_out; }

private:
    bool atLineStart() const { return m_out.isEmpty() || m_out.endsWith(QLatin1Char('\n')); }

    QString m_out;
    bool m_pendingSpace = false;
    bool m_afterSeparator = false;
};

struct ListState
{
    bool ordered = false;
    int next = 1;
};

// Walks the tree without recursion, so that deeply nested input cannot exhaust the stack.
class Renderer
{
public:
    QString render(const GumboNode* root)
    {
        struct Frame
        {
            const GumboNode* node;
            unsigned int nextChild;
        };
        std::vector<Frame> stack;
        if (enter(root))
            stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const GumboVector& children = childrenOf(frame.node);
            if (frame.nextChild >= children.length) {
                const GumboNode* done = frame.node;
                stack.pop_back();
                leave(done);
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children.data[frame.nextChild++]);
            if (enter(child))
                stack.push_back({child, 0});
        }
        return m_writer.result();
    }

private:
    static const GumboVector& childrenOf(const GumboNode* node)
    {
        return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    }

    // Handles the start of a node; true when its children are to be visited.
    bool enter(const GumboNode* node)
    {
        switch (node->type) {
        case GUMBO_NODE_DOCUMENT:
            return true;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            m_writer.text(QString::fromUtf8(node->v.text.text), m_preDepth > 0);
            return false;
        case GUMBO_NODE_ELEMENT:
            return enterElement(node->v.element.tag);
        default:
            return false;
        }
    }

    bool enterElement(GumboTag tag)
    {
        const Layout layout = layoutOf(tag);
        if (layout == Layout::Skip)
            return false;
        if (layout == Layout::Paragraph)
            m_writer.blankLine();
        else if (layout == Layout::Line)
            m_writer.endLine();
        switch (tag) {
        case GUMBO_TAG_BR:
            m_writer.lineBreak();
            break;
        case GUMBO_TAG_PRE:
            ++m_preDepth;
            break;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
            m_lists.push_back({tag == GUMBO_TAG_OL, 1});
            break;
        case GUMBO_TAG_LI:
            startListItem();
            break;
        case GUMBO_TAG_TR:
            m_cellsInRow.push_back(0);
            break;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            startCell();
            break;
        default:
            break;
        }
        return true;
    }

    void leave(const GumboNode* node)
    {
        if (node->type != GUMBO_NODE_ELEMENT)
            return;
        const GumboTag tag = node->v.element.tag;
        switch (tag) {
        case GUMBO_TAG_PRE:
            --m_preDepth;
            break;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
            if (!m_lists.empty())
                m_lists.pop_back();
            break;
        case GUMBO_TAG_TR:
            if (!m_cellsInRow.empty())
                m_cellsInRow.pop_back();
            break;
        default:
            break;
        }
        const Layout layout = layoutOf(tag);
        if (layout == Layout::Paragraph)
            m_writer.blankLine();
        else if (layout == Layout::Line)
            m_writer.endLine();
    }

    void startListItem()
    {
        if (m_lists.empty() || !m_lists.back().ordered) {
            m_writer.separator(QStringLiteral("- "));
            return;
        }
        m_writer.separator(QString::number(m_lists.back().next++) + QStringLiteral(". "));
    }

    void startCell()
    {
        if (m_cellsInRow.empty())
            return;
        if (m_cellsInRow.back()++ > 0)
            m_writer.separator(QStringLiteral("\t"));
    }

    TextWriter m_writer;
    int m_preDepth = 0;
    std::vector<ListState> m_lists;
    std::vector<int> m_cellsInRow;
};

QString trimLineEnds(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && (line.at(end - 1) == QLatin1Char(' ') || line.at(end - 1) == QLatin1Char('\t')))
            --end;
        line.truncate(end);
    }
    return lines.join(QLatin1Char('\n'));
}

// Breaks a line at the last blank within the width; a word longer than the width stays whole.
void wrapLine(const QString& line, int width, QStringList& out)
{
    QString rest = line;
    while (rest.size() > width) {
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
        if (cut <= 0)
            cut = rest.indexOf(QLatin1Char(' '), width);
        if (cut <= 0)
            break;
        out << rest.left(cut);
        rest = rest.mid(cut + 1);
    }
    out << rest;
}

QString wrapLines(const QString& text, int width)
{
    if (width <= 0)
        return text;
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n')))
        wrapLine(line, width, out);
    return out.join(QLatin1Char('\n'));
}

} // namespace

QString HtmlToText::toText(const QString& html) const
{
    const QByteArray utf8 = html.toUtf8();
    GumboOutputPtr output(gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(),
                                                   static_cast<size_t>(utf8.size())));
    if (!output)
        return QString();
    QString text = trimLineEnds(Renderer().render(output->document));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return wrapLines(text, m_lineWidth);
}
