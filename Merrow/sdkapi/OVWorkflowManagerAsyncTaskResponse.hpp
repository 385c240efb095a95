// The host's answer to an asynchronous task of a bot node: the default answer with context
// entries to merge, a custom answer that may also replace the message's content, or an error
// (the bot message ends in "error").
//
// A plain value; it may be built on any thread and is handed back through the request's
// completion. The content is shared, never changed after it is built.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "platform/runtime/Error.hpp"

class OVMessageContent;

class OVWorkflowManagerAsyncTaskResponse {
public:
    struct Default {
        std::optional<std::vector<OVContextObject>> contextUpdate;
    };
    struct Custom {
        std::shared_ptr<const OVMessageContent> content;
        std::optional<std::vector<OVContextObject>> contextUpdate;
    };
    struct Error {
        pf::Error error;
    };
    using Case = std::variant<Default, Custom, Error>;

    static OVWorkflowManagerAsyncTaskResponse default_(
        std::optional<std::vector<OVContextObject>> contextUpdate = std::nullopt) {
        return OVWorkflowManagerAsyncTaskResponse(Default{std::move(contextUpdate)});
    }
    static OVWorkflowManagerAsyncTaskResponse custom(
        std::shared_ptr<const OVMessageContent> content,
        std::optional<std::vector<OVContextObject>> contextUpdate = std::nullopt) {
        return OVWorkflowManagerAsyncTaskResponse(Custom{std::move(content), std::move(contextUpdate)});
    }
    static OVWorkflowManagerAsyncTaskResponse error(pf::Error error) {
        return OVWorkflowManagerAsyncTaskResponse(Error{std::move(error)});
    }

    const Case& value() const { return m_case; }
    // The error of an error answer; null otherwise.
    const pf::Error* failure() const {
        const auto* c = std::get_if<Error>(&m_case);
        return c ? &c->error : nullptr;
    }
    // The context entries of a default or custom answer (none when absent or an error).
    std::vector<OVContextObject> contextUpdate() const {
        if (const auto* d = std::get_if<Default>(&m_case)) {
            return d->contextUpdate.value_or(std::vector<OVContextObject>{});
        }
        if (const auto* c = std::get_if<Custom>(&m_case)) {
            return c->contextUpdate.value_or(std::vector<OVContextObject>{});
        }
        return {};
    }
    // The content of a custom answer; null otherwise.
    std::shared_ptr<const OVMessageContent> content() const {
        const auto* c = std::get_if<Custom>(&m_case);
        return c ? c->content : nullptr;
    }

private:
    explicit OVWorkflowManagerAsyncTaskResponse(Case c) : m_case(std::move(c)) {}
    Case m_case;
};
