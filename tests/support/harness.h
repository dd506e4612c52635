#pragma once
// Helpers shared by the widget tests: an isolated home folder, a watcher that
// answers modal dialogs, small waits, and a callback on every pass of the
// event loop.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;

// One modal dialog as the watcher saw it.
struct SeenDialog {
    QString title;
    QString text;      // message box text or input dialog label
    QString class_name; // QMessageBox, QInputDialog, ...
};

// Polls for modal dialogs while armed and answers each one with the next
// response (or rejects when out of responses), recording what it saw.
class DialogWatcher {
public:
    using Response = std::function<void(QWidget *dialog)>;
    DialogWatcher();
    ~DialogWatcher();
    void push(Response response);
    // Common answers.
    static Response accept();
    static Response reject();
    static Response type_text(const QString &text); // for QInputDialog
    std::vector<SeenDialog> seen;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Lets timers and deferred deletes run for the given time.
void pump_events(int ms);

// Runs a callback on every pass of the event loop while it lives: the way to
// act from inside an operation that processes events (a search, a thumbnail run).
class EveryPass {
public:
    explicit EveryPass(std::function<void()> step)
    {
        QObject::connect(&timer_, &QTimer::timeout, std::move(step));
        timer_.start(0);
    }

private:
    QTimer timer_;
};

// Runs a callback on the next popup menu once it is up and has the focus,
// then closes it. The offscreen platform gives a popup the focus by a queued
// event; a menu closed before that event arrives leaves it behind, and it
// then takes the focus from the window the test goes on with.
// Arm it before the event that opens the menu.
class WhenMenuShown {
public:
    explicit WhenMenuShown(std::function<void(QMenu *menu)> inside);
    bool seen() const { return seen_; }

private:
    QTimer poll_;
    bool seen_ = false;
};

// A fresh HOME for the test process, so the app data folder is private.
// Call before creating the QApplication.
void isolate_home();
QString test_home();

#define TOVIRA_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        isolate_home();                                                                                            \
        QApplication app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
        TestClass tc;                                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                                      \
    }
