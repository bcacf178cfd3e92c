#include "mail/HtmlToText.h"

#include "base/LogSink.h"

#include <QStringList>

#include <gumbo.h>

#include <algorithm>
#include <initializer_list>
#include <map>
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

// Hostile markup must not make the parser's work grow faster than the input: most tags make it scan its
// stack of open elements, so deep nesting costs the square of the input, and without a limit it keeps a
// copy of the open elements for every parse error. Attributes are not used for the text, and without
// them the parser keeps at most three equal formatting elements open instead of reopening each one at
// every new block. What is left is the depth: start tags that would nest deeper than this are dropped
// (with their end tags) and their text kept. Ordinary mail nests a few dozen levels.
constexpr int kMaxOpenElements = 256;

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isOneOf(const QByteArray& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
}

// Elements that never have content, and those the parser places itself: they open no level.
bool opensNoLevel(const QByteArray& name)
{
    return isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta",
                          "param", "source", "track", "wbr", "html", "head", "body", "frame", "image"});
}

// Elements whose content the parser reads as text up to their end tag.
bool isRawTextElement(const QByteArray& name)
{
    static const char* const names[] = {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"};
    for (const char* raw : names) {
        if (name == raw)
            return true;
    }
    return false;
}

struct TagEnd
{
    qsizetype next = -1;  // index after the closing '>', -1 when the text ends inside the tag
    bool selfClosing = false;
};

// Finds the '>' that ends a tag whose attributes start at i, following the attribute states of the
// HTML tokenizer, so that a '>' inside a quoted value does not end it.
TagEnd scanAttributes(const QByteArray& s, qsizetype i)
{
    enum class State { BeforeName, Name, AfterName, BeforeValue, Quoted, Unquoted, AfterQuoted };
    State state = State::BeforeName;
    char quote = 0;
    bool slash = false;
    for (; i < s.size(); ++i) {
        const char c = s.at(i);
        const bool wasSlash = slash;
        slash = false;
        switch (state) {
        case State::BeforeName:
            if (c == '>')
                return {i + 1, wasSlash};
            if (c == '/')
                slash = true;
            else if (!isHtmlSpace(c))
                state = State::Name;
            break;
        case State::Name:
        case State::AfterName:
            if (c == '>')
                return {i + 1, false};
            if (c == '/') {
                state = State::BeforeName;
                slash = true;
            } else if (c == '=') {
                state = State::BeforeValue;
            } else if (isHtmlSpace(c)) {
                state = State::AfterName;
            } else {
                state = State::Name;
            }
            break;
        case State::BeforeValue:
            if (c == '>')
                return {i + 1, false};
            if (c == '"' || c == '\'') {
                quote = c;
                state = State::Quoted;
            } else if (!isHtmlSpace(c)) {
                state = State::Unquoted;
            }
            break;
        case State::Quoted:
            if (c == quote)
                state = State::AfterQuoted;
            break;
        case State::Unquoted:
            if (c == '>')
                return {i + 1, false};
            if (isHtmlSpace(c))
                state = State::BeforeName;
            break;
        case State::AfterQuoted:
            if (c == '>')
                return {i + 1, false};
            if (c == '/') {
                state = State::BeforeName;
                slash = true;
            } else {
                state = isHtmlSpace(c) ? State::BeforeName : State::Name;
            }
            break;
        }
    }
    return {};
}

// Follows the nesting of the elements closely enough to bound it: the elements the parser closes by
// itself (a new paragraph, list item, row or cell closes the open one) are closed here too.
class NestingTracker
{
public:
    // False when the start tag would nest too deep; it and its end tag are then to be dropped.
    bool open(const QByteArray& name)
    {
        if (opensNoLevel(name))
            return true;
        closeImplied(name);
        if (m_open.size() >= static_cast<size_t>(kMaxOpenElements)) {
            ++m_dropped[name];
            return false;
        }
        m_open.push_back(name);
        return true;
    }

    // False when the end tag belongs to a dropped start tag.
    bool close(const QByteArray& name)
    {
        if (auto dropped = m_dropped.find(name); dropped != m_dropped.end() && dropped->second > 0) {
            --dropped->second;
            return false;
        }
        popTo(name, {});
        return true;
    }

    bool droppedAny() const { return !m_dropped.empty(); }

private:
    void closeImplied(const QByteArray& name)
    {
        if (name == "li") {
            popTo("li", {"ul", "ol", "table"});
        } else if (name == "dt" || name == "dd") {
            popTo("dt", {"dl", "table"});
            popTo("dd", {"dl", "table"});
        } else if (name == "tr") {
            popTo("tr", {"table"});
        } else if (name == "td" || name == "th") {
            popTo("td", {"tr", "table"});
            popTo("th", {"tr", "table"});
        } else if (name == "option") {
            popTo("option", {"select"});
        }
        if (isOneOf(name, {"p", "div", "ul", "ol", "dl", "table", "h1", "h2", "h3", "h4", "h5", "h6", "pre",
                           "blockquote", "center", "section", "article", "header", "footer", "nav", "form", "li",
                           "dd", "dt", "address", "fieldset", "figure", "hr", "menu", "aside", "main"}))
            popTo("p", {"table", "td", "th", "button", "object", "marquee", "applet", "caption"});
    }

    // Closes the innermost open element of that name and everything inside it, unless one of the
    // boundaries is open inside it.
    void popTo(const QByteArray& name, std::initializer_list<const char*> boundaries)
    {
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i] == name) {
                m_open.resize(i);
                return;
            }
            if (isOneOf(m_open[i], boundaries))
                return;
        }
    }

    std::vector<QByteArray> m_open;
    std::map<QByteArray, int> m_dropped;
};

