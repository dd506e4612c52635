#pragma once
// One open of a file in the viewer, in a process of its own, and what it cost:
// the peak memory of that process alone (VmHWM), how long the open took, and
// the longest the window went without processing events meanwhile. A test or
// benchmark runs its own program again with OPEN_REPORT_FLAG as the child.
#include <QString>

#include <chrono>

inline constexpr const char *OPEN_REPORT_FLAG = "--open-and-report";

struct OpenReport {
    bool finished = false;      // the child opened the file and reported
    bool opened = false;        // the viewer holds the document
    double open_ms = 0;         // open_pdf, thumbnails and layout included
    double longest_gap_ms = 0;  // between two events, from the start of the open to the first page's outcome
    long peak_kib = 0;          // VmHWM of the child
    bool first_page_drawn = false;
    bool first_page_failed = false; // its render failed: it shows its "Page n" placeholder
    QString first_page_text;        // the placeholder's label
    int rows = 0;                   // sidebar rows
    int rows_without_picture = 0;
    QString output; // what the child printed, for a failure message
};

// In the child (argv: program, OPEN_REPORT_FLAG, path): opens the file in a
// shown window, waits until the first page is drawn or given up and the
// events have settled, prints the figures and returns the exit code.
int open_report_child(int argc, char **argv);

// In the parent: runs program as that child on path with TOVIRA_THUMBNAIL_WORKERS=workers.
OpenReport run_open_report(const QString &program, const QString &path, int workers,
                           std::chrono::milliseconds timeout = std::chrono::minutes(5));
