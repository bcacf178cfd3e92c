// GLib headers use "signals" as a name, which Qt defines as a keyword: they come first.
#include <gmime/gmime.h>

// Exported by the library but missing from its 3.2 header: the parse its message object uses for address
// fields, which keeps the addresses read before a fault in the field.
extern "C" void internet_address_list_append_parse(InternetAddressList* list, GMimeParserOptions* options,
                                                   const char* str);

#include "mail/MailMessage.h"

#include "mail/EncodedWords.h"
#include "mail/GMimeInit.h"
#include "mail/MimeSegments.h"
#include "mail/Utf8Validation.h"

#include <QSaveFile>

#include <algorithm>
#include <vector>

struct MailAddress
{
    QString name;
    QString address;

    QString combined() const
    {
        if (name.isEmpty())
            return address;
        if (address.isEmpty())
            return name;
        return name + QStringLiteral(" <") + address + QLatin1Char('>');
    }
};

// An attachment's bytes are decoded when they are asked for: most runs map no attachment.
struct MailAttachment
{
    QString fileName;
    QString contentType;
    QByteArray data;  // decoded, unless the content is a slice of the raw message
    qsizetype offset = -1;  // the slice of the raw message that holds the encoded content
    qsizetype length = 0;
    GMimeContentEncoding encoding = GMIME_CONTENT_ENCODING_DEFAULT;
};

struct MailMessage::Content
{
    QByteArray raw;
    QString subject;
    MailAddress from;
    std::vector<MailAddress> to;
    std::vector<std::pair<QString, QString>> headers;
    QDateTime dateUtc;
    QString plainBody;
    QString htmlBody;
    bool hasPlain = false;
    bool hasHtml = false;
    std::vector<MailAttachment> attachments;
    bool nestsTooDeep = false;
    // A header message read without the parser: the bytes of its header block up to and with the empty
    // line that ends it (0 when the block did not end so, or the parser read it).
    qsizetype plainBlockLength = 0;
};

namespace {

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree
{
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// NUL is no character of a text, and the library's C strings would end at it.
QByteArray withoutNuls(QByteArray bytes)
{
    if (bytes.contains('\0'))
        bytes.replace(QByteArrayView("\0", 1), QByteArrayView());
    return bytes;
}

// The parser reads header fields as C strings, so a NUL would cut a field and every field after it short:
// the copy it parses has blanks there, in the header blocks only (a binary part may hold NULs) and with
// the length unchanged, so that byte positions still point into the original. In a block that is UTF-8
// otherwise, the 0x80 an IMAP server sends for a NUL is a blank as well, or the block would be read as
// 8-bit text of another charset.
QByteArray blankNulsInHeaders(const QByteArray& raw)
{
    if (!raw.contains('\0') && (!raw.contains('\x80') || IsValidUtf8(raw)))
        return raw;
    QByteArray copy = raw;
    for (const MimeSegment& segment : MimeSegments(raw)) {
        if (!segment.header)
            continue;
        const QByteArrayView block = QByteArrayView(raw).sliced(segment.begin, segment.end - segment.begin);
        if (const auto nuls = NulsInUtf8(block)) {
            for (const qsizetype at : *nuls)
                copy[segment.begin + at] = ' ';
            continue;
        }
        for (qsizetype i = segment.begin; i < segment.end; ++i) {
            if (copy[i] == '\0')
                copy[i] = ' ';
        }
    }
    return copy;
}

// Bytes in an unknown or mislabelled charset: UTF-8 when they are UTF-8 apart from NULs and their stand-ins
// (which are dropped), else the library's guess.
QString decodeUnlabelled(const QByteArray& raw)
{
    if (const auto nuls = NulsInUtf8(raw))
        return QString::fromUtf8(WithoutPositions(raw, *nuls));
    const QByteArray bytes = withoutNuls(raw);
    GCharPtr text(g_mime_utils_decode_8bit(nullptr, bytes.constData(), static_cast<size_t>(bytes.size())));
    return text ? QString::fromUtf8(text.get()) : QString::fromLatin1(bytes);
}

QByteArray streamBytes(GMimeStream* stream)
{
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    if (!array || array->len == 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(array->data), static_cast<qsizetype>(array->len));
}

// The part's content with its transfer encoding removed.
QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return QByteArray();
    // Sized for the encoded content, which the decoded one never exceeds by much, so the buffer does not
    // grow by doubling.
    const gint64 encoded = wrapper->stream ? g_mime_stream_length(wrapper->stream) : -1;
    GByteArray* array = g_byte_array_sized_new(encoded > 0 ? guint(std::min<gint64>(encoded, G_MAXUINT32)) : 0);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
    g_mime_data_wrapper_write_to_stream(wrapper, stream.get());
    return streamBytes(stream.get());
}

// The content stream of a part the parser read from memory shares the parser's buffer: where it does, the
// part's encoded content is a slice of that buffer.
bool encodedSlice(GMimePart* part, const GByteArray* buffer, MailAttachment& attachment)
{
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper || !GMIME_IS_STREAM_MEM(wrapper->stream))
        return false;
    GMimeStream* stream = wrapper->stream;
    if (g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream)) != buffer)
        return false;
    const gint64 end = stream->bound_end < 0 ? gint64(buffer->len) : stream->bound_end;
    if (stream->bound_start < 0 || end < stream->bound_start || end > gint64(buffer->len))
        return false;
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(wrapper);
    if (encoding == GMIME_CONTENT_ENCODING_UUENCODE)
        return false;  // its "begin" line is the filter's business
    attachment.offset = static_cast<qsizetype>(stream->bound_start);
    attachment.length = static_cast<qsizetype>(end - stream->bound_start);
    attachment.encoding = encoding;
    return true;
}

