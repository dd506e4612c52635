/*
 * Assembles the main window, runs its commands behind one exception barrier and decides when the
 * window may close. The top bar is built from a table, the rest by hand, and the signals wired
 * here reach their commands through run. A failure caught by run_command becomes a dialog, or a
 * status bar line while such a dialog is already open. BusyScope objects count the long operations
 * in progress; closeEvent reads that count and either leaves the close to the last scope or
 * releases the document, quits the event loop and arms a hard exit.
 */
#include "app/pdf_viewer.h"
#include "view/thumbnail_head_start.h"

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
#include <new>

#include "app/paths.h"
#include "app/top_bar_table.h"
#include "view/page_column.h"
#include "view/outline_pane.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "pdf/render_guard.h"
#include "view/thumbnail_list_widget.h"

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

    // The widget pointers are null until build_ui has run, so any step that touches a widget has
    // to come after it.
    build_ui();
    setup_shortcuts();
    apply_theme();
    apply_premium_scrollbars();
    show_home();
}

// Child widgets are deleted by the QWidget base destructor, after this class's own members are
// gone, so their connections have to be cut here in the body.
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
    // No width and a width of 0 mean the same: the layout sizes the button. The table rows pass a
    // plain int, so 0 is how a row asks for that.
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

    for (const top_bar_table::Control &row : top_bar_table::TOP_BAR) {
        using top_bar_table::Kind;
        const QString text = QString::fromUtf8(row.text);
        QWidget *control = nullptr;
        int stretch = 0;
        switch (row.kind) {
        case Kind::Spacing:
            // Spacing makes no widget. The continue goes on to the next row, because the steps
            // after the switch dereference control, which is still null here.
            top_bar_layout->addSpacing(row.width);
            continue;
        case Kind::MoreButton:
            build_more_menu();
            [[fallthrough]];
        case Kind::Button:
            control = make_top_button(text, QString::fromUtf8(row.tooltip), row.width);
            break;
        case Kind::PageBox: {
            auto *box = new QSpinBox;
            // Without a document the box can hold only page 1. Range and value are set before
            // row.install runs, so nothing connected there sees these first changes.
            box->setRange(1, 1);
            box->setValue(1);
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            box->setAlignment(Qt::AlignCenter);
            box->setFixedWidth(row.width);
            box->setToolTip(QString::fromUtf8(row.tooltip));
            control = box;
            break;
        }
        case Kind::Counter: {
            auto *label = new QLabel(text);
            label->setMinimumWidth(row.width);
            control = label;
            break;
        }
        case Kind::SearchBox: {
            auto *box = new QLineEdit;
            box->setPlaceholderText(text);
            box->setClearButtonEnabled(true);
            box->setMinimumWidth(row.width);
            box->setMaximumWidth(top_bar_table::SEARCH_BOX_MAX_WIDTH);
            control = box;
            stretch = 1; // the search box takes the room the buttons leave
            break;
        }
        }
        if (row.object_name)
            control->setObjectName(QString::fromUtf8(row.object_name));
        // The loop sets none of the window's control pointers itself; install gets the window and
        // the finished control, already named.
        row.install(this, control);
        top_bar_layout->addWidget(control, stretch);
    }

    main_layout->addWidget(top_bar);

    splitter = new QSplitter(Qt::Horizontal);
    thumbnail_list = new ThumbnailListWidget;
    thumbnail_list->setMinimumWidth(150);
    thumbnail_list->setMaximumWidth(240);
    thumbnail_list->setIconSize(QSize(90, 126));
    // Every row has the same height, the tallest thumbnail's; without this
    // each added thumbnail re-measures all rows.
    thumbnail_list->setUniformItemSizes(true);
    // currentRowChanged also fires when code moves the current row, and gives -1 when no row is
    // current, so thumbnail_clicked can be handed -1.
    connect(thumbnail_list, &QListWidget::currentRowChanged, this,
            [this](int row) { run<&PDFViewer::thumbnail_clicked>(row); });
    splitter->addWidget(thumbnail_list);
    outline_pane = new OutlinePane;
    outline_pane->hide();
    splitter->addWidget(outline_pane);

    scroll_area = new PDFScrollArea(*this);
    scroll_area->setWidgetResizable(true);
    scroll_area->setObjectName(QStringLiteral("PDFScrollArea"));
    scroll_area->setFrameShape(QFrame::NoFrame);
    connect(scroll_area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { run<&PDFViewer::schedule_visible_update>(); });

    page_column = new PageColumn;
    document_container = page_column;
    document_layout = new QVBoxLayout(document_container);
    document_layout->setContentsMargins(36, 36, 36, 36);
    document_layout->setSpacing(26);
    // The column has its layout before it is handed over, as QScrollArea requires; from here on
    // the scroll area owns it.
    scroll_area->setWidget(document_container);
    splitter->addWidget(scroll_area);
    // Only the page area has a stretch factor, so it takes the extra width when the window grows.
    // Its index is looked up because the list and the outline pane come before it.
    splitter->setStretchFactor(splitter->indexOf(scroll_area), 1);
    main_layout->addWidget(splitter, 1);

    setStatusBar(new QStatusBar);

    render_timer = new QTimer(this);
    render_timer->setSingleShot(true);
    // run drops this timeout while view work is pending or being caught up, since the column is
    // about to change.
    connect(render_timer, &QTimer::timeout, this, [this] { run<&PDFViewer::update_visible_pages>(); });

    resize_timer = new QTimer(this);
    resize_timer->setSingleShot(true);
    connect(resize_timer, &QTimer::timeout, this, [this] { run<&PDFViewer::refresh_view>(); });

    setup_page_interaction();
    setup_outline_and_history();
}