// Rewrites every tag as its bare name ("<b>", "</b>", "<br/>"), keeps all other text as it is and drops
// the tags that would nest too deep. Inside raw-text elements (script, style, ...) a tag ends at its first
// '>' and never reaches past the element's end tag, so that the end tag is always found as the parser
// finds it.
class MarkupCleaner
{
public:
    explicit MarkupCleaner(const QByteArray& html) : m_in(html) { m_out.reserve(html.size()); }

    // Whether tags were dropped, which changes the text's line structure.
    bool droppedTags() const { return m_nesting.droppedAny(); }

    QByteArray clean()
    {
        qsizetype i = 0;
        while (i < m_in.size()) {
            const qsizetype lt = m_in.indexOf('<', i);
            if (lt < 0) {
                m_out.append(m_in.constData() + i, m_in.size() - i);
                break;
            }
            m_out.append(m_in.constData() + i, lt - i);
            i = tagAt(lt, m_in.size(), false);
            if (i < 0)
                break;
        }
        return m_out;
    }

private:
    // Handles the '<' at lt; gives the index to go on from, or -1 when the text is used up.
    qsizetype tagAt(qsizetype lt, qsizetype limit, bool inRawText)
    {
        if (!inRawText && m_in.mid(lt, 4) == "<!--")
            return comment(lt);
        const bool end = lt + 1 < limit && m_in.at(lt + 1) == '/';
        const qsizetype nameStart = lt + (end ? 2 : 1);
        if (nameStart >= limit || !isAsciiAlpha(m_in.at(nameStart))) {
            m_out.append('<');
            return lt + 1;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < limit && !isHtmlSpace(m_in.at(nameEnd)) && m_in.at(nameEnd) != '/' && m_in.at(nameEnd) != '>')
            ++nameEnd;
        const QByteArray name = m_in.mid(nameStart, nameEnd - nameStart).toLower();
        TagEnd tagEnd;
        if (inRawText) {
            qsizetype gt = nameEnd;
            while (gt < limit && m_in.at(gt) != '>')
                ++gt;
            tagEnd.next = gt < limit ? gt + 1 : limit;
        } else {
            tagEnd = scanAttributes(m_in, nameEnd);
            if (tagEnd.next < 0)
                return -1;  // a tag cut off by the end of the text is dropped, as the parser does
        }
        const bool kept = inRawText || (end ? m_nesting.close(name) : tagEnd.selfClosing || m_nesting.open(name));
        if (kept)
            m_out.append(end ? "</" : "<").append(name).append(tagEnd.selfClosing ? "/>" : ">");
        if (!end && !inRawText && isRawTextElement(name))
            return rawText(tagEnd.next, name, kept);
        return tagEnd.next;
    }

