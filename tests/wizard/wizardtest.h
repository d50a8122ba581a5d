#pragma once

#include <QApplication>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>

#include "testenv.h"
#include "wizard/easyconfig.h"
#include "wizard/wizardpages.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l) *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

// The fatal end of the program, recorded instead: the run then stops as after Cancel.
class RecordedExit : public wizard::FatalExit {
  public:
    explicit RecordedExit(int* calls) : calls_(calls) {}
    void endProgram() override { ++*calls_; }

  private:
    int* calls_;
};

// Drives the real pages from the event loop: each time a page is shown modally, the next step
// acts on it (a click, a tick); a step that leaves the page open is followed by the next step on
// the same page. The pages met are recorded by their class name ("Form2"). With no step left,
// the page is cancelled (the summary closed) and the test fails, so that nothing ever waits.
class PageDriver {
  public:
    using Step = std::function<void(wizard::WizardPage&)>;

    PageDriver& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    // The common steps.
    PageDriver& next() {
        return then([](wizard::WizardPage& p) { p.nextButton()->click(); });
    }
    PageDriver& back() {
        return then([](wizard::WizardPage& p) { p.backButton()->click(); });
    }
    PageDriver& cancel() {
        return then([](wizard::WizardPage& p) { p.cancelButton()->click(); });
    }
    // A step on a page of type Form, which the test expects there.
    template <class Form>
    PageDriver& on(std::function<void(Form&)> step) {
        return then([step](wizard::WizardPage& p) {
            auto* form = qobject_cast<Form*>(&p);
            ASSERT_NE(form, nullptr) << "expected " << Form::staticMetaObject.className()
                                     << ", found " << p.metaObject()->className();
            step(*form);
        });
    }

    // Arms the driver for the pages that the code under test shows next.
    void start() {
        QTimer::singleShot(0, &context_, [this] { act(); });
    }

    QStringList pagesMet;
    // Grabs each page type once (grabWindow) under its class name.
    bool grab = false;

  private:
    void act() {
        auto* page = qobject_cast<wizard::WizardPage*>(QApplication::activeModalWidget());
        if (!page || !page->isVisible()) {
            if (++idle_ < 1000) start();  // not shown yet, or the run has ended
            return;
        }
        idle_ = 0;
        const QString name = QString::fromLatin1(page->metaObject()->className()).section(':', -1);
        if (!page->property("driverMet").toBool()) {
            page->setProperty("driverMet", true);
            pagesMet << name;
            if (grab && !grabbed_.contains(name)) {
                grabbed_ << name;
                grabWindow(page, QStringLiteral("wizard-") + name);
            }
        }
        if (steps_.empty()) {
            ADD_FAILURE() << "no step left for " << name.toStdString();
            if (page->cancelButton())
                page->cancelButton()->click();
            else
                page->nextButton()->click();
        } else {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step(*page);
        }
        // A page that stays open, or the next one, gets the next step.
        start();
    }

    std::deque<Step> steps_;
    QStringList grabbed_;
    int idle_ = 0;
    QObject context_;  // pending steps go with the driver
};
