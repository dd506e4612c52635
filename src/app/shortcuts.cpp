// Application-wide keyboard shortcuts, the two focus commands and the
// shortcut reference dialog.
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/pdf_viewer.h"
#include "app/shortcut_reference.h"
#include "app/shortcut_table.h"

void PDFViewer::setup_shortcuts()
{
    if (_shortcuts_ready)
        return;
    _shortcuts_ready = true;
    shortcut_actions.clear();
    for (const shortcut_table::Shortcut &row : shortcut_table::SHORTCUTS) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(row.sequence)), this);
        // Application-wide so the keys work wherever the focus is in the window;
        // a modal dialog still blocks them.
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, run = row.command] { run(*this); });
        shortcut_actions.append(shortcut);
    }
    // Actions, not QShortcuts: shortcut_actions stays the table's nineteen.
    for (const shortcut_table::WindowKey &row : shortcut_table::WINDOW_KEYS) {
        QWidget *owner = row.search_box_only ? static_cast<QWidget *>(search_box) : this;
        if (!owner)
            continue;
        auto *action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(row.sequence)));
        action->setShortcutContext(row.search_box_only ? Qt::WidgetShortcut : Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, run = row.command] { run(*this); });
        owner->addAction(action);
    }
}

void PDFViewer::focus_search_box()
{
    if (search_box) {
        search_box->setFocus();
        search_box->selectAll();
        // Focus changes can restyle the page area; keep its slim scroll bars.
        apply_premium_scrollbars();
    }
    statusBar()->showMessage(QStringLiteral("Search box focused."));
}

void PDFViewer::focus_page_box()
{
    if (!page_spin)
        return;
    page_spin->setFocus();
    page_spin->selectAll();
    statusBar()->showMessage(QStringLiteral("Page box focused."));
}

void PDFViewer::show_shortcuts()
{
    BusyScope busy(this);

    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    dialog->setMinimumSize(620, 620);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Keyboard Shortcuts"));
    title->setObjectName(QStringLiteral("DialogTitle"));
    layout->addWidget(title);

    auto *text = new QTextEdit;
    text->setObjectName(QStringLiteral("ShortcutText"));
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setStyleSheet(shortcut_text_style_sheet());
    text->verticalScrollBar()->setStyleSheet(shortcut_scrollbar_style_sheet());
    text->verticalScrollBar()->setFixedWidth(8);
    text->horizontalScrollBar()->setFixedHeight(0);
    // The bar sits in a container widget that the window's sheet paints in the
    // theme background (a dark strip inside the white panel in dark themes);
    // let the panel's white show through instead.
    if (QWidget *track = text->verticalScrollBar()->parentWidget(); track && track != text)
        track->setStyleSheet(QStringLiteral("background: transparent;"));
    text->setHtml(shortcut_reference_html());
    layout->addWidget(text);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);

    dialog->exec();
    // Every call builds a fresh dialog; this one goes now (unless the window took it along).
    delete dialog.data();
}
