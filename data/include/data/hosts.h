#pragma once

#include <QString>

// Every server the program talks to is a setting with a default, so that a user (or a test)
// can point it elsewhere. Keys live in the settings store like every other preference.
namespace data {

enum class Host {
    OwnQuoteServer,  // the maker's quote server ("/x7715b/..." paths)
    SupportSite,     // the maker's support host
};

struct HostSetting {
    Host host;
    const char* key;           // settings key
    const char* defaultValue;  // host name or address, optionally with ":port"
};

// The host for a server; empty when the setting holds no value.
QString hostOf(Host host);
// "http://" + host, without a trailing "/"; empty when the host has no value.
QString baseUrlOf(Host host);
const HostSetting& hostSetting(Host host);

}  // namespace data
