#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/status.h"

// A step that fails leaves nothing worth timing: the benchmark stops and says which step.
namespace bench {

inline void require(bool ok, const char* step) {
    if (ok) return;
    std::fprintf(stderr, "%s failed\n", step);
    std::exit(1);
}

inline void require(const platform::Status& st, const char* step) {
    if (st.ok()) return;
    std::fprintf(stderr, "%s failed: %s\n", step, qPrintable(st.toString()));
    std::exit(1);
}

}  // namespace bench
