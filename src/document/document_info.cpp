// The "Document Info" command.
#include <QFileInfo>
#include <QMessageBox>

#include "app/pdf_viewer.h"
#include "document/document_info_format.h"

namespace {

QString metadata_entry(const mupdf::Document &doc, const char *key)
{
    try {
        return doc.metadata(key).value_or(QString());
    } catch (const std::exception &) {
        return QString(); // no metadata from the library: the entry counts as empty
    }
}

} // namespace

void PDFViewer::show_document_info()
{
    if (!doc || file_path.isEmpty())
        return;

    DocumentInfoFacts facts;
    facts.file_path = file_path;
    facts.page_count = page_count;
    facts.title = metadata_entry(*doc, "info:Title");
    facts.author = metadata_entry(*doc, "info:Author");
    facts.subject = metadata_entry(*doc, "info:Subject");
    facts.creator = metadata_entry(*doc, "info:Creator");
    facts.producer = metadata_entry(*doc, "info:Producer");
    facts.creation_date = metadata_entry(*doc, "info:CreationDate");
    facts.mod_date = metadata_entry(*doc, "info:ModDate");

    // The file may have gone since it was opened; then there is nothing to show.
    const QFileInfo info(file_path);
    if (!info.exists())
        return;
    facts.file_size = info.size();

    // Plain text: titles and file names come from outside and must not be
    // read as markup, which the toolkit would otherwise guess at.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Document Information"), document_info_text(facts),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
