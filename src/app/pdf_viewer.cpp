#include "app/pdf_viewer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/paths.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"

PDFViewer::PDFViewer()
{
    // Viewer state fields are initialised by their declarations.
    terminate_process = [] { std::_Exit(0); };
    recent_file_path = QDir(app_data_dir()).filePath(QStringLiteral("recent_files.json"));
    recent_files = load_recent_files();

    setWindowTitle(APP_NAME);
    setWindowIcon(QIcon(resource_path(QStringLiteral("assets/ToviraPDF.ico"))));
    setMinimumSize(980, 680);
    setAcceptDrops(true);

    build_ui();
    setup_shortcuts();
    apply_theme();
    apply_premium_scrollbars();
    show_home();
}

PDFViewer::~PDFViewer()
{
    // Children emit signals while they are torn down (the page box finishes
    // editing when it loses focus); none of them may reach a half-destroyed window.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

QPushButton *PDFViewer::make_top_button(const QString &text, const QString &tooltip, std::optional<int> width)
{
    auto *button = new QPushButton(text);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    if (width && *width != 0)
        button->setFixedWidth(*width);
    return button;
}

void PDFViewer::build_ui()
{
    build_menus();

    main_widget = new QWidget;
    main_layout = new QVBoxLayout(main_widget);
    main_layout->setContentsMargins(0, 0, 0, 0);
    main_layout->setSpacing(0);
    setCentralWidget(main_widget);

    top_bar = new QFrame;
    top_bar->setObjectName(QStringLiteral("TopBar"));
    top_bar->setMinimumHeight(58);
    top_bar_layout = new QHBoxLayout(top_bar);
    top_bar_layout->setContentsMargins(10, 8, 10, 8);
    top_bar_layout->setSpacing(8);

    open_button = make_top_button(QStringLiteral("Open"), QStringLiteral("Open PDF (Ctrl+O)"), 78);
    connect(open_button, &QPushButton::clicked, this, &PDFViewer::open_file_dialog);
    top_bar_layout->addWidget(open_button);

    print_button = make_top_button(QStringLiteral("Print"), QStringLiteral("Print PDF (Ctrl+P)"), 68);
    connect(print_button, &QPushButton::clicked, this, &PDFViewer::print_pdf);
    top_bar_layout->addWidget(print_button);

    build_more_menu();

    more_button = new QPushButton(QStringLiteral("More  ▾"));
    more_button->setToolTip(QStringLiteral("More tools"));
    more_button->setCursor(Qt::PointingHandCursor);
    more_button->setFixedWidth(86);
    connect(more_button, &QPushButton::clicked, this, &PDFViewer::show_more_menu);
    top_bar_layout->addWidget(more_button);

    top_bar_layout->addSpacing(8);

    prev_button = make_top_button(QStringLiteral("‹"), QStringLiteral("Previous page"), 42);
    connect(prev_button, &QPushButton::clicked, this, &PDFViewer::previous_page);
    top_bar_layout->addWidget(prev_button);

    next_button = make_top_button(QStringLiteral("›"), QStringLiteral("Next page"), 42);
    connect(next_button, &QPushButton::clicked, this, &PDFViewer::next_page);
    top_bar_layout->addWidget(next_button);

    page_spin = new QSpinBox;
    page_spin->setMinimum(1);
    page_spin->setMaximum(1);
    page_spin->setValue(1);
    page_spin->setToolTip(QStringLiteral("Page number"));
    page_spin->setFixedWidth(70);
    page_spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    page_spin->setAlignment(Qt::AlignCenter);
    connect(page_spin, &QSpinBox::editingFinished, this, &PDFViewer::jump_to_spin_page);
    top_bar_layout->addWidget(page_spin);

    total_pages_label = new QLabel(QStringLiteral("/ 0"));
    total_pages_label->setObjectName(QStringLiteral("CounterLabel"));
    total_pages_label->setMinimumWidth(42);
    top_bar_layout->addWidget(total_pages_label);

    top_bar_layout->addSpacing(4);

    zoom_out_button = make_top_button(QStringLiteral("−"), QStringLiteral("Zoom out"), 42);
    connect(zoom_out_button, &QPushButton::clicked, this, &PDFViewer::zoom_out);
    top_bar_layout->addWidget(zoom_out_button);

    zoom_reset_button = make_top_button(QStringLiteral("100%"), QStringLiteral("Reset zoom"), 58);
    connect(zoom_reset_button, &QPushButton::clicked, this, &PDFViewer::reset_zoom);
    top_bar_layout->addWidget(zoom_reset_button);

    zoom_in_button = make_top_button(QStringLiteral("+"), QStringLiteral("Zoom in"), 42);
    connect(zoom_in_button, &QPushButton::clicked, this, &PDFViewer::zoom_in);
    top_bar_layout->addWidget(zoom_in_button);

    fit_width_button = make_top_button(QStringLiteral("Fit Width"), QStringLiteral("Fit page to width"), 82);
    connect(fit_width_button, &QPushButton::clicked, this, &PDFViewer::fit_width);
    top_bar_layout->addWidget(fit_width_button);

    search_box = new QLineEdit;
    search_box->setPlaceholderText(QStringLiteral("Search PDF..."));
    search_box->setClearButtonEnabled(true);
    search_box->setMinimumWidth(120);
    search_box->setMaximumWidth(230);
    connect(search_box, &QLineEdit::returnPressed, this, &PDFViewer::run_search);
    top_bar_layout->addWidget(search_box, 1);

    search_button = make_top_button(QStringLiteral("Find"), QStringLiteral("Find text"), 58);
    connect(search_button, &QPushButton::clicked, this, &PDFViewer::run_search);
    top_bar_layout->addWidget(search_button);

    search_prev_button = make_top_button(QStringLiteral("‹"), QStringLiteral("Previous search result"), 36);
    connect(search_prev_button, &QPushButton::clicked, this, &PDFViewer::previous_match);
    top_bar_layout->addWidget(search_prev_button);

    search_next_button = make_top_button(QStringLiteral("›"), QStringLiteral("Next search result"), 36);
    connect(search_next_button, &QPushButton::clicked, this, &PDFViewer::next_match);
    top_bar_layout->addWidget(search_next_button);

    search_count_label = new QLabel(QStringLiteral("0"));
    search_count_label->setObjectName(QStringLiteral("CounterLabel"));
    search_count_label->setMinimumWidth(38);
    top_bar_layout->addWidget(search_count_label);

    main_layout->addWidget(top_bar);

    splitter = new QSplitter(Qt::Horizontal);
    thumbnail_list = new QListWidget;
    thumbnail_list->setMinimumWidth(150);
    thumbnail_list->setMaximumWidth(240);
    thumbnail_list->setIconSize(QSize(90, 126));
    // Every row has the same icon box; without this each added thumbnail re-measures all rows.
    thumbnail_list->setUniformItemSizes(true);
    connect(thumbnail_list, &QListWidget::currentRowChanged, this, &PDFViewer::thumbnail_clicked);
    splitter->addWidget(thumbnail_list);

    scroll_area = new PDFScrollArea(*this);
    scroll_area->setWidgetResizable(true);
    scroll_area->setObjectName(QStringLiteral("PDFScrollArea"));
    scroll_area->setFrameShape(QFrame::NoFrame);
    connect(scroll_area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { schedule_visible_update(); });

    document_container = new QWidget;
    document_layout = new QVBoxLayout(document_container);
    document_layout->setContentsMargins(36, 36, 36, 36);
    document_layout->setSpacing(26);
    scroll_area->setWidget(document_container);
    splitter->addWidget(scroll_area);
    splitter->setStretchFactor(1, 1);
    main_layout->addWidget(splitter, 1);

    setStatusBar(new QStatusBar);

    render_timer = new QTimer(this);
    render_timer->setSingleShot(true);
    connect(render_timer, &QTimer::timeout, this, &PDFViewer::update_visible_pages);

    resize_timer = new QTimer(this);
    resize_timer->setSingleShot(true);
    connect(resize_timer, &QTimer::timeout, this, &PDFViewer::refresh_view);
}

void PDFViewer::set_document_ui_enabled(bool enabled)
{
    QWidget *const controls[] = {print_button,    prev_button,         next_button,       page_spin,
                                 zoom_out_button, zoom_reset_button,   zoom_in_button,    fit_width_button,
                                 search_box,      search_button,       search_prev_button, search_next_button};
    for (QWidget *control : controls)
        if (control)
            control->setEnabled(enabled);
}

void PDFViewer::show_error(const QString &title, const QString &message)
{
    // As QMessageBox::critical, but plain text: paths and MuPDF messages are not markup.
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// ---- long operations and shutdown -------------------------------------------

PDFViewer::BusyScope::BusyScope(PDFViewer *viewer) : viewer_(viewer) { ++viewer_->busy_depth_; }

PDFViewer::BusyScope::~BusyScope()
{
    if (--viewer_->busy_depth_ == 0 && viewer_->close_pending_) {
        // The close the user asked for while we were busy runs now.
        QPointer<PDFViewer> viewer(viewer_);
        QTimer::singleShot(0, viewer_, [viewer] {
            if (viewer) {
                viewer->close_pending_ = false;
                viewer->close();
            }
        });
    }
}

void PDFViewer::closeEvent(QCloseEvent *event)
{
    if (is_busy()) {
        close_pending_ = true;
        event->ignore();
        return;
    }
    hide();
    release_all_resources();
    event->accept();
    if (QCoreApplication::instance())
        QCoreApplication::quit();
    QTimer::singleShot(hard_exit_delay_ms, this, &PDFViewer::hard_exit_after_close);
}

void PDFViewer::release_all_resources()
{
    if (cleanup_done)
        return;
    cleanup_done = true;
    release_pdf_resources(true);
}

void PDFViewer::hard_exit_after_close()
{
    try {
        release_all_resources();
    } catch (...) {
    }
    if (terminate_process)
        terminate_process();
}
