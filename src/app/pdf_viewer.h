#pragma once
// The main window. Every command of the program is an operation of this one
// object; the operations are defined in the folder of their subsystem.

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/app_constants.h"
#include "pdf/document.h"
#include "document/reload_schedule.h"
#include "view/jump_history.h"
#include "view/page_mapping.h"
#include "view/page_pointer.h"
#include "view/page_text_reader.h"
#include "view/pixmap_cache.h"
#include "view/render_key.h"
#include "view/view_catch_up.h"

class QAction;
class QFileSystemWatcher;
class QFrame;
class QHBoxLayout;
class QLabel;
class QContextMenuEvent;
class QLineEdit;
class QListWidget;
class QMenu;
class QMouseEvent;
class QPainter;
class QPushButton;
class QShortcut;
class QSpinBox;
class QSplitter;
class QTimer;
class QVBoxLayout;
class QWidget;
class PageColumn;
class PageWidget;
class PDFScrollArea;
class OutlinePane;
class SelectionOverlay;
class QUrl;
class RenderGuard;
class ThumbnailHeadStart;
class ThumbnailPool;
// The Windows shell interface is only pointed at here; its header stays with
// the registration code.
namespace platform {
class WindowsShell;
WindowsShell *native_windows_shell();
} // namespace platform

class PDFViewer : public QMainWindow {
    Q_OBJECT
public:
    PDFViewer();
    ~PDFViewer() override;

    // ---- viewer state --------------------------------------------------
    std::unique_ptr<mupdf::Document> doc;
    QString file_path;
    int page_count = 0;
    int current_page = 0;
    double zoom = 1.15;
    QString zoom_mode = QStringLiteral("manual");
    int rotation = 0;
    bool continuous_mode = true;
    bool dark_mode = false;
    QString theme_name = QStringLiteral("Light");
    QList<QShortcut *> shortcut_actions;
    bool space_pan_active = false;
    bool cleanup_done = false;
    // The placeholders that are widgets: those of the render band, in layout
    // order. The column paints every other page's placeholder (see PageColumn).
    QList<PageWidget *> page_widgets;
    // The scroll value a move to current_page left: while the column stays
    // there, that page stays current even when another is nearer the centre.
    std::optional<int> held_scroll_value;
    PixmapCache pixmap_cache{MAX_PIXMAP_CACHE, MAX_PIXMAP_CACHE_BYTES};
    QString search_text;
    QMap<int, QVector<QRectF>> search_matches;
    QVector<std::pair<int, int>> search_flat;
    int current_search_index = -1;
    QString recent_file_path;
    QStringList recent_files;
    bool _shortcuts_ready = false;
    // How long one page image or thumbnail may take before it counts as a
    // page that cannot be drawn (tests shorten them).
    std::chrono::milliseconds page_render_budget{10000};
    std::chrono::milliseconds thumbnail_render_budget{THUMBNAIL_RENDER_BUDGET};
    // Reading a page's text for a selection or a copy: past it the page's text is not selected.
    std::chrono::milliseconds page_text_budget{2000};
    // Threads that render thumbnails; 0 renders them one at a time while the
    // GUI thread waits for each. Negative: TOVIRA_THUMBNAIL_WORKERS from the
    // environment, or the program's own count (see thumbnail_worker_count).
    int thumbnail_workers = -1;
    // Thumbnails of the file named on the command line, started before the
    // window was built; the first pass takes it or drops it.
    std::unique_ptr<ThumbnailHeadStart> thumbnail_head_start;
    // When a changed file is opened again; tests give it a clock of their own.
    ReloadSchedule reload_schedule;

