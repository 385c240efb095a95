#include "platform/testkit/net/EasyTransport.hpp"

#include <curl/curl.h>

#include <string>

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

HttpOutcome perform(const HttpRequest& request) {
    Exchange exchange{request, {}};
    char words[CURL_ERROR_SIZE] = {};
    CURL* easy = curl_easy_init();
    const std::string url = request.fullUrl();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, words);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout * 1000));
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
    if (exchange.tooLarge) {
        return Error{kNetErrorDomain, kHttpErrorAnswerTooLarge, "The answer is larger than allowed."};
    }
    if (code != CURLE_OK) {
        return Error{kNetErrorDomain, static_cast<std::int64_t>(code),
                     words[0] ? words : curl_easy_strerror(code)};
    }
    exchange.response.status = static_cast<int>(status);
    return std::move(exchange.response);
}

}  // namespace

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
    m_threads.emplace_back([request, done = std::move(done)] { done(perform(request)); });
}

std::vector<HttpRequest> EasyTransport::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace pf::test
