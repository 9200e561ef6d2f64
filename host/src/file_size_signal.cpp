/*
 * Installs an empty SIGXFSZ handler for the whole process, with SA_RESTART so that interrupted
 * system calls resume where possible.
 */
#include "file_size_signal.hpp"

#include <csignal>

namespace zandrel {

namespace {

void onFileSizeSignal(int) noexcept {}

}  // namespace

void surviveFileSizeLimit() noexcept {
    struct sigaction action {};
    action.sa_handler = onFileSizeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace zandrel
