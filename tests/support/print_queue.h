#pragma once
// The real printer queue of the printing tests: a cups-pdf queue whose jobs
// come out as PDF files in a known folder (scripts/setup-printer.sh).
#include <QString>
#include <QStringList>

// Name of the test queue (TOVIRA_TEST_PRINTER, default ToviraTestPDF).
QString test_printer_name();

// Makes sure the queue is listed by the print system, running the setup
// script once if it is not. On failure returns false and says why.
bool ensure_test_queue(QString *why);

// The folder cups-pdf writes this queue's jobs to, read back from its configuration.
QString print_output_dir();

// A job title no other run uses, for finding its output file.
QString unique_job_token(const QString &stem);

// Waits for the output file of the job whose title contains token and for the
// queue to be idle; returns its path, or an empty text after timeout_ms.
QString wait_for_print_output(const QString &token, int timeout_ms = 90000);

// Whether this process is the child started by run_without_printers.
bool in_no_printer_child();

// Runs one test function of this executable again in a child process that
// sees no printers at all (its CUPS client talks to a server that does not
// exist). Returns the child's exit code; its output goes to *output.
int run_without_printers(const char *test_function, QString *output);
