#include "document/recent_files_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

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

QStringList decode_recent_files(const QByteArray &bytes)
{
    // Qt's parser would quietly skip a byte-order mark; the file format has none.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return {};

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList paths;
    for (const QJsonValue &value : document.array())
        if (value.isString())
            paths.append(value.toString());
    return paths;
}
