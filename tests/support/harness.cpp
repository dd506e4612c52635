/*
 * Drives modal dialogs and popup menus from timers, because the code that opens them may sit in a
 * nested event loop until they close. Both helpers poll Qt for the active modal or popup widget
 * and act on it from the timeout handler, so they work only while events are processed. The rest
 * runs the event loop for a set time and points the process at a temporary home folder.
 */
#include "harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <deque>

struct DialogWatcher::Impl {
    QTimer timer;
    std::deque<Response> responses;
    // Keeps one dialog from being answered on successive ticks; it becomes null when the dialog is
    // destroyed, so a later one at the same address still counts as new.
    QPointer<QWidget> last;
};

DialogWatcher::DialogWatcher() : impl_(std::make_unique<Impl>())
{
    impl_->timer.setInterval(20);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == impl_->last)
            return;
        impl_->last = w;
        SeenDialog d;
        d.title = w->windowTitle();
        d.class_name = QString::fromLatin1(w->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(w))
            d.text = box->text();
        else if (auto *input = qobject_cast<QInputDialog *>(w))
            d.text = input->labelText();
        seen.push_back(d);
        // With no response queued, an unexpected dialog is rejected rather than left blocking the
        // test.
        Response r = reject();
        if (!impl_->responses.empty()) {
            r = impl_->responses.front();
            impl_->responses.pop_front();
        }
        r(w);
    });
    impl_->timer.start();
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
DialogWatcher::~DialogWatcher() = default;

void DialogWatcher::push(Response response) { impl_->responses.push_back(std::move(response)); }

DialogWatcher::Response DialogWatcher::accept()
{
    return [](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            // Clicking makes the box report that button as its result; a box without a default
            // button falls through to accept().
            if (auto *b = box->defaultButton()) {
                b->click();
                return;
            }
        }
        if (auto *dlg = qobject_cast<QDialog *>(w))
            dlg->accept();
        else
            w->close();
    };
}

DialogWatcher::Response DialogWatcher::reject()
{
    return [](QWidget *w) {
        if (auto *dlg = qobject_cast<QDialog *>(w))
            dlg->reject();
        else
            w->close();
    };
}

DialogWatcher::Response DialogWatcher::type_text(const QString &text)
{
    return [text](QWidget *w) {
        if (auto *input = qobject_cast<QInputDialog *>(w)) {
            input->setTextValue(text);
            input->accept();
        }
    };
}

WhenMenuShown::WhenMenuShown(std::function<void(QMenu *menu)> inside)
{
    QObject::connect(&poll_, &QTimer::timeout, [this, inside = std::move(inside), since = QElapsedTimer()]() mutable {
        // Starts on the first tick, so time before events are processed does not count towards the
        // 5000 ms.
        if (!since.isValid())
            since.start();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu && since.elapsed() > 5000) {
            // Never focused: closed unread, so the test fails on seen() rather than hangs.
            poll_.stop();
            menu->close();
            return;
        }
        if (seen_ || !menu || !menu->windowHandle() || QGuiApplication::focusWindow() != menu->windowHandle())
            return;
        seen_ = true;
        // Stopped before the callback, which may process events itself, so that no later popup is
        // handled.
        poll_.stop();
        inside(menu);
        if (menu->isVisible())
            menu->close();
    });
    poll_.start(5);
}

void pump_events(int ms)
{
    QElapsedTimer t;
    t.start();
    // With ms at 0 or below, no events are processed.
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() alone can leave deleteLater() objects waiting for an outer event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(2);
    }
}

namespace {
QTemporaryDir *home_dir = nullptr;
}

void isolate_home()
{
    if (!home_dir) {
        home_dir = new QTemporaryDir; // lives for the whole test process
        qputenv("HOME", home_dir->path().toUtf8());
        qputenv("APPDATA", home_dir->path().toUtf8());
    }
}

// Before isolate_home() has run, this is the user's real home folder.
QString test_home() { return home_dir ? home_dir->path() : QDir::homePath(); }
