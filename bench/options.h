#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <variant>

// The "--name value" pairs of a benchmark's command line.
namespace bench {

struct Option {
    const char* name;
    std::variant<int*, QString*, bool*> value;  // a bool is true for any value but "0"
};

// The usage line every benchmark that writes files adds under its own.
inline constexpr const char* kOutOnTmpfs =
    "  DIR may be on tmpfs (e.g. /dev/shm/bench), which leaves the disk out of both sides\n";

// Fills the options named on the command line; false for a name not among them.
[[nodiscard]] inline bool parseOptions(int argc, char** argv, std::initializer_list<Option> known) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        const Option* match = nullptr;
        for (const Option& o : known)
            if (key == o.name) match = &o;
        if (match == nullptr) return false;
        if (int* const* n = std::get_if<int*>(&match->value))
            **n = value.toInt();
        else if (QString* const* s = std::get_if<QString*>(&match->value))
            **s = value;
        else
            *std::get<bool*>(match->value) = value != QLatin1String("0");
    }
    return true;
}

}  // namespace bench