// What the library's decoding filter makes of base64 and quoted-printable content; other content is as it is.
QByteArray decodeSlice(const char* data, qsizetype size, GMimeContentEncoding encoding)
{
    if (encoding != GMIME_CONTENT_ENCODING_BASE64 && encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
        return QByteArray(data, size);
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    QByteArray out(static_cast<qsizetype>(g_mime_encoding_outlen(&state, static_cast<size_t>(size))), Qt::Uninitialized);
    size_t n = g_mime_encoding_step(&state, data, static_cast<size_t>(size), out.data());
    n += g_mime_encoding_flush(&state, data + size, 0, out.data() + n);
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

QByteArray convertToUtf8(const QByteArray& bytes, const char* charset)
{
    GObjectPtr<GMimeFilter> filter(g_mime_filter_charset_new(charset, "UTF-8"));
    if (!filter)
        return QByteArray();
    GObjectPtr<GMimeStream> sink(g_mime_stream_mem_new());
    GObjectPtr<GMimeStream> filtered(g_mime_stream_filter_new(sink.get()));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter.get());
    g_mime_stream_write(filtered.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    g_mime_stream_flush(filtered.get());
    return streamBytes(sink.get());
}

QString partText(GMimePart* part)
{
    const QByteArray bytes = decodedContent(part);
    if (bytes.isEmpty())
        return QString();
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    if (!charset || !*charset || !g_ascii_strcasecmp(charset, "utf-8") || !g_ascii_strcasecmp(charset, "us-ascii"))
        return decodeUnlabelled(bytes);
    const QByteArray utf8 = withoutNuls(convertToUtf8(bytes, charset));
    if (!utf8.isEmpty() && IsValidUtf8(utf8))
        return QString::fromUtf8(utf8);
    return decodeUnlabelled(bytes);
}

QString mimeType(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!type)
        return QStringLiteral("text/plain");
    GCharPtr text(g_mime_content_type_get_mime_type(type));
    return fromUtf8(text.get()).toLower();
}

bool hasAttachmentDisposition(GMimeObject* object)
{
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

QString objectFileName(GMimeObject* object)
{
    if (GMIME_IS_PART(object))
        return fromUtf8(g_mime_part_get_filename(GMIME_PART(object)));
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (!name)
        name = g_mime_object_get_content_type_parameter(object, "name");
    return fromUtf8(name);
}

void appendAddresses(InternetAddressList* list, std::vector<MailAddress>& out, int depth = 0)
{
    if (!list || depth > 2)
        return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            out.push_back({fromUtf8(internet_address_get_name(address)).trimmed(),
                           fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))});
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            appendAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
        }
    }
}

// A field's value unfolded and decoded, as the library decodes it.
GCharPtr decodedText(const char* raw)
{
    GCharPtr unfolded(g_mime_utils_header_unfold(raw));
    return GCharPtr(g_mime_utils_header_decode_text(nullptr, unfolded.get()));
}