    // ---- widgets and timers --------------------------------------------
    QWidget *main_widget = nullptr;
    QVBoxLayout *main_layout = nullptr;
    QFrame *top_bar = nullptr;
    QHBoxLayout *top_bar_layout = nullptr;
    QPushButton *open_button = nullptr;
    QPushButton *print_button = nullptr;
    QPushButton *more_button = nullptr;
    QPushButton *prev_button = nullptr;
    QPushButton *next_button = nullptr;
    QSpinBox *page_spin = nullptr;
    QLabel *total_pages_label = nullptr;
    QPushButton *zoom_out_button = nullptr;
    QPushButton *zoom_reset_button = nullptr;
    QPushButton *zoom_in_button = nullptr;
    QPushButton *fit_width_button = nullptr;
    QLineEdit *search_box = nullptr;
    QPushButton *search_button = nullptr;
    QPushButton *search_prev_button = nullptr;
    QPushButton *search_next_button = nullptr;
    QLabel *search_count_label = nullptr;
    QSplitter *splitter = nullptr;
    QListWidget *thumbnail_list = nullptr;
    PDFScrollArea *scroll_area = nullptr;
    QWidget *document_container = nullptr;
    PageColumn *page_column = nullptr; // document_container itself
    QVBoxLayout *document_layout = nullptr;
    QTimer *render_timer = nullptr;
    QTimer *resize_timer = nullptr;

    // Menus (built by build_menus and inside build_ui).
    QMenu *more_menu = nullptr;
    QAction *thumbnail_action = nullptr;
    QAction *dark_action = nullptr;
    QMenu *more_theme_menu = nullptr;
    QMenu *recent_menu = nullptr;
    QMap<QString, QAction *> theme_actions;

    // ---- shell -----------------------------------------------------------
    void build_ui();
    QPushButton *make_top_button(const QString &text, const QString &tooltip = QString(),
                                 std::optional<int> width = std::nullopt);
    void set_document_ui_enabled(bool enabled);
    // The top bar as it stands without a document: page box 1 of 1, "/ 0", search cleared.
    void reset_document_controls();
    virtual void show_error(const QString &title, const QString &message);
    void release_all_resources();
    void hard_exit_after_close();
    void build_menus();
    void build_more_menu();
    void show_more_menu();
    void open_donate_page();
    void setup_shortcuts();
    void focus_search_box();
    void focus_page_box();
    void show_shortcuts();
    void show_home();
    QLabel *make_home_chip(const QString &text);
    void open_recent_file(const QString &path);

    // ---- documents -------------------------------------------------------
    void open_file_dialog();
    void open_pdf(const QString &path);
    void close_current_file();
    void release_pdf_resources(bool clear_ui = true);
    QStringList load_recent_files();
    void save_recent_files();
    void add_recent_file(const QString &path);
    void update_recent_menu();
    void clear_recent_files();
    void show_document_info();

    // ---- following the file on disk ---------------------------------------
    // The open document's file and its folder are watched (a writer that
    // renames a new file over the old one ends a watch on the old name); a
    // change is opened again once the file is whole, in place of the
    // document on screen and at the reader's place. No dialog reports a
    // reload that fails: the status bar does.
    void watch_file();
    void unwatch_file();
    // A watcher's signal or the reload timer: look at the file and act on what the schedule says.
    void file_touched();
    void reload_document();
    // The search of the document on screen run again on the new one, with no
    // dialog, message or move.
    void rerun_search_quietly();

    // ---- page view -------------------------------------------------------
    double page_scale(int page_index);
    QSize page_pixel_size(int page_index);
    QPixmap render_page(int page_index);
    RenderKey render_key(int page_index);
    // Device pixels per logical pixel where the pages are shown.
    double view_pixel_ratio() const;
    void refresh_view();
    void rebuild_page_column();
    void clear_document_layout();
    void settle_document_layout();
    void repaint_windows_at_once();
    bool hide_page_column();
    void show_page_column();
    void scroll_to_page(int page_index);
    // Widgets for the placeholders of the render band at the present scroll value.
    void hold_render_band();
    void schedule_visible_update();
    void update_visible_pages();
    // The band's images drawn into the page cache, none of them shown yet.
    void draw_band_ahead();
    void mark_undrawable(PageWidget &widget, int slot, const RenderKey &key);
    void update_page_controls();
    void zoom_in();
    void zoom_out();
    void reset_zoom();
    void fit_width();
    void fit_page();
    void rotate_page();
    // The page point under the pointer (the viewport's centre without one) stays under it.
    void zoom_by_wheel(int wheel_delta, std::optional<QPoint> pointer = std::nullopt);
    void go_to_page(int page_index);
    void previous_page();
    void next_page();
    void go_first_page();
    void go_last_page();
    void jump_to_spin_page();
    void thumbnail_clicked(int row);
    void toggle_view_mode();
    void toggle_fullscreen();
    // Quietly, for a reload: no progress dialog (the reader is reading, not
    // waiting) and the view stays where it is.
    void load_thumbnails(bool quietly = false);
    void toggle_thumbnails(bool checked);

