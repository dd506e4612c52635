#pragma once
#include <QFrame>
#include <QPixmap>
#include <QSize>

#include <optional>

#include "view/render_key.h"

class QLabel;

// One page placeholder: sized like its rendered image, showing either the
// page label or the image.
class PageWidget : public QFrame {
    Q_OBJECT
public:
    PageWidget(int page_index, QSize size, QWidget *parent = nullptr);

    void set_page_size(QSize size);
    void clear_pixmap();
    void set_pixmap(const QPixmap &pixmap, const RenderKey &key);
    // Back to the state of a new placeholder of this size: no image, the label
    // text, no remembered failure.
    void reset(QSize size);
    // The state of a new placeholder for another page: the column binds the
    // widgets it holds to the pages that come into its band.
    void bind(int page_index, QSize size);

    int page_index;
    std::optional<RenderKey> rendered_key;
    // The key at which this page could not be drawn; not tried again until the key changes.
    std::optional<RenderKey> failed_key;
    QLabel *label;

private:
    QString label_text() const;
};
