#pragma once
// What assistive technology sees of the page column: one child per page, in
// order, whether the page's placeholder is a widget or painted by the column.
class PageColumn;

// Installs the column's accessibility factory (once per process).
void install_page_column_accessibility();