// A header field: its name, its raw value (folds and line ends kept) and that value unfolded and decoded.
// Adjacent encoded words of one charset are joined before the value is decoded (the library runs a padded
// base64 word into the next and loses a character split across the two); the address parser reads the raw
// value with them joined, too.
class HeaderField
{
public:
    // A field whose value the parser has not decoded.
    HeaderField(const char* name, const char* raw) : HeaderField(name, raw, nullptr) {}

    // A field of the parser's, whose value it decodes unless words are joined.
    explicit HeaderField(GMimeHeader* header)
        : HeaderField(g_mime_header_get_name(header), g_mime_header_get_raw_value(header), header)
    {
    }

    const char* name() const { return m_name; }
    const char* raw() const { return m_joined.isNull() ? m_raw : m_joined.constData(); }
    const char* value() const { return m_decoded ? m_decoded.get() : m_value; }

private:
    HeaderField(const char* name, const char* raw, GMimeHeader* header)
        : m_name(name), m_raw(raw), m_joined(JoinAdjacentEncodedWords(raw))
    {
        if (header && m_joined.isNull())
            m_value = g_mime_header_get_value(header);
        else if (this->raw())
            m_decoded = decodedText(this->raw());
    }

    const char* m_name;
    const char* m_raw;
    QByteArray m_joined;  // null when no words were joined
    const char* m_value = nullptr;
    GCharPtr m_decoded;
};

std::vector<HeaderField> fieldsOf(GMimeHeaderList* list)
{
    std::vector<HeaderField> fields;
    const int count = list ? g_mime_header_list_get_count(list) : 0;
    fields.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        fields.emplace_back(g_mime_header_list_get_header_at(list, i));
    return fields;
}

// A header block split into fields the way the library's parser splits it, without the parser's objects
// (several per field). Only for a block in the plain form nearly all mail has: ASCII without control
// characters, every line a field ("Name:" with a short name of visible characters) or a fold of one
// (white space, then text), each with its line end, the block ended by an empty line or by the end of the
// bytes. Any other block is left to the parser; what follows the block is not read.
class PlainHeaderBlock
{
public:
    // The parser gives up on a block with a field name of some 4,000 bytes; no name is longer than a line.
    static constexpr qsizetype kMaxPlainNameLength = 998;

    bool read(const QByteArray& raw)
    {
        for (qsizetype pos = 0; pos < raw.size();) {
            const qsizetype lineFeed = raw.indexOf('\n', pos);
            if (lineFeed < 0)
                return false;
            const qsizetype end = lineFeed > pos && raw[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
            if (end == pos) {
                m_length = lineFeed + 1;
                return !m_names.empty();
            }
            if (!readLine(raw, pos, end, lineFeed + 1))
                return false;
            pos = lineFeed + 1;
        }
        return !m_names.empty();
    }

    // The bytes of the block with the empty line that ended it; 0 when the bytes ended first.
    qsizetype length() const { return m_length; }

    std::vector<HeaderField> fields() const
    {
        std::vector<HeaderField> fields;
        fields.reserve(m_names.size());
        for (size_t i = 0; i < m_names.size(); ++i)
            fields.emplace_back(m_names[i].constData(), m_raws[i].constData());
        return fields;
    }

private:
    // The line [pos, end) with its line end up to next.
    bool readLine(const QByteArray& raw, qsizetype pos, qsizetype end, qsizetype next)
    {
        bool text = false;
        qsizetype colon = -1;
        for (qsizetype i = pos; i < end; ++i) {
            const auto c = static_cast<unsigned char>(raw[i]);
            if ((c < 0x20 && c != '\t') || c > 0x7e)
                return false;
            text = text || (c != ' ' && c != '\t');
            if (c == ':' && colon < 0)
                colon = i;
        }
        const char first = raw[pos];
        if (first == ' ' || first == '\t') {
            if (m_raws.empty() || !text)
                return false;
            m_raws.back().append(raw.constData() + pos, next - pos);
            return true;
        }
        if (colon <= pos || colon - pos > kMaxPlainNameLength)
            return false;
        for (qsizetype i = pos; i < colon; ++i) {
            if (raw[i] == ' ' || raw[i] == '\t')
                return false;
        }
        m_names.push_back(raw.mid(pos, colon - pos));
        m_raws.push_back(raw.mid(colon + 1, next - colon - 1));
        return true;
    }

    std::vector<QByteArray> m_names;
    std::vector<QByteArray> m_raws;
    qsizetype m_length = 0;
};

class ContentBuilder
{
public:
    ContentBuilder(MailMessage::Content& content, const GByteArray* buffer) : m_content(content), m_buffer(buffer) {}

