#pragma once
// A file size limit (ulimit -f) must not end the program in the middle of a write: past the limit
// the write fails with EFBIG instead, and the failure is reported like any other.

namespace zandrel {

// Catches SIGXFSZ with a handler that does nothing. Caught rather than ignored: an ignored signal
// would stay ignored in the programs this one starts.
void surviveFileSizeLimit() noexcept;

}  // namespace zandrel
