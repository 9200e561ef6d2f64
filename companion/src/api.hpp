#pragma once
// What each route does to the store, apart from HTTP itself: a request in, the answer and the
// events it announces out. A request that fails changes nothing.

#include "records.hpp"
#include "store.hpp"

#include <string>
#include <vector>

namespace companion {

struct Request {
    std::string method;
    std::string path;
    std::string body;
};

struct Event {
    std::string name;
    Json payload;
};

struct Response {
    int status = 200;
    Json body;
    std::vector<Event> events;
};

// The most tasks one bulk creation may hold: a larger one would hold up every other request while
// it is stored, and make an answer of many megabytes.
constexpr std::size_t maxBulkTasks = 1000;

class Api {
public:
    explicit Api(Store& store) : store_(store) {}
    Response handle(const Request& request);

private:
    Store& store_;
};

}  // namespace companion