void PDFViewer::set_document_ui_enabled(bool enabled)
{
    // open_button and more_button are left out, so they stay usable without a document.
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

// ---- the command boundary ----------------------------------------------------

void PDFViewer::run_command(bool ignored_while_busy, const std::function<void()> &command)
{
    // The command is dropped here, not queued: it does not run later when the operation ends.
    if (ignored_while_busy && is_busy())
        return;
    try {
        command();
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so its handler has to stand before the general
        // one to be reached.
        report_command_failure(QStringLiteral("There is not enough memory."));
    } catch (const std::exception &exc) {
        report_command_failure(QString::fromUtf8(exc.what()));
    } catch (...) {
        report_command_failure(QStringLiteral("unknown error"));
    }
}

void PDFViewer::report_command_failure(const QString &details)
{
    const QString message = QStringLiteral("The command could not be completed.\n\nDetails: %1").arg(details);
    // The dialog runs its own event loop, in which timers may fail again:
    // those go to the status bar rather than stacking dialogs.
    if (reporting_failure_) {
        // simplified turns the blank line in the message into a single space, to suit the one-line
        // status bar.
        statusBar()->showMessage(message.simplified());
        return;
    }
    reporting_failure_ = true;
    // A failure of the dialog itself is swallowed so that the flag is cleared below. Left set, it
    // would send every later failure to the status bar only.
    try {
        show_error(QStringLiteral("Command failed"), message);
    } catch (...) {
    }
    reporting_failure_ = false;
}

// ---- long operations and shutdown -------------------------------------------

PDFViewer::BusyScope::BusyScope(PDFViewer *viewer) : viewer_(viewer) { ++viewer_->busy_depth_; }

PDFViewer::BusyScope::~BusyScope()
{
    // Scopes nest: with two alive, the inner one takes the depth from 2 to 1 and does nothing, and
    // the outer one reaches 0 and looks for a pending close.
    if (--viewer_->busy_depth_ == 0 && viewer_->close_pending_) {
        // The close the user asked for while we were busy runs now.
        QPointer<PDFViewer> viewer(viewer_);
        // The close waits for the event loop, because the function that held the scope is still on
        // the stack and may yet use the document that closing releases.
        QTimer::singleShot(0, viewer_, [viewer] {
            if (viewer) {
                // Cleared before closing, so abort_requested is false again. If another operation
                // has started meanwhile, closeEvent sets it once more and that operation's scope
                // retries.
                viewer->close_pending_ = false;
                viewer->run_command(false, [&] { viewer->close(); });
            }
        });
    }
}

void PDFViewer::closeEvent(QCloseEvent *event)
{
    if (is_busy()) {
        // This also makes abort_requested true, which tells the running loop to stop early.
        close_pending_ = true;
        event->ignore();
        return;
    }
    hide();
    release_all_resources();
    event->accept();
    if (QCoreApplication::instance())
        QCoreApplication::quit();
    // A fallback for an event loop that is still running after the delay, 600 ms by default.
    // Destroying the window cancels it.
    QTimer::singleShot(hard_exit_delay_ms, this, &PDFViewer::hard_exit_after_close);
}

void PDFViewer::release_all_resources()
{
    if (cleanup_done)
        return;
    // Set before the release, so a release that throws or is entered again is not repeated, and
    // the call from hard_exit_after_close normally does nothing.
    cleanup_done = true;
    release_pdf_resources(true);
}

void PDFViewer::hard_exit_after_close()
{
    // Whatever the release throws, the process must still end.
    try {
        release_all_resources();
    } catch (...) {
    }
    // The default, std::_Exit(0), runs no destructors or atexit handlers, so the release has to
    // come first.
    if (terminate_process)
        terminate_process();
}
