/*
 * Turns a list of strings into an indented ASCII JSON array and back. Writing puts each entry
 * through the literal escaper and joins the results with the separator the caller passes in.
 * Reading checks the bytes as UTF-8 first, then walks the decoded text once with a
 * recursive-descent reader whose methods share one forward-moving position. A false from any of
 * them travels up to the decoder, which answers with an empty list, so a partly read list never
 * reaches the caller.
 */
#include "document/recent_files_codec.h"

#include <QStringDecoder>

// The view points at a string literal, so it stays valid after the return, and its length leaves
// out the terminating NUL.
QByteArrayView native_line_separator()
{
#ifdef Q_OS_WIN
    return "\r\n";
#else
    return "\n";
#endif
}

QByteArray json_string_literal(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    // Enough for plain text plus two quotes; escapes make the array grow past it.
    out.reserve(text.size() + 2);
    out.append('"');
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case u'"': out.append("\\\""); continue;
        case u'\\': out.append("\\\\"); continue;
        case u'\b': out.append("\\b"); continue;
        case u'\f': out.append("\\f"); continue;
        case u'\n': out.append("\\n"); continue;
        case u'\r': out.append("\\r"); continue;
        case u'\t': out.append("\\t"); continue;
        default: break;
        }
        if (unit >= 0x20 && unit <= 0x7e) {
            out.append(static_cast<char>(unit));
        } else {
            // Iterating UTF-16 units writes a character above U+FFFF as its surrogate pair.
            const char escape[] = {'\\', 'u', hex[(unit >> 12) & 0xf], hex[(unit >> 8) & 0xf],
                                   hex[(unit >> 4) & 0xf], hex[unit & 0xf]};
            out.append(escape, sizeof escape);
        }
    }
    out.append('"');
    return out;
}

QByteArray encode_recent_files(const QStringList &paths, QByteArrayView line_separator)
{
    if (paths.isEmpty())
        return QByteArrayLiteral("[]");
    QByteArray out("[");
    // The separator goes before each entry, so the comma ends the line above. With "\n", the
    // entries a and b give [\n  "a",\n  "b"\n].
    for (qsizetype i = 0; i < paths.size(); ++i) {
        out.append(line_separator);
        out.append("  ");
        out.append(json_string_literal(paths.at(i)));
        if (i + 1 < paths.size())
            out.append(',');
    }
    out.append(line_separator);
    out.append(']');
    return out;
}

namespace {

// A strict reader of RFC 8259 JSON. Qt's reader is lenient (it takes "\x41"
// as "A", for one), and a file this program did not write should read as no
// list at all rather than as a guess.
class StrictJson {
public:
    explicit StrictJson(QStringView text) : text_(text) {}

    // The top-level array's strings, or false when the text is not one JSON value.
    bool read_array_strings(QStringList *out)
    {
        skip_space();
        if (!take(u'['))
            return false;
        // An empty array is settled before the loop. Inside it an element must follow every comma,
        // so ["a",] fails when the bracket is read as a value.
        skip_space();
        if (!take(u']')) {
            for (;;) {
                skip_space();
                if (peek() == u'"') {
                    QString s;
                    if (!string(&s))
                        return false;
                    out->append(s);
                } else if (!value(1)) {
                    return false;
                }
                skip_space();
                if (take(u']'))
                    break;
                if (!take(u','))
                    return false;
            }
        }
        skip_space();
        // Only white space may follow the closing bracket; ["a"] x fails here.
        return at_ == text_.size();
    }

private:
    // Far deeper than any file this program writes; keeps the recursion bounded.
    static constexpr int MAX_DEPTH = 256;

