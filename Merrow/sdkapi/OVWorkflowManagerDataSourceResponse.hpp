// The host's answer to a request for the dynamic options of a choice input: its own options
// (an empty list changes nothing), an error (the bot message ends in "error"), or the
// default (the input keeps its options).
//
// A plain value; it may be built on any thread and is handed back through the request's
// completion.
#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "Merrow/botmodel/OVInputOption.hpp"
#include "platform/runtime/Error.hpp"

class OVWorkflowManagerDataSourceResponse {
public:
    struct CustomInputOptions {
        std::vector<OVInputOption> options;
    };
    struct CustomInputOptionsError {
        pf::Error error;
    };
    struct Default {};
    using Case = std::variant<CustomInputOptions, CustomInputOptionsError, Default>;

    static OVWorkflowManagerDataSourceResponse customInputOptions(std::vector<OVInputOption> options) {
        return OVWorkflowManagerDataSourceResponse(CustomInputOptions{std::move(options)});
    }
    static OVWorkflowManagerDataSourceResponse customInputOptionsError(pf::Error error) {
        return OVWorkflowManagerDataSourceResponse(CustomInputOptionsError{std::move(error)});
    }
    static OVWorkflowManagerDataSourceResponse default_() {
        return OVWorkflowManagerDataSourceResponse(Default{});
    }

    const Case& value() const { return m_case; }
    const std::vector<OVInputOption>* options() const {
        const auto* c = std::get_if<CustomInputOptions>(&m_case);
        return c ? &c->options : nullptr;
    }
    const pf::Error* error() const {
        const auto* c = std::get_if<CustomInputOptionsError>(&m_case);
        return c ? &c->error : nullptr;
    }
    bool isDefault() const { return std::holds_alternative<Default>(m_case); }

private:
    explicit OVWorkflowManagerDataSourceResponse(Case c) : m_case(std::move(c)) {}
    Case m_case;
};
