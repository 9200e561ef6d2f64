#pragma once
// Start-up: services, the application context, the window `main` and the event loop.

#include "context.hpp"
#include "services/service.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace zandrel {

class ApplicationBuilder {
public:
    ApplicationBuilder& plugin(std::unique_ptr<Service> service);
    [[nodiscard]] std::vector<std::string_view> serviceNames() const;

    // Opens the window and runs the event loop; exits the process when the loop ends.
    [[noreturn]] void run(const AppContext& context, bool automation);

private:
    std::vector<std::unique_ptr<Service>> services_;
};

// The context from the compiled-in page and icon.
AppContext buildGeneratedContext();

// The builder with the page's services registered: child processes first, then notifications.
ApplicationBuilder defaultBuilder();

// The program's entry: never returns. `automation` matters only to builds that allow it.
[[noreturn]] void runApplication(bool automation);

}  // namespace zandrel
