#include "data/globals.h"

namespace data {

Globals& g() {
    static Globals globals;
    return globals;
}

void resetGlobals() {
    g() = Globals();
    storeSettings(Settings{});
}

}  // namespace data
