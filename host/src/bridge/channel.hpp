#pragma once
// The host's end of a page channel: messages numbered from 0, then a closing message that says
// how many were sent. The page hands them over in that order whatever order they arrive in.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>

namespace zandrel {

// "__CHANNEL__:12" → 12; nothing for any other value.
std::optional<long long> channelIdOf(const nlohmann::json& value);

class HostChannel {
public:
    using Sink = std::function<void(long long channelId, const nlohmann::json& message)>;
    HostChannel(long long id, Sink sink) : id_(id), sink_(std::move(sink)) {}

    void send(nlohmann::json message) {
        if (closed_) return;
        sink_(id_, {{"index", next_++}, {"message", std::move(message)}});
    }
    void close() {
        if (closed_) return;
        closed_ = true;
        sink_(id_, {{"end", true}, {"index", next_}});
    }
    [[nodiscard]] long long id() const noexcept { return id_; }

private:
    long long id_;
    Sink sink_;
    long long next_ = 0;
    bool closed_ = false;
};

}  // namespace zandrel
