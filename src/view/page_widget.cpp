#include "view/page_widget.h"

#include <QLabel>
#include <QVBoxLayout>

PageWidget::PageWidget(int page_index_, QSize size, QWidget *parent)
    : QFrame(parent), page_index(page_index_), label(new QLabel)
{
    setObjectName(QStringLiteral("PageFrame"));
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    label->setText(label_text());
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(size);
    label->setFixedSize(size);
    label->setStyleSheet(
        QStringLiteral("background: #ffffff; color: #777777; border: 1px solid #e5e5ea; border-radius: 10px;"));
    layout->addWidget(label, 0, Qt::AlignCenter);
}

QString PageWidget::label_text() const { return QStringLiteral("Page %1").arg(page_index + 1); }

void PageWidget::set_page_size(QSize size)
{
    label->setMinimumSize(size);
    label->setFixedSize(size);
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
