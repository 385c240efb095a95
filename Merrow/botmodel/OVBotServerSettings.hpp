// Deployment settings of the bot server: its base address, its bearer token and the server
// user id; and the base address of the event-log server that receives the analytics events.
//
// These are not constants of the source: the host supplies them (the entry point writes them
// from its configuration at start-up). While the address or the token is not set, it is read
// from the environment variable MERROW_BOT_SERVER_URL or MERROW_BOT_SERVER_TOKEN (the
// event-log address from MERROW_EVENT_LOG_URL); without either, it is empty. The token is a
// credential: it is handed only to the code that sends it in a request's authorisation
// header, and nothing logs it or shows it.
//
// One process-wide instance, held by the service context (so tests start from empty
// settings); used on the main thread.
#pragma once

#include <memory>
#include <string>

class OVBotServerSettings {
public:
    static constexpr const char* kUrlEnvironmentVariable = "MERROW_BOT_SERVER_URL";
    static constexpr const char* kTokenEnvironmentVariable = "MERROW_BOT_SERVER_TOKEN";
    static constexpr const char* kEventLogUrlEnvironmentVariable = "MERROW_EVENT_LOG_URL";

    static std::shared_ptr<OVBotServerSettings> shared();

    void setUrl(std::string url) { m_url = std::move(url); }
    void setToken(std::string token) { m_token = std::move(token); }
    void setUserId(std::string userId) { m_userId = std::move(userId); }
    // Scheme, host and port of the event-log server, no path ("https://host:9201").
    void setEventLogUrl(std::string url) { m_eventLogUrl = std::move(url); }

    // The set value, else the environment variable's, else the empty text.
    std::string url() const;
    std::string token() const;
    std::string eventLogUrl() const;
    // True when the value is the environment variable's: none is set, and the variable is not
    // empty. A line that tells the host how to mend the value names where it came from.
    bool urlFromEnvironment() const;
    bool tokenFromEnvironment() const;
    bool eventLogUrlFromEnvironment() const;
    // The set value, else the empty text.
    const std::string& userId() const { return m_userId; }

private:
    std::string m_url;
    std::string m_token;
    std::string m_userId;
    std::string m_eventLogUrl;
};