    // ---- search ----------------------------------------------------------
    void run_search();
    void next_match();
    void previous_match();
    void update_search_count_label();
    // The four search fields back to no search.
    void reset_search_state();
    // An empty search box and the counter at "0".
    void reset_search_controls();
    void paint_search_highlights(QPixmap &pixmap, int page_index, double scale);
    // scale is in image pixels; the least side grows with the image's pixel ratio.
    QRect pdf_rect_to_pixmap_rect(int page_index, const QRectF &rect, double scale, double pixel_ratio = 1);

    // ---- links and text selection ---------------------------------------
    std::optional<TextSelection> text_selection;
    PagePointer page_pointer;
    std::optional<int> context_menu_page; // the page right-clicked, while its menu is open
    QAction *copy_action = nullptr;
    QAction *select_all_action = nullptr;
    SelectionOverlay *selection_overlay = nullptr;
    // Hands an address to the desktop; tests put a recorder here.
    std::function<bool(const QUrl &)> open_url;
    void setup_page_interaction();
    // The page's text for a selection or a copy, read within page_text_budget
    // while the window runs its events; empty for a page whose text takes
    // longer, which the status bar tells. Quietly (for a paint): only a text
    // read already, any other being read once the paint is over.
    std::shared_ptr<const mupdf::PageText> page_text(int page_index, bool quietly = false);
    // Where a page's image lies in the column, widget or not (null for a page not laid out).
    std::optional<PagePlacement> page_placement(int page_index);
    PagePlacement page_placement(PageWidget *widget);
    std::optional<PageHit> page_hit(QPoint viewport_pos, bool nearest);
    std::optional<std::pair<int, int>> link_under(QPoint viewport_pos);
    std::optional<TextPosition> text_position_at(QPoint viewport_pos);
    bool page_press(const QMouseEvent &event);
    bool page_move(const QMouseEvent &event);
    bool page_release(const QMouseEvent &event);
    bool show_page_context_menu(const QContextMenuEvent &event);
    void update_link_hover(QPoint viewport_pos);
    void leave_page_area();
    QString link_status_text(const mupdf::PageLink &link);
    void follow_link(const mupdf::PageLink &link);
    void scroll_to_page_point(int page_index, QPointF point);
    void set_text_selection(const TextSelection &selection);
    void clear_selection();
    void reset_page_interaction();
    QString selected_text();
    void publish_selection();
    void copy_selection();
    void select_all_on_page();
    void paint_text_selection(QPainter &painter, const QRect &exposed);

    // ---- the outline and back and forward ---------------------------------
    OutlinePane *outline_pane = nullptr;
    // Whether the reader wants the pane: kept from one document to the next.
    bool outline_wanted = false;
    QAction *outline_action = nullptr;
    QAction *back_action = nullptr;
    QAction *forward_action = nullptr;
    JumpHistory jump_history;
    void setup_outline_and_history();
    void toggle_outline();
    void show_outline_if_wanted();
    // The pane forgets the document and hides; shown again, it reads the one open then.
    void drop_outline();
    void follow_page_in_outline();
    // Each jump command calls this first, with the place it is about to leave.
    void record_jump();
    ViewPlace current_place();
    void go_to_place(const ViewPlace &place);
    // A followed link's or an outline entry's target: a jump.
    void go_to_destination(const mupdf::LinkDestination &dest);
    void go_back();
    void go_forward();

    // ---- pages for the night ------------------------------------------------
    // Page images and thumbnails drawn with their lightness inverted, for the
    // run, whatever document is open; printing never is.
    bool pages_inverted = false;
    QAction *invert_action = nullptr; // Ctrl+I and the page area's context menu
    void set_pages_inverted(bool inverted);
    // Runs the thumbnail pass again once no long operation is running, when
    // the rows were drawn for the other setting.
    void redraw_stale_thumbnails();

