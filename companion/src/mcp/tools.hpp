#pragma once
// The tools an assistant calls: their descriptions for tools/list, and what each does to the store.
// Every call runs in one transaction; a refused call changes nothing.

#include "api.hpp"
#include "store.hpp"

#include <string>
#include <vector>

namespace companion::mcp {

struct ToolAnswer {
    // The result's structured content; null when refused.
    Json structured;
    // When refused: the sentence that tells the model what to do instead.
    std::string refusal;
    // What the change announces to the window's event streams.
    std::vector<Event> events;
};

class Tools {
public:
    // With `queueEvents` the events are also left in the store, inside the call's transaction, for
    // the HTTP server of another process to announce.
    Tools(Store& store, bool queueEvents) : store_(store), queueEvents_(queueEvents) {}

    // The array tools/list answers.
    static const Json& descriptions();
    static bool exists(const std::string& name);
    // `client` names the assistant in the activity entries the call writes.
    ToolAnswer call(const std::string& name, const Json& arguments, const std::string& client);

private:
    Store& store_;
    bool queueEvents_;
};

}  // namespace companion::mcp
