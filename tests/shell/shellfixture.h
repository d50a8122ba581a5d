#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/globals.h"
#include "data/settings.h"
#include "platform/events.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "testenv.h"
#include "testhttpserver.h"

// A program folder with the installed database, the recording shell and a local server that
// stands for every web site.
class ShellTest : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        recordShell();
        ASSERT_TRUE(server_.start());
        for (const char* key : {"host.maker", "host.product", "host.second", "host.forum"})
            data::saveSetting(key, server_.url(QString()));
    }
    void TearDown() override {
        // Windows left by a test must not answer the next one's close protocol.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        platform::yieldEvents();
        shellScope_.reset();
        TestEnv::TearDown();
    }

    // A fresh recording shell in place of the one before.
    void recordShell() {
        shellScope_.reset();
        shellScope_.emplace(platform::services().shell);
        shell_ = &**shellScope_;
    }

    static void click(QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        const QPointF global = w->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }

    // Runs the message loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms) return false;
            platform::yieldEvents();
        }
        return true;
    }

    static void grab(QWidget* w, const QString& name) { grabWindow(w, name); }

    platform::RecordingShell* shell_ = nullptr;
    std::optional<platform::Scoped<platform::RecordingShell>> shellScope_;
    TestHttpServer server_;
};
