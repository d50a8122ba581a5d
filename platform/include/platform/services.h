#pragma once

#include <QString>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

// The platform's process-wide state, all of it in one object: the services the program reaches
// through one accessor each, the folders it works in and the state of the layers that stand in
// for Windows. It is process-wide because what it stands for is: one desktop, one user's
// settings file, one table of open file numbers, one view of each MetaStock folder (whose lock
// belongs to the process). Every other piece of state lives in data::g() or in the object that
// owns it.
//
// Tests, benchmarks and the shell replace a service or a value only through platform::Scoped,
// which puts back what was there before when it goes.
namespace platform {

// What Services keeps of any seam, whatever its service.
class SeamBase {
  public:
    virtual ~SeamBase() = default;
};

// A replaceable service: the one installed, else a default made at its first use.
template <class T>
class Seam : public SeamBase {
  public:
    using MakeDefault = std::unique_ptr<T> (*)();
    explicit Seam(MakeDefault makeDefault) : makeDefault_(makeDefault) {}

    T& get() {
        if (!current_) current_ = makeDefault_();
        return *current_;
    }
    // Puts the service in place (nullptr: the default again) and returns the one it replaces;
    // platform::Scoped calls it.
    std::unique_ptr<T> exchange(std::unique_ptr<T> service) {
        return std::exchange(current_, std::move(service));
    }

  private:
    MakeDefault makeDefault_;
    std::unique_ptr<T> current_;
};

// Where the program keeps its files; empty means the default (see platform/folders.h).
struct FolderOverrides {
    QString program;
    QString temp;
    QString root;
};

class Services {
  public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Message boxes and prompts (Qt's by default), today's date and the time (the system's),
    // and the desktop's openers (Qt's).
    Seam<DialogService> dialogs;
    Seam<Clock> clock;
    Seam<ShellService> shell;

    // The program, temporary and root folders when set; the defaults otherwise.
    FolderOverrides folders;
    // The settings INI file; empty: Velkaron.ini in the user's config folder.
    QString settingsFile;
    // How many milliseconds a second of the HTTP layer's time-outs lasts (1000; tests shorten
    // it).
    int httpSecondMs = 1000;

    // The seam of a service of a layer above the platform (the MetaStock folder prompt, the
    // AmiBroker automation), made with its default at the first call for its type.
    template <class T>
    Seam<T>& seam(typename Seam<T>::MakeDefault makeDefault) {
        std::unique_ptr<SeamBase>& s = others_[std::type_index(typeid(T))];
        if (!s) s = std::make_unique<Seam<T>>(makeDefault);
        return static_cast<Seam<T>&>(*s);
    }

    // What only the platform's own code reaches: the settings store's open file, the table of
    // open file numbers, the HTTP manager, the MetaStock library's folder views and its
    // simulated crash (platform/src/services_private.h).
    struct Private;
    Private& internal() { return *d_; }

  private:
    std::map<std::type_index, std::unique_ptr<SeamBase>> others_;
    std::unique_ptr<Private> d_;
};

// The one Services object of the process.
Services& services();

// Asks platform::Scoped for a seam's default service.
struct DefaultService {};

// Puts a service or a value in place for as long as it lives, and what was there before back
// when it goes; scopes end in the reverse order of their making.
//   Scoped<ScriptedDialogs> dialogs(services().dialogs);     // a new ScriptedDialogs
//   Scoped<DialogService> qt(services().dialogs, DefaultService{});  // the default again
//   Scoped<QString> home(services().folders.program, path);  // a value
template <class T>
class Scoped {
  public:
    // A T made from args in place of the seam's service.
    template <class Base, class... Args>
    explicit Scoped(Seam<Base>& seam, Args&&... args) {
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        item_ = made.get();
        restore_ = std::make_unique<RestoreService<Base>>(seam, seam.exchange(std::move(made)));
    }
    // The seam's default in place of its service.
    Scoped(Seam<T>& seam, DefaultService) {
        restore_ = std::make_unique<RestoreService<T>>(seam, seam.exchange(nullptr));
        item_ = &seam.get();
    }
    // The value in the slot.
    Scoped(T& slot, T value) : item_(&slot) {
        restore_ = std::make_unique<RestoreValue>(slot, std::exchange(slot, std::move(value)));
    }
    ~Scoped() = default;
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

    T& operator*() const { return *item_; }
    T* operator->() const { return item_; }

  private:
    struct Restore {
        virtual ~Restore() = default;
    };
    template <class Base>
    struct RestoreService : Restore {
        RestoreService(Seam<Base>& s, std::unique_ptr<Base> p) : seam(s), previous(std::move(p)) {}
        ~RestoreService() override { seam.exchange(std::move(previous)); }
        Seam<Base>& seam;
        std::unique_ptr<Base> previous;
    };
    struct RestoreValue : Restore {
        RestoreValue(T& s, T p) : slot(s), previous(std::move(p)) {}
        ~RestoreValue() override { slot = std::move(previous); }
        T& slot;
        T previous;
    };

    T* item_ = nullptr;
    std::unique_ptr<Restore> restore_;
};

}  // namespace platform
