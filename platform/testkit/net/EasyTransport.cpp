#include "platform/testkit/net/EasyTransport.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pf::test {

namespace {

struct Exchange {
    const HttpRequest& request;
    HttpResponse response;
    bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    if (exchange->response.body.size() + size * count > exchange->request.maxBodyBytes) {
        exchange->tooLarge = true;
        return 0;
    }
    exchange->response.body.append(data, size * count);
    return size * count;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        exchange->response.headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        exchange->response.headers.emplace_back(std::string(trimmedHeaderValue(line.substr(0, colon))),
                                                std::string(trimmedHeaderValue(line.substr(colon + 1))));
    }
    return size * count;
}

// Ends the transfer (libcurl's CURLE_ABORTED_BY_CALLBACK) once its request is cancelled; libcurl
// asks at least once a second, and more often while bytes move.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* exchange = static_cast<Exchange*>(user);
    return exchange->request.cancellation && exchange->request.cancellation->isCancelled() ? 1 : 0;
}

// `addresses` joined as libcurl's name cache (CURLOPT_RESOLVE) takes them: an IPv6 one in brackets.
std::string joinedAddresses(const std::vector<std::string>& addresses) {
    std::string joined;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string& address = addresses[i];
        joined +=
            (i > 0 ? "," : "") + (address.find(':') == std::string::npos ? address : "[" + address + "]");
    }
    return joined;
}

// The entry of libcurl's name cache that a request names for where it connects, as
// HttpTypes.hpp says to write it (HttpRequest::connectHost); none when it names none.
std::optional<std::string> connectEntry(const HttpRequest& request) {
    if (request.connectTo.empty() || request.connectHost.empty()) {
        return std::nullopt;
    }
    return request.connectHost + ":" + std::to_string(request.connectPort) + ":" +
           joinedAddresses(request.connectTo);
}

// The entry of the misleading name server: the host of `url` to `answer`; none for an address
// literal, which is connected to as it is.
std::optional<std::string> misledEntry(const std::string& url, const std::string& answer) {
    CURLU* handle = curl_url();
    char* host = nullptr;
    char* port = nullptr;
    std::optional<std::string> entry;
    in_addr v4{};
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && host[0] != '[' &&
        inet_aton(host, &v4) == 0) {
        entry = std::string(host) + ":" + port + ":" + joinedAddresses({answer});
    }
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(handle);
    return entry;
}

HttpOutcome perform(const HttpRequest& request, const std::string& nameAnswer, const std::string& caBundle) {
    if (request.cancellation && request.cancellation->isCancelled()) {
        return httpCancelledError();
    }
    Exchange exchange{request, {}};
    char words[CURL_ERROR_SIZE] = {};
    CURL* easy = curl_easy_init();
    const std::string url = request.fullUrl();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!caBundle.empty()) {
        // The authorities a peer may be signed by: this file's, where libcurl would read the
        // system's bundle.
        curl_easy_setopt(easy, CURLOPT_CAINFO, caBundle.c_str());
    }
    if (request.noProxy) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }
    // A request to this machine connects where it says, whatever a name server would answer.
    curl_slist* names = nullptr;
    const auto entry = !request.connectTo.empty() ? connectEntry(request)
                       : !nameAnswer.empty()      ? misledEntry(url, nameAnswer)
                                                  : std::nullopt;
    if (entry) {
        names = curl_slist_append(names, entry->c_str());
        curl_easy_setopt(easy, CURLOPT_RESOLVE, names);
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, words);
    if (request.timeout > 0) {
        // Whole milliseconds, rounded up: libcurl reads 0 as no timeout.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::ceil(std::min(request.timeout, 1e6) * 1000)));
    }
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    if (request.method == HttpMethod::Post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_slist_free_all(names);
    if (exchange.tooLarge) {
        return Error{kNetErrorDomain, kHttpErrorAnswerTooLarge, "The answer is larger than allowed."};
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        return httpCancelledError();
    }
    if (code != CURLE_OK) {
        // The kinds of failure by their codes, in words of its own.
        const std::string why = words[0] ? words : curl_easy_strerror(code);
        if (code == CURLE_OPERATION_TIMEDOUT) {
            return Error{kNetErrorDomain, kHttpErrorTimedOut, "No whole answer in time: " + why + "."};
        }
        if (code == CURLE_COULDNT_CONNECT) {
            return Error{kNetErrorDomain, kHttpErrorCouldNotConnect, "No connection: " + why + "."};
        }
        if (status >= 200) {
            return Error{kNetErrorDomain, kHttpErrorAnswerCutShort,
                         "The transfer broke off after a head of status " + std::to_string(status) + " (" +
                             why + ")."};
        }
        return Error{kNetErrorDomain, static_cast<std::int64_t>(code), why};
    }
    exchange.response.status = static_cast<int>(status);
    return std::move(exchange.response);
}

}  // namespace

std::shared_ptr<EasyTransport> EasyTransport::trusting(std::string caBundle) {
    auto transport = std::make_shared<EasyTransport>();
    transport->m_caBundle = std::move(caBundle);
    return transport;
}

EasyTransport::~EasyTransport() {
    // A request's completion may send the next one meanwhile: the list is taken under the lock.
    std::vector<std::thread> threads;
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_threads.empty()) {
                return;
            }
            threads.swap(m_threads);
        }
        for (auto& thread : threads) {
            // Released last by a completion on its own thread: that thread ends on its own.
            if (thread.get_id() == std::this_thread::get_id()) {
                thread.detach();
            } else {
                thread.join();
            }
        }
        threads.clear();
    }
}

void EasyTransport::send(const HttpRequest& request, std::function<void(HttpOutcome)> done) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    m_threads.emplace_back([request, done = std::move(done), nameAnswer = m_nameAnswer,
                            caBundle = m_caBundle] { done(perform(request, nameAnswer, caBundle)); });
}

std::vector<HttpRequest> EasyTransport::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace pf::test
