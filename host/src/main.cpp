#include "app.hpp"

#include <cstring>

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    bool automation = false;
#ifdef ZANDREL_AUTOMATION
    // Test builds only: WebKitWebDriver starts the program with this argument.
    for (int i = 1; i < argc; ++i) automation |= std::strcmp(argv[i], "--automation") == 0;
#endif
    zandrel::runApplication(automation);
}