    // ---- printing --------------------------------------------------------
    void print_pdf();

    // ---- appearance ------------------------------------------------------
    void set_theme(const QString &name);
    void set_light_theme();
    void set_dark_theme();
    void set_aqua_theme();
    void set_graphite_theme();
    void set_midnight_theme();
    void set_forest_theme();
    void set_sunset_theme();
    void set_royal_theme();
    void set_system_theme();
    void toggle_dark_mode();
    void sync_theme_actions();
    void apply_theme();
    void apply_premium_scrollbars();
    QString premium_scrollbar_style() const;

    // ---- desktop integration ---------------------------------------------
    void make_default_pdf_viewer();
    // The registry and shell the command works on: null and false off Windows.
    // Tests put a recording shell here to run the Windows flow anywhere.
    platform::WindowsShell *windows_shell = platform::native_windows_shell();
#ifdef Q_OS_WIN
    bool on_windows = true;
#else
    bool on_windows = false;
#endif

    // ---- the command boundary ----------------------------------------------
    // Every button, menu entry, key, drop, timer and event handler runs its
    // command through run<&PDFViewer::command>(args...). A command that
    // releases or replaces the document, or runs a long loop of its own, is
    // ignored while a long operation is running (see ignored_while_busy
    // below the class); any failure stops the command and is reported in
    // the error dialog instead of leaving the slot.
    template <auto Command, typename... Args> void run(Args &&...args);
    // The boundary itself, for the few entry points that run a short step
    // rather than a named command.
    void run_command(bool ignored_while_busy, const std::function<void()> &command);
    // Does what the view commands run from inputs left to do (see
    // view_catch_up.h): from a timer once the presses pause, or at once.
    void catch_up_view();

    // ---- long operations -------------------------------------------------
    // One rule for every operation that processes events inside itself:
    // while one runs, commands that would release or replace the document are
    // ignored, and a close of the window is deferred until it has finished.
    // Loops poll abort_requested() and stop early once a close is pending.
    class BusyScope {
    public:
        explicit BusyScope(PDFViewer *viewer);
        ~BusyScope();
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        PDFViewer *viewer_;
    };
    bool is_busy() const { return busy_depth_ > 0; }
    bool abort_requested() const { return close_pending_; }

    // The hard exit ends the process; tests replace it to observe the request.
    std::function<void()> terminate_process;
    int hard_exit_delay_ms = 600;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void report_command_failure(const QString &details);

    // A view command changes the state in change, then asks for the work that shows it.
    void run_view_command(const std::function<void()> &command);
    void change_view_keeping_point(QPoint viewport_pos, const std::function<void()> &change);
    void change_view_refreshing(const std::function<void()> &change);
    void move_view_to_current_page();
    void restyle_view();
    void view_work_left();
    void catch_up_later(std::chrono::milliseconds wait);
    void rebuild_keeping_point(const KeptPoint &kept);
    // A release: the column's work goes with the document.
    void forget_view_work_of_document();
    PendingViewWork pending_view_;
    CatchUpTiming catch_up_timing_;
    QTimer *catch_up_timer_ = nullptr;
    bool deferring_view_work_ = false; // a view command runs from an input
    bool pending_from_input_ = false;
    bool catching_up_ = false;
    bool band_follows_catch_up_ = false; // a catch-up for an input left the band to draw
    PendingViewWork catching_up_work_;
    // Reads page texts for selections on a thread of its own.
    std::optional<PageTextReader> page_text_reader_;
    void read_page_text_later(int page_index);