    // The message's top-level part, parsed with every field of the message in its own list: the message's
    // fields are read the way the library's message object reads them, without the cost of building one.
    void readTopLevelPart(GMimeObject* root)
    {
        readFields(fieldsOf(g_mime_object_get_header_list(root)));
        visit(root, 0, true);
    }

    // The same, for a message whose header block `header` has read: its fields are taken from there.
    void readTopLevelPart(GMimeObject* root, const MailMessage::Content& header)
    {
        m_content.subject = header.subject;
        m_content.from = header.from;
        m_content.to = header.to;
        m_content.headers = header.headers;
        m_content.dateUtc = header.dateUtc;
        visit(root, 0, true);
    }

    // A header block's fields, as the library's message object reads them.
    void readFields(const std::vector<HeaderField>& fields)
    {
        appendHeaders(fields);
        readMessageFields(fields);
    }

    // A message as the library's message parser built it: its own fields, read as its message object reads
    // them, then the top-level part's.
    void readMessage(GMimeMessage* message)
    {
        GMimeObject* root = g_mime_message_get_mime_part(message);
        readFields(fieldsOf(g_mime_object_get_header_list(GMIME_OBJECT(message))));
        if (root) {
            appendHeaders(fieldsOf(g_mime_object_get_header_list(root)));
            visit(root, 0, true);
        }
    }

private:
    // As the library's message reads them: the addresses of every From and To field in turn, the last
    // Subject field, and the last Date field (no date when that one cannot be read).
    void readMessageFields(const std::vector<HeaderField>& fields)
    {
        GObjectPtr<InternetAddressList> from(internet_address_list_new());
        GObjectPtr<InternetAddressList> to(internet_address_list_new());
        const HeaderField* subject = nullptr;
        const HeaderField* date = nullptr;
        for (const HeaderField& field : fields) {
            if (!g_ascii_strcasecmp(field.name(), "From") && field.raw())
                internet_address_list_append_parse(from.get(), nullptr, field.raw());
            else if (!g_ascii_strcasecmp(field.name(), "To") && field.raw())
                internet_address_list_append_parse(to.get(), nullptr, field.raw());
            else if (!g_ascii_strcasecmp(field.name(), "Subject"))
                subject = &field;
            else if (!g_ascii_strcasecmp(field.name(), "Date") && field.value())
                date = &field;
        }
        if (subject)
            m_content.subject = fromUtf8(subject->value());
        std::vector<MailAddress> sender;
        appendAddresses(from.get(), sender);
        if (!sender.empty())
            m_content.from = sender.front();
        appendAddresses(to.get(), m_content.to);
        if (date) {
            if (GDateTime* moment = g_mime_utils_header_decode_date(date->value())) {
                m_content.dateUtc = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(moment), Qt::UTC);
                g_date_time_unref(moment);
            }
        }
    }

    void appendHeaders(const std::vector<HeaderField>& fields)
    {
        for (const HeaderField& field : fields)
            m_content.headers.emplace_back(fromUtf8(field.name()), fromUtf8(field.value()).trimmed());
    }

