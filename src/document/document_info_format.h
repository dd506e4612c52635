#pragma once
// Texts of the document information box, free of widgets and of MuPDF.

#include <QString>
#include <QtGlobal>

// "12.3 KB": one decimal, "." whatever the locale, units B to TB in steps
// of 1024. The unit is chosen before rounding, so 1023.99 KB reads "1024.0 KB".
QString format_file_size(qint64 size);

// "D:20240131123045+01'00'" -> "2024-01-31"; "" -> "Not available"; a text
// that does not start with eight digits (after removing "D:") comes back as is.
QString clean_pdf_date(const QString &value);

struct DocumentInfoFacts {
    QString file_path;
    qint64 file_size = 0;
    int page_count = 0;
    QString title;
    QString author;
    QString subject;
    QString creator;
    QString producer;
    QString creation_date; // raw PDF date texts
    QString mod_date;
};

// The fourteen lines of the box, joined by line feeds.
QString document_info_text(const DocumentInfoFacts &facts);
