#include "apps/demo_host/LocalTransport.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/net/CurlTransport.hpp"

namespace demo_host {

namespace {

// The file under `root` that the URL's path names, when every part of it is a plain name.
std::optional<std::filesystem::path> sampleFile(const std::filesystem::path& root, const std::string& url) {
    const auto start = url.find("://");
    const auto slash = start == std::string::npos ? std::string::npos : url.find('/', start + 3);
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    std::string path = url.substr(slash + 1);
    path = path.substr(0, path.find_first_of("?#"));
    std::filesystem::path file = root;
    std::size_t from = 0;
    while (from <= path.size()) {
        const auto end = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, end - from);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) {
            return std::nullopt;
        }
        file /= part;
        from = end + 1;
    }
    return file;
}

}  // namespace

LocalTransport::LocalTransport(std::vector<std::filesystem::path> samples)
    : m_samples(std::move(samples)), m_curl(std::make_shared<pf::CurlTransport>()) {}

void LocalTransport::send(const pf::HttpRequest& request, std::function<void(pf::HttpOutcome)> done) {
    auto parts = pf::httpUrlParts(request.url);
    if (parts && parts->host == kSampleHost) {
        pf::HttpResponse response;
        response.status = 404;
        for (const auto& samples : m_samples) {
            auto file = sampleFile(samples, request.url);
            std::error_code error;  // a long or odd address from a bot file is just not found
            if (!file || !std::filesystem::is_regular_file(*file, error)) {
                continue;
            }
            std::ifstream in(*file, std::ios::binary);
            if (in) {
                std::stringstream bytes;
                bytes << in.rdbuf();
                response.status = 200;
                response.body = bytes.str();
            }
            break;
        }
        done(std::move(response));
        return;
    }
    if (!parts || !pf::isLoopbackHost(parts->host)) {
        done(pf::Error{pf::kNetErrorDomain, -1009, "The demo reaches no network beyond its own bot server."});
        return;
    }
    m_inFlight->fetch_add(1);
    // The count drops only after the answer has been handed on (the client posts it to the
    // main loop), so that no answer is between the two when the count reads zero.
    m_curl->send(request, [done = std::move(done), count = m_inFlight](pf::HttpOutcome outcome) {
        done(std::move(outcome));
        count->fetch_sub(1);
    });
}

}  // namespace demo_host