    void visit(GMimeObject* object, int depth, bool isRoot, const char* boundary = nullptr)
    {
        if (depth > MailMessage::kMaxNesting) {
            m_content.nestsTooDeep = true;
            return;
        }
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const char* own = g_mime_multipart_get_boundary(multipart);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i)
                visit(g_mime_multipart_get_part(multipart, i), depth + 1, false, own);
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            visitAttachedMessage(object, boundary);
        } else if (GMIME_IS_PART(object)) {
            visitLeaf(GMIME_PART(object), isRoot);
        }
    }

    // An attached message is kept whole as an attachment; its own body is not the body of this message.
    void visitAttachedMessage(GMimeObject* object, const char* boundary)
    {
        const QString fileName = objectFileName(object);
        if (!hasAttachmentDisposition(object) && fileName.isEmpty())
            return;
        QByteArray data;
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))) {
            data = rawSlice(inner, boundary);
            if (data.isNull())
                data = written(inner);
        }
        m_content.attachments.push_back({fileName, mimeType(object), data});
    }

    // The enclosed message's bytes as they came: from its first header to the line end before the
    // enclosing boundary (or to the end). Null when the parser gave no position.
    QByteArray rawSlice(GMimeMessage* inner, const char* boundary) const
    {
        GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(inner));
        if (!headers || g_mime_header_list_get_count(headers) == 0)
            return QByteArray();
        const gint64 begin = g_mime_header_get_offset(g_mime_header_list_get_header_at(headers, 0));
        const QByteArray& raw = m_content.raw;
        if (begin < 0 || begin >= raw.size())
            return QByteArray();
        qsizetype end = raw.size();
        if (boundary) {
            const qsizetype next = raw.indexOf(QByteArray("\n--") + boundary, begin);
            if (next < 0)
                return QByteArray();
            end = next > begin && raw.at(next - 1) == '\r' ? next - 1 : next;
        }
        return raw.mid(begin, end - begin);
    }

    // The library's rendering, with the line ends of mail on the wire.
    static QByteArray written(GMimeMessage* inner)
    {
        std::unique_ptr<GMimeFormatOptions, void (*)(GMimeFormatOptions*)> options(g_mime_format_options_new(),
                                                                                  g_mime_format_options_free);
        g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
        GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), options.get(), stream.get());
        return streamBytes(stream.get());
    }

    void visitLeaf(GMimePart* part, bool isRoot)
    {
        GMimeObject* object = GMIME_OBJECT(part);
        const QString type = mimeType(object);
        const QString fileName = objectFileName(object);
        const bool attachment = hasAttachmentDisposition(object);
        const bool textBody = (type == QLatin1String("text/plain") || type == QLatin1String("text/html")) &&
                              !attachment && (fileName.isEmpty() || isRoot);
        if (textBody) {
            takeBody(part, type == QLatin1String("text/html"));
            return;
        }
        if (!attachment && fileName.isEmpty())
            return;
        MailAttachment item{fileName, type, {}};
        if (!encodedSlice(part, m_buffer, item))
            item.data = decodedContent(part);
        m_content.attachments.push_back(std::move(item));
    }

    // The first text part of each kind is the body; later inline text parts without a name are ignored.
    void takeBody(GMimePart* part, bool html)
    {
        bool& has = html ? m_content.hasHtml : m_content.hasPlain;
        if (has)
            return;
        has = true;
        (html ? m_content.htmlBody : m_content.plainBody) = partText(part);
    }

    MailMessage::Content& m_content;
    const GByteArray* m_buffer;  // the parser's copy of the raw message
};

GObjectPtr<GMimeParser> messageParser(GMimeStream* stream)
{
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    return parser;
}

// Whether raw begins with the plain header block that header was read from: the parser then reads the
// same fields from it as from the header message, whatever follows.
bool beginsWithBlockOf(const QByteArray& raw, const MailMessage::Content* header)
{
    return header && header->plainBlockLength > 0 && raw.size() >= header->plainBlockLength
           && QByteArrayView(raw).first(header->plainBlockLength)
                  == QByteArrayView(header->raw).first(header->plainBlockLength);
}

std::shared_ptr<const MailMessage::Content> parseContent(const QByteArray& raw, const MailMessage::Content* header)
{
    auto content = std::make_shared<MailMessage::Content>();
    content->raw = raw;
    const QByteArray parsed = blankNulsInHeaders(raw);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(parsed.constData(), static_cast<size_t>(parsed.size())));
    ContentBuilder builder(*content, g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get())));
    if (GObjectPtr<GMimeObject> root(g_mime_parser_construct_part(messageParser(stream.get()).get(), nullptr)); root) {
        if (beginsWithBlockOf(raw, header))
            builder.readTopLevelPart(root.get(), *header);
        else
            builder.readTopLevelPart(root.get());
        return content;
    }
    // The message parser also passes over From-lines before the first field, as mailbox files have them.
    g_mime_stream_reset(stream.get());
    if (GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(messageParser(stream.get()).get(), nullptr)); message) {
        builder.readMessage(message.get());
        return content;
    }
    // Nothing the parser recognises as a message: keep the bytes as the text body.
    content->plainBody = decodeUnlabelled(raw);
    content->hasPlain = true;
    return content;
}

const MailMessage::Content& emptyContent()
{
    static const MailMessage::Content empty;
    return empty;
}

} // namespace

MailMessage::MailMessage() = default;

MailMessage::MailMessage(std::shared_ptr<const Content> content) : m_content(std::move(content)) {}

Result<MailMessage> MailMessage::fromBytes(const QByteArray& raw)
{
    return fromBytes(raw, MailMessage());
}

