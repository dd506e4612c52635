// The home page shown while no document is open.
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/home_logo.h"
#include "app/pdf_viewer.h"

namespace {

// An upper bound, not a fixed number: mid() returns what is there, so 3 stored files give 3
// buttons and 8 give the first 5.
constexpr int HOME_RECENT_BUTTONS = 5;

// Each row has five slots. A shorter row is padded with nullptr, which the loop in show_home
// skips, so the second row gives 4 chips.
const char *const CHIP_ROWS[][5] = {
    {"Fast Startup", "Search", "Print", "Themes", "Drag & Drop"},
    {"Thumbnail Sidebar", "Fullscreen", "Recent Files", "Shortcuts", nullptr},
};

} // namespace

// Builds the page anew on each call, so the recent-file buttons match the list as it stands. It
// uses widgets and document_layout made by build_ui, so it must not run before that. The new
// widgets get their parents through the layouts: adding hero_wrap to document_layout at the end
// hands the whole tree to the document container.
void PDFViewer::show_home()
{
    clear_document_layout();
    setWindowTitle(APP_NAME);
    thumbnail_list->hide();
    set_document_ui_enabled(false);
    reset_document_controls();
    thumbnail_list->clear();

    auto *hero_wrap = new QWidget;
    auto *outer = new QVBoxLayout(hero_wrap);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // This stretch and the equal one after the card share any spare height of the wrapper, which
    // keeps the card in the middle.
    outer->addStretch(1);

    auto *home_card = new QFrame;
    home_card->setObjectName(QStringLiteral("HomeCard"));
    home_card->setMaximumWidth(920);
    auto *card_layout = new QVBoxLayout(home_card);
    card_layout->setContentsMargins(44, 40, 44, 40);
    card_layout->setSpacing(18);

    auto *logo_row = new QHBoxLayout;
    logo_row->setSpacing(16);
    logo_row->setAlignment(Qt::AlignCenter);
    auto *logo = new QLabel;
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap logo_image = load_home_logo(home_logo_candidates());
    // With no usable image the label stays empty and the page still shows its title and buttons.
    if (!logo_image.isNull()) {
        logo->setPixmap(logo_image);
        logo->setMinimumSize(logo_image.size()); // a short window squeezes the row, never the logo
    }
    logo_row->addWidget(logo);
    auto *title_block = new QVBoxLayout;
    title_block->setSpacing(4);
    auto *title = new QLabel(APP_NAME);
    title->setObjectName(QStringLiteral("HomeTitle"));
    title_block->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Absolutely free PDF viewer."));
    subtitle->setObjectName(QStringLiteral("HomeSubtitle"));
    title_block->addWidget(subtitle);
    logo_row->addLayout(title_block);
    card_layout->addLayout(logo_row);

    auto *body = new QLabel(QStringLiteral(
        "Open, read, search, print, and navigate PDF files with a clean, lightweight experience. When no file is "
        "loaded, ToviraPDF now shows a proper landing page instead of looking like an opened document."));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setObjectName(QStringLiteral("HomeBody"));
    card_layout->addWidget(body);

    for (const auto &chips : CHIP_ROWS) {
        auto *chip_row = new QHBoxLayout;
        chip_row->setSpacing(10);
        chip_row->setAlignment(Qt::AlignCenter);
        for (const char *chip : chips)
            if (chip)
                chip_row->addWidget(make_home_chip(QString::fromUtf8(chip)));
        card_layout->addLayout(chip_row);
    }

    // Clicks are queued: opening a file clears this page and delivers the
    // pending deletions, which must not reach a button inside its own click.
    auto *cta_row = new QHBoxLayout;
    cta_row->setAlignment(Qt::AlignCenter);
    cta_row->setSpacing(12);
    auto *open_cta = new QPushButton(QStringLiteral("Open PDF"));
    open_cta->setObjectName(QStringLiteral("PrimaryCTA"));
    open_cta->setMinimumHeight(42);
    open_cta->setMinimumWidth(160);
    connect(
        open_cta, &QPushButton::clicked, this, [this] { run<&PDFViewer::open_file_dialog>(); }, Qt::QueuedConnection);
    cta_row->addWidget(open_cta);
    card_layout->addLayout(cta_row);

    if (!recent_files.isEmpty()) {
        auto *section = new QLabel(QStringLiteral("Recent Files"));
        section->setObjectName(QStringLiteral("HomeSectionTitle"));
        section->setAlignment(Qt::AlignCenter);
        card_layout->addWidget(section);

        auto *recent_box = new QFrame;
        recent_box->setObjectName(QStringLiteral("RecentFilesBox"));
        auto *recent_layout = new QVBoxLayout(recent_box);
        recent_layout->setContentsMargins(14, 14, 14, 14);
        recent_layout->setSpacing(8);
        for (const QString &path : recent_files.mid(0, HOME_RECENT_BUTTONS)) {
            // Two files called report.pdf in different folders look alike here; the full path in
            // the tooltip tells them apart.
            auto *button = new QPushButton(QFileInfo(path).fileName());
            button->setObjectName(QStringLiteral("RecentFileButton"));
            button->setToolTip(path);
            // The path is captured by value because the click runs later, when the temporary list
            // from mid() is gone.
            connect(
                button, &QPushButton::clicked, this, [this, path] { run<&PDFViewer::open_recent_file>(path); }, Qt::QueuedConnection);
            recent_layout->addWidget(button);
        }
        card_layout->addWidget(recent_box);
    }

    auto *shortcut_hint = new QLabel(QStringLiteral(
        "Shortcuts: Ctrl+O open • Ctrl+P print • Ctrl+F search • Ctrl+W close file • F11 fullscreen"));
    shortcut_hint->setObjectName(QStringLiteral("HomeHint"));
    shortcut_hint->setAlignment(Qt::AlignCenter);
    card_layout->addWidget(shortcut_hint);

    // Centre alignment gives the card its preferred width, up to the 920 maximum, instead of
    // stretching it across the window.
    outer->addWidget(home_card, 0, Qt::AlignCenter);
    outer->addStretch(1);

    document_layout->addWidget(hero_wrap);
    document_layout->addStretch(1);

    statusBar()->showMessage(QStringLiteral("Ready"));
}

void PDFViewer::reset_document_controls()
{
    {
        // Quietly: this is no page choice of the user's.
        const QSignalBlocker blocker(page_spin);
        // Lowering the maximum already pulls a higher page down, so 37 becomes 1 here. The minimum
        // set in build_ui is also 1, so the box reads 1 beside a total of 0.
        page_spin->setMaximum(1);
        page_spin->setValue(1);
    }
    total_pages_label->setText(QStringLiteral("/ 0"));
    reset_search_controls();
}

// The label is returned without a parent; the caller must put it in a layout, whose widget then
// owns it.
QLabel *PDFViewer::make_home_chip(const QString &text)
{
    auto *chip = new QLabel(text);
    chip->setObjectName(QStringLiteral("HomeChip"));
    chip->setAlignment(Qt::AlignCenter);
    chip->setMinimumHeight(32);
    return chip;
}

// Checks at click time, as the file may have been moved or deleted since the button was made. A
// missing file leads to a message only; this method leaves its entry in the list.
void PDFViewer::open_recent_file(const QString &path)
{
    if (QFileInfo::exists(path)) {
        open_pdf(path);
        return;
    }
    show_error(QStringLiteral("File not found"), QStringLiteral("The recent file is no longer available:\n") + path);
}
