#include "view/page_widget.h"

#include <QLabel>
#include <QVBoxLayout>

PageWidget::PageWidget(int page_index_, QSize size, QWidget *parent)
    : QFrame(parent), page_index(page_index_), label(new QLabel(this))
{
    setObjectName(QStringLiteral("PageFrame"));
    // A new frame already has no frame; setting it again makes the style
    // measure the frame, which thousands of placeholders feel.
    if (frameShape() != QFrame::NoFrame)
        setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    label->setText(label_text());
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(size);
    label->setFixedSize(size);
    // The label's white look comes from the window's sheet (its placeholder rule),
    // so that no label parses a sheet of its own or is restyled apart.
    layout->addWidget(label, 0, Qt::AlignCenter);
    // Moves without a button reach the page area (link hover) only through widgets that track them.
    setMouseTracking(true);
    label->setMouseTracking(true);
}

QString PageWidget::label_text() const { return QStringLiteral("Page %1").arg(page_index + 1); }

void PageWidget::set_page_size(QSize size)
{
    label->setMinimumSize(size);
    label->setFixedSize(size);
}

void PageWidget::reset(QSize size)
{
    // A release may have emptied the label without a key; that needs its text too.
    if (rendered_key || label->text().isEmpty())
        clear_pixmap();
    failed_key.reset(); // a new placeholder tries its page again
    set_page_size(size);
}

void PageWidget::bind(int page_index_, QSize size)
{
    if (page_index_ != page_index) {
        page_index = page_index_;
        rendered_key.reset();
        failed_key.reset();
        label->setText(label_text());
        set_page_size(size);
        return;
    }
    reset(size);
}

void PageWidget::clear_pixmap()
{
    label->clear();
    label->setText(label_text());
    rendered_key.reset();
}

void PageWidget::set_pixmap(const QPixmap &pixmap, const RenderKey &key)
{
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    rendered_key = key;
}