Result<MailMessage> MailMessage::fromBytes(const QByteArray& raw, const MailMessage& header)
{
    if (raw.isEmpty())
        return MailMessage(std::make_shared<const Content>());
    InitMailLibrary();
    return MailMessage(parseContent(raw, header.m_content.get()));
}

Result<MailMessage> MailMessage::fromHeaderBytes(const QByteArray& raw)
{
    PlainHeaderBlock block;
    if (!block.read(raw))
        return fromBytes(raw);
    InitMailLibrary();
    auto content = std::make_shared<Content>();
    content->raw = raw;
    content->plainBlockLength = block.length();
    ContentBuilder(*content, nullptr).readFields(block.fields());
    return MailMessage(std::move(content));
}

const MailMessage::Content& MailMessage::content() const
{
    return m_content ? *m_content : emptyContent();
}

const QByteArray& MailMessage::mimeBytes() const
{
    return content().raw;
}

QString MailMessage::subject() const
{
    return content().subject;
}

QString MailMessage::from() const
{
    return content().from.combined();
}

QString MailMessage::fromName() const
{
    return content().from.name;
}

QString MailMessage::fromAddress() const
{
    return content().from.address;
}

int MailMessage::toCount() const
{
    return static_cast<int>(content().to.size());
}

QString MailMessage::to(int i) const
{
    return i >= 0 && i < toCount() ? content().to[static_cast<size_t>(i)].combined() : QString();
}

QString MailMessage::toAddress(int i) const
{
    return i >= 0 && i < toCount() ? content().to[static_cast<size_t>(i)].address : QString();
}

QString MailMessage::toName(int i) const
{
    return i >= 0 && i < toCount() ? content().to[static_cast<size_t>(i)].name : QString();
}

QString MailMessage::cc() const
{
    return header(QStringLiteral("Cc"));
}

QString MailMessage::replyTo() const
{
    return header(QStringLiteral("Reply-To"));
}

QString MailMessage::header(const QString& name) const
{
    for (const auto& [key, value] : content().headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

bool MailMessage::hasHeader(const QString& name) const
{
    for (const auto& entry : content().headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool MailMessage::hasDate() const
{
    return content().dateUtc.isValid();
}

QDateTime MailMessage::dateUtc() const
{
    return content().dateUtc;
}

QDateTime MailMessage::dateLocal() const
{
    return hasDate() ? content().dateUtc.toLocalTime() : QDateTime();
}

QString MailMessage::body() const
{
    return hasHtmlBody() ? htmlBody() : plainTextBody();
}

QString MailMessage::plainTextBody() const
{
    return content().plainBody;
}

QString MailMessage::htmlBody() const
{
    return content().htmlBody;
}

bool MailMessage::hasHtmlBody() const
{
    return content().hasHtml;
}

bool MailMessage::hasPlainTextBody() const
{
    return content().hasPlain;
}

bool MailMessage::nestsTooDeep() const
{
    return content().nestsTooDeep;
}

Status MailMessage::saveEml(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    if (file.write(mimeBytes()) != mimeBytes().size() || !file.commit())
        return Status::failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return Status::success();
}

int MailMessage::attachmentCount() const
{
    return static_cast<int>(content().attachments.size());
}

QString MailMessage::attachmentFileName(int i) const
{
    return i >= 0 && i < attachmentCount() ? content().attachments[static_cast<size_t>(i)].fileName : QString();
}

QString MailMessage::attachmentContentType(int i) const
{
    return i >= 0 && i < attachmentCount() ? content().attachments[static_cast<size_t>(i)].contentType : QString();
}

qint64 MailMessage::attachmentSize(int i) const
{
    return attachmentData(i).size();
}

QByteArray MailMessage::attachmentData(int i) const
{
    if (i < 0 || i >= attachmentCount())
        return QByteArray();
    const MailAttachment& attachment = content().attachments[static_cast<size_t>(i)];
    if (attachment.offset < 0)
        return attachment.data;
    return decodeSlice(content().raw.constData() + attachment.offset, attachment.length, attachment.encoding);
}

bool MailMessage::hasFlag(const QString& flag) const
{
    auto bare = [](QString text) {
        if (text.startsWith(QLatin1Char('\\')))
            text.remove(0, 1);
        return text;
    };
    const QString wanted = bare(flag);
    for (const QString& f : m_flags) {
        if (bare(f).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
