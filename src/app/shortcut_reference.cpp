/*
 * Turns constant tables of style rules and shortcuts into the text that a shortcut help panel
 * shows: two Qt style sheets and one HTML page. The rule tables and the HTML share one formatter,
 * style_sheet_from, so widget styles and the page's style block are written in the same form. The
 * page's rows come from shortcut_table::REFERENCE, in that table's order. No state is kept between
 * calls: each one builds its string anew.
 */
#include "app/shortcut_reference.h"

#include <QStringList>

#include "app/shortcut_table.h"

namespace {

// Each selector starts with the object name ShortcutText, so the rules reach only a QTextEdit that
// bears this name and the scroll bars inside it. The line buttons and arrows get zero size, which
// leaves just the handle visible.
const StyleRule SHORTCUT_TEXT_RULES[] = {
    {"QTextEdit#ShortcutText",
     {"background: #ffffff", "color: #1d1d1f", "border: 1px solid #dce8dd", "border-radius: 12px", "padding: 12px"}},
    {"QTextEdit#ShortcutText QScrollBar:vertical",
     {"background: transparent", "width: 8px", "margin: 8px 2px 8px 2px", "border: none"}},
    {"QTextEdit#ShortcutText QScrollBar::handle:vertical",
     {"background: rgba(120, 120, 128, 0.42)", "border-radius: 4px", "min-height: 44px", "border: none"}},
    {"QTextEdit#ShortcutText QScrollBar::handle:vertical:hover", {"background: rgba(80, 80, 88, 0.72)"}},
    {"QTextEdit#ShortcutText QScrollBar::add-line:vertical, QTextEdit#ShortcutText QScrollBar::sub-line:vertical",
     {"height: 0px", "width: 0px", "background: transparent", "border: none"}},
    {"QTextEdit#ShortcutText QScrollBar::up-arrow:vertical, QTextEdit#ShortcutText QScrollBar::down-arrow:vertical",
     {"height: 0px", "width: 0px", "background: transparent", "border: none"}},
    {"QTextEdit#ShortcutText QScrollBar::add-page:vertical, QTextEdit#ShortcutText QScrollBar::sub-page:vertical",
     {"background: transparent", "border: none"}},
    {"QTextEdit#ShortcutText QScrollBar:horizontal", {"height: 0px", "background: transparent", "border: none"}},
    {"QTextEdit#ShortcutText QAbstractScrollArea::corner", {"background: transparent", "border: none"}},
};

// The same vertical bar as in SHORTCUT_TEXT_RULES but without the name prefix, so it styles every
// vertical scroll bar below the widget it is set on. A change of look has to be made in both
// tables.
const StyleRule SHORTCUT_SCROLLBAR_RULES[] = {
    {"QScrollBar:vertical", {"background: transparent", "width: 8px", "margin: 8px 2px 8px 2px", "border: none"}},
    {"QScrollBar::handle:vertical",
     {"background: rgba(120, 120, 128, 0.42)", "border-radius: 4px", "min-height: 44px", "border: none"}},
    {"QScrollBar::handle:vertical:hover", {"background: rgba(80, 80, 88, 0.72)"}},
    {"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
     {"height: 0px", "width: 0px", "background: transparent", "border: none"}},
    {"QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical",
     {"height: 0px", "width: 0px", "background: transparent", "border: none"}},
    {"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", {"background: transparent", "border: none"}},
};

// The .key and .section selectors match the class attributes that shortcut_reference_html writes
// into its cells; rename them together.
const StyleRule REFERENCE_PAGE_RULES[] = {
    {"body", {"font-family: Segoe UI, Arial, sans-serif", "color: #1d1d1f", "background: #ffffff"}},
    {"table", {"border-collapse: collapse", "width: 100%"}},
    {"td", {"padding: 7px 10px", "border-bottom: 1px solid #e5e5ea", "vertical-align: top"}},
    {".key",
     {"font-family: Consolas, monospace", "font-weight: bold", "white-space: nowrap", "color: #0a58ca",
      "width: 140px"}},
    {".section", {"font-weight: bold", "padding-top: 14px", "color: #1d1d1f", "font-size: 13px"}},
};

// Escaping keeps a key such as < or & from being read as markup: "Ctrl+<" becomes "Ctrl+&lt;".
QString html(const char *text) { return QString::fromUtf8(text).toHtmlEscaped(); }

} // namespace

// Declarations are stored without semicolons and get them here: selector "td" with "a: b" and "c:
// d" gives "td { a: b; c: d; }". No rules give an empty string.
QString style_sheet_from(std::span<const StyleRule> rules)
{
    QStringList lines;
    for (const StyleRule &rule : rules) {
        QStringList declarations;
        for (const char *declaration : rule.declarations)
            declarations << QString::fromUtf8(declaration) + QLatin1Char(';');
        // Both values go into one arg call, so a percent sign and digit inside a selector or
        // declaration is not taken for a placeholder.
        lines << QStringLiteral("%1 { %2 }").arg(QString::fromUtf8(rule.selector), declarations.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

QString shortcut_text_style_sheet() { return style_sheet_from(SHORTCUT_TEXT_RULES); }

QString shortcut_scrollbar_style_sheet() { return style_sheet_from(SHORTCUT_SCROLLBAR_RULES); }

QString shortcut_reference_html()
{
    QString rows;
    for (const shortcut_table::ReferenceSection &section : shortcut_table::REFERENCE) {
        // The heading cell spans the key and description columns, so a section's name does not
        // widen the key column.
        rows += QStringLiteral("<tr><td class=\"section\" colspan=\"2\">%1</td></tr>\n").arg(html(section.name));
        for (const shortcut_table::ReferenceEntry &entry : section.entries)
            rows += QStringLiteral("<tr><td class=\"key\">%1</td><td>%2</td></tr>\n")
                        .arg(html(entry.key), html(entry.description));
    }
    // The rich-text engine ignores a table width given in the style block; the
    // attribute makes the table span the panel as the block intends.
    return QStringLiteral("<html><head><style>\n%1\n</style></head><body>\n<table width=\"100%\">\n%2</table>\n</body></html>")
        .arg(style_sheet_from(REFERENCE_PAGE_RULES), rows);
}