    // Copies a comment as it is, up to the first place where the parser may end it.
    qsizetype comment(qsizetype lt)
    {
        qsizetype end = m_in.size();
        if (m_in.mid(lt + 4, 1) == ">") {
            end = lt + 5;
        } else if (m_in.mid(lt + 4, 2) == "->") {
            end = lt + 6;
        } else {
            // "-->" or "--!>"; the search never passes the end it finds, so comments cost linear time.
            for (qsizetype at = lt + 4; (at = m_in.indexOf("--", at)) >= 0; ++at) {
                if (m_in.mid(at + 2, 1) == ">" || m_in.mid(at + 2, 2) == "!>") {
                    end = at + (m_in.at(at + 2) == '>' ? 3 : 4);
                    break;
                }
            }
        }
        m_out.append(m_in.constData() + lt, end - lt);
        return end;
    }

    // Copies the content of a raw-text element up to its end tag, cleaning what looks like tags in it.
    // The content of a dropped element is dropped too: scripts and styles never become text.
    qsizetype rawText(qsizetype from, const QByteArray& name, bool keep)
    {
        const QByteArray closing = "</" + name;
        qsizetype limit = m_in.size();
        for (qsizetype at = from; (at = m_in.indexOf("</", at)) >= 0; at += 2) {
            const qsizetype after = at + closing.size();
            if (m_in.mid(at, closing.size()).toLower() == closing
                && (after >= m_in.size() || isHtmlSpace(m_in.at(after)) || m_in.at(after) == '/' || m_in.at(after) == '>')) {
                limit = at;
                break;
            }
        }
        if (!keep)
            return limit;
        qsizetype i = from;
        while (i < limit) {
            const qsizetype lt = m_in.indexOf('<', i);
            if (lt < 0 || lt >= limit) {
                m_out.append(m_in.constData() + i, limit - i);
                break;
            }
            m_out.append(m_in.constData() + i, lt - i);
            i = tagAt(lt, limit, true);
        }
        return limit;
    }

    const QByteArray m_in;
    QByteArray m_out;
    NestingTracker m_nesting;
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

// Breaks a line at the last blank within the width; a word longer than the width stays whole. Works on
// positions in the line, so that a very long line costs linear time, not a copy of its rest per break.
void wrapLine(const QString& line, int width, QStringList& out)
{
    qsizetype start = 0;
    while (line.size() - start > width) {
        qsizetype cut = line.lastIndexOf(QLatin1Char(' '), start + width);
        if (cut <= start)
            cut = line.indexOf(QLatin1Char(' '), start + width);
        if (cut <= start)
            break;
        out << line.mid(start, cut - start);
        start = cut + 1;
    }
    out << line.mid(start);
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
    MarkupCleaner cleaner(html.toUtf8());
    const QByteArray utf8 = cleaner.clean();
    if (cleaner.droppedTags())
        addLogLine(QStringLiteral("WARNING: An HTML body nests deeper than %1 levels: the tags below that depth "
                                  "were left out and their text kept, so its line structure may differ.")
                       .arg(kMaxOpenElements));
    // The parse errors are not used; recording them costs a copy of the open elements each.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutputPtr output(gumbo_parse_with_options(&options, utf8.constData(), static_cast<size_t>(utf8.size())));
    if (!output)
        return QString();
    QString text = trimLineEnds(Renderer().render(output->document));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return wrapLines(text, m_lineWidth);
}