    // At the end of the text this gives the null character, which matches no token, so callers
    // need no bounds check of their own.
    QChar peek() const { return at_ < text_.size() ? text_[at_] : QChar(); }
    bool take(char16_t c)
    {
        if (peek() != c)
            return false;
        ++at_;
        return true;
    }
    void skip_space()
    {
        while (at_ < text_.size()) {
            const char16_t c = text_[at_].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++at_;
        }
    }
    // Compares only the word's own length. In truex the x is left over, and the caller rejects it
    // when it looks for a comma or a closing bracket.
    bool literal(QStringView word)
    {
        if (text_.mid(at_).startsWith(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    bool digits()
    {
        const qsizetype from = at_;
        while (peek() >= u'0' && peek() <= u'9')
            ++at_;
        return at_ > from;
    }
    bool number()
    {
        take(u'-');
        // A leading zero stands alone: 01 stops after the 0, and the leftover 1 fails in the
        // caller. The range test only peeks, so digits() still consumes the first digit.
        if (!take(u'0') && !(peek() >= u'1' && peek() <= u'9' && digits()))
            return false;
        if (take(u'.') && !digits())
            return false;
        if (take(u'e') || take(u'E')) {
            if (!take(u'+'))
                take(u'-');
            if (!digits())
                return false;
        }
        return true;
    }
    static int hex_value(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }
    // Starts on the opening quote and appends the unescaped text to out. On failure out may hold
    // the part read so far.
    bool string(QString *out)
    {
        if (!take(u'"'))
            return false;
        for (;;) {
            if (at_ >= text_.size())
                return false;
            const QChar c = text_[at_++];
            if (c == u'"')
                return true;
            if (c.unicode() < 0x20)
                return false; // control characters must be escaped
            if (c != u'\\') {
                out->append(c);
                continue;
            }
            if (at_ >= text_.size())
                return false;
            switch (text_[at_++].unicode()) {
            case u'"': out->append(u'"'); break;
            case u'\\': out->append(u'\\'); break;
            case u'/': out->append(u'/'); break;
            case u'b': out->append(u'\b'); break;
            case u'f': out->append(u'\f'); break;
            case u'n': out->append(u'\n'); break;
            case u'r': out->append(u'\r'); break;
            case u't': out->append(u'\t'); break;
            case u'u': {
                // Each digit shifts the earlier ones up by four bits: 00e9 runs 0, 0, 14, 14 * 16
                // + 9 = 233. Four digits fill 16 bits at most, so unit can't overflow.
                char16_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const int h = at_ < text_.size() ? hex_value(text_[at_]) : -1;
                    if (h < 0)
                        return false;
                    unit = static_cast<char16_t>(unit * 16 + h);
                    ++at_;
                }
                // One UTF-16 unit per escape; the two halves of a surrogate pair arrive in turn
                // and join up in the string.
                out->append(QChar(unit));
                break;
            }
            default:
                return false;
            }
        }
    }
    // Checks one value and keeps nothing of it. The caller skips white space first, since the
    // choice rests on the very next character.
    bool value(int depth)
    {
        if (depth > MAX_DEPTH)
            return false;
        switch (peek().unicode()) {
        case u'"': {
            QString ignored;
            return string(&ignored);
        }
        case u'[':
            return container(u']', depth, false);
        case u'{':
            return container(u'}', depth, true);
        case u't': return literal(u"true");
        case u'f': return literal(u"false");
        case u'n': return literal(u"null");
        default: return number();
        }
    }
    bool container(char16_t close, int depth, bool members)
    {
        // Steps over the opening bracket, which value() has already seen.
        ++at_;
        skip_space();
        if (take(close))
            return true;
        for (;;) {
            skip_space();
            if (members) {
                QString key;
                if (!string(&key))
                    return false;
                skip_space();
                if (!take(u':'))
                    return false;
                skip_space();
            }
            // Every nested level adds one to depth, so value() refuses at 257 before the call
            // stack can grow further.
            if (!value(depth + 1))
                return false;
            skip_space();
            if (take(close))
                return true;
            if (!take(u','))
                return false;
        }
    }

    // A view, not a copy: the text must outlive the reader.
    QStringView text_;
    qsizetype at_ = 0;
};

} // namespace

QStringList decode_recent_files(const QByteArray &bytes)
{
    // Qt's parser would quietly skip a byte-order mark; the file format has none.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    // Stateless makes a multi-byte sequence cut off at the end of the bytes an error, instead of
    // holding it back for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion happens on assignment to the QString, so hasError() means
    // something only after this line.
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return {};
    QStringList paths;
    if (!StrictJson(text).read_array_strings(&paths))
        return {};
    return paths;
}