    int busy_depth_ = 0;
    bool close_pending_ = false;
    bool reporting_failure_ = false;
    // The workers of a thumbnail pass in progress, so that a release stops them first.
    ThumbnailPool *thumbnail_pool_ = nullptr;
    // Whether the last thumbnail pass drew inverted rows, and the retry of a redraw that waits for a long operation.
    bool thumbnails_inverted_ = false;
    QTimer *thumbnail_redraw_timer_ = nullptr;
    // The page area's render thread and its copy of the document it was made
    // for (see RenderGuard); a release lets it go.
    std::unique_ptr<RenderGuard> page_guard_;
    const mupdf::Document *page_guard_doc_ = nullptr;
    // Following the file on disk (see watch_file).
    QFileSystemWatcher *file_watcher_ = nullptr;
    QTimer *reload_timer_ = nullptr;
    // The inode the file watch is on: a file renamed over the path needs a watch of its own.
    ino_t watched_inode_ = 0;
    // Whether a file counts as whole only with an end-of-file marker: when the one first opened had one.
    bool reload_wants_eof_marker_ = true;
    void act_on_reload_schedule();
    void show_reloaded(std::unique_ptr<mupdf::Document> fresh);
    QImage draw_page_image(int page_index, double scale);
};

// The commands that release or replace the document, or process events in a
// long loop of their own: while a long operation runs they are ignored.
template <auto Command> inline constexpr bool ignored_while_busy = false;
template <> inline constexpr bool ignored_while_busy<&PDFViewer::open_file_dialog> = true;
template <> inline constexpr bool ignored_while_busy<&PDFViewer::open_pdf> = true;
template <> inline constexpr bool ignored_while_busy<&PDFViewer::open_recent_file> = true;
template <> inline constexpr bool ignored_while_busy<&PDFViewer::close_current_file> = true;
template <> inline constexpr bool ignored_while_busy<&PDFViewer::run_search> = true;
template <> inline constexpr bool ignored_while_busy<&PDFViewer::print_pdf> = true;
template <> inline constexpr bool ignored_while_busy<&PDFViewer::reload_document> = true;

// The commands that only change how the document is viewed: from an input,
// they change the state at once and leave what shows it to catch_up_view.
template <auto Command> inline constexpr bool view_command = false;
template <> inline constexpr bool view_command<&PDFViewer::zoom_in> = true;
template <> inline constexpr bool view_command<&PDFViewer::zoom_out> = true;
template <> inline constexpr bool view_command<&PDFViewer::reset_zoom> = true;
template <> inline constexpr bool view_command<&PDFViewer::zoom_by_wheel> = true;
template <> inline constexpr bool view_command<&PDFViewer::fit_width> = true;
template <> inline constexpr bool view_command<&PDFViewer::fit_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::rotate_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::toggle_view_mode> = true;
template <> inline constexpr bool view_command<&PDFViewer::go_to_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::previous_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::next_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::go_first_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::go_last_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::jump_to_spin_page> = true;
template <> inline constexpr bool view_command<&PDFViewer::thumbnail_clicked> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_light_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_dark_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_aqua_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_graphite_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_midnight_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_forest_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_sunset_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_royal_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::set_system_theme> = true;
template <> inline constexpr bool view_command<&PDFViewer::toggle_dark_mode> = true;

// Steps that a rebuild schedules for the column it made: while a catch-up is
// due they would show a column about to change, and it schedules them anew.
template <auto Command> inline constexpr bool after_catch_up = false;
template <> inline constexpr bool after_catch_up<&PDFViewer::scroll_to_page> = true;
template <> inline constexpr bool after_catch_up<&PDFViewer::update_visible_pages> = true;
template <> inline constexpr bool after_catch_up<&PDFViewer::draw_band_ahead> = true;
// Presses that queued while the band of a catch-up was drawn are a storm too.
template <auto Command> inline constexpr bool draws_band = false;
template <> inline constexpr bool draws_band<&PDFViewer::update_visible_pages> = true;

template <auto Command, typename... Args> void PDFViewer::run(Args &&...args)
{
    auto command = [&] { (this->*Command)(std::forward<Args>(args)...); };
    if constexpr (after_catch_up<Command>) {
        if (!pending_view_.empty() || catching_up_)
            return;
        run_command(false, command);
        if (draws_band<Command> && std::exchange(band_follows_catch_up_, false))
            catch_up_timing_.worked(CatchUpTiming::Clock::now());
    } else if constexpr (view_command<Command>)
        run_view_command(command);
    else
        run_command(ignored_while_busy<Command>, command);
}
