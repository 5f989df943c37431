#pragma once
// A command request as the bridge delivers it, and the one-shot answer.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace mf::fw {

// Success: compact JSON text of the value. Error: the error text (not quoted).
using Answer = std::expected<std::string, std::string>;

// Answers a request exactly once. Callable from any thread: implementations
// hop to the main thread before touching the web view.
class Resolver {
public:
    Resolver() = default;
    explicit Resolver(std::function<void(Answer)> fn)
        : fn_(std::make_shared<std::function<void(Answer)>>(std::move(fn))) {}

    void operator()(Answer answer) {
        if (fn_ && *fn_) {
            auto fn = std::exchange(*fn_, nullptr);
            fn(std::move(answer));
        }
    }
    explicit operator bool() const { return fn_ && *fn_; }

private:
    std::shared_ptr<std::function<void(Answer)>> fn_;
};

// One member of an arguments object as the bridge found it while checking
// the text: its key, and where its value's text lies in the arguments' text.
struct ArgMember {
    std::string key;
    std::size_t from = 0;
    std::size_t size = 0;
};

struct InvokeRequest {
    std::string command;
    nlohmann::json payload = nlohmann::json::object();
    bool bytes_payload = false;  // the bridge never sends one, but the rule exists
    std::string window_label;
    Resolver resolve;
    // The arguments as the page sent them, JSON text already checked, when
    // the bridge left them unparsed; `payload` then holds nothing yet
    // (fw::parse_payload fills it). Empty: `payload` is the arguments.
    std::string payload_text = {};
    // The members of `payload_text`, in order, when the bridge found it an
    // object: a command reads one argument without passing over the others.
    // Empty for an empty object, or when nobody looked.
    std::vector<ArgMember> payload_members = {};
};

// Returns true when the request was one of the application's commands (then it
// is or will be answered); false leaves the framework to reject it.
using InvokeHandler = std::function<bool(InvokeRequest&)>;

}  // namespace mf::fw
