#include "document/document_info_format.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <charconv>

namespace {

// One digit after the point, correctly rounded from the exact double (ties to
// even) and independent of the C and Qt locales: std::to_chars guarantees both.
QString one_decimal(double value)
{
    char buffer[400]; // room for any finite double in fixed notation
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString or_not_available(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("Not available") : value;
}

bool is_ascii_digit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

} // namespace

QString format_file_size(qint64 size)
{
    double value = static_cast<double>(size);
    for (const char *unit : {"B", "KB", "MB", "GB"}) {
        if (value < 1024)
            return one_decimal(value) + u' ' + QLatin1String(unit);
        value /= 1024;
    }
    return one_decimal(value) + QStringLiteral(" TB");
}

QString clean_pdf_date(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("Not available");
    QString date = value;
    date.remove(QStringLiteral("D:"));
    // Real PDF dates use ASCII digits only; other Unicode digits are left alone.
    if (date.size() >= 8 && std::all_of(date.cbegin(), date.cbegin() + 8, is_ascii_digit))
        return date.left(4) + u'-' + date.mid(4, 2) + u'-' + date.mid(6, 2);
    return date;
}

QString document_info_text(const DocumentInfoFacts &facts)
{
    const QStringList lines = {
        QStringLiteral("File name: ") + QFileInfo(facts.file_path).fileName(),
        QStringLiteral("File size: ") + format_file_size(facts.file_size),
        QStringLiteral("Total pages: ") + QString::number(facts.page_count),
        QString(),
        QStringLiteral("Title: ") + or_not_available(facts.title),
        QStringLiteral("Author: ") + or_not_available(facts.author),
        QStringLiteral("Subject: ") + or_not_available(facts.subject),
        QStringLiteral("Creator: ") + or_not_available(facts.creator),
        QStringLiteral("Producer: ") + or_not_available(facts.producer),
        QStringLiteral("Creation date: ") + clean_pdf_date(facts.creation_date),
        QStringLiteral("Modification date: ") + clean_pdf_date(facts.mod_date),
        QString(),
        QStringLiteral("Full path:"),
        facts.file_path,
    };
    return lines.join(u'\n');
}
