#include "platform/net/TrustStore.hpp"

#include <curl/curl.h>
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

namespace pf {

namespace {

// Whether libcurl's TLS is this process's OpenSSL, the one a store made here belongs to (a
// libcurl built on another TLS library, or on another OpenSSL, could not take it).
bool libcurlUsesThisOpenSsl() {
    static const bool same = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info && info->ssl_version &&
               std::string(info->ssl_version) ==
                   std::string("OpenSSL/") + OpenSSL_version(OPENSSL_VERSION_STRING);
    }();
    return same;
}

// libcurl's step in setting up a TLS connection's SSL_CTX: the shared store becomes the store its
// peer is verified against. That is the context's verification store, not its certificate store:
// libcurl fills and caches the certificate store (empty, since it was given no files to read), and
// may do so after this step, but OpenSSL verifies a peer against the verification store whenever
// one is set. A store that could not be read fails the connection, as libcurl fails one whose
// files it cannot read.
CURLcode useStore(CURL*, void* context, void* self) {
    X509_STORE* store = static_cast<TrustStore*>(self)->current();
    if (!store) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    if (SSL_CTX_set0_verify_cert_store(static_cast<SSL_CTX*>(context), store) != 1) {  // takes the reference
        X509_STORE_free(store);
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

// What a watch reports: a file written, its attributes or links changed, the file removed or
// moved; for a directory, an entry made, removed, moved in or out, written or its attributes
// changed, each with the entry's name. A watch never follows a link: every path watched is one.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DONT_FOLLOW;

// The most links a path is followed through, as the system follows them.
constexpr int kMostLinks = 40;

// The names of `path`, its empty ones ("//") left out.
std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        if (slash > from) {
            names.push_back(path.substr(from, slash - from));
        }
        from = slash + 1;
    }
    return names;
}

// Whether a read that failed could not open a file for a reason of the process's own (no file
// descriptor or memory free, say) rather than of the files (not there, not readable), whose
// change the watches see. Takes OpenSSL's errors.
bool failedForItsOwnReason() {
    bool own = false;
    while (const unsigned long error = ERR_get_error()) {
        if (ERR_GET_LIB(error) == ERR_LIB_SYS) {
            const int reason = ERR_GET_REASON(error);
            own = own || (reason != ENOENT && reason != ENOTDIR && reason != EACCES && reason != ELOOP &&
                          reason != ENAMETOOLONG && reason != EISDIR);
        }
    }
    return own;
}

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

TrustStore::TrustStore(std::string bundle, std::string folder)
    : m_bundle(std::move(bundle)), m_folder(std::move(folder)) {}

TrustStore& TrustStore::ofLibcurl() {
    // Never destroyed: transports' workers may still connect while the process exits.
    static TrustStore* const store = [] {
        std::string bundle;
        std::string folder;
        if (CURL* easy = curl_easy_init()) {
            char* path = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &path) == CURLE_OK && path) {
                bundle = path;
            }
            path = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &path) == CURLE_OK && path) {
                folder = path;
            }
            curl_easy_cleanup(easy);
        }
        return new TrustStore(std::move(bundle), std::move(folder));
    }();
    return *store;
}

TrustStore::~TrustStore() {
    X509_STORE_free(m_store);
    if (m_watches >= 0) {
        ::close(m_watches);
    }
}

bool TrustStore::useFor(void* easy) {
    if ((m_bundle.empty() && m_folder.empty()) || !libcurlUsesThisOpenSsl() ||
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &useStore) != CURLE_OK) {
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
#if LIBCURL_VERSION_NUM >= 0x075700
    // libcurl keeps no store of its own from one connection to the next (its cache lives in the
    // multi handle, for a day by default): the certificates are this store's, as they are now.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    return true;
}

int TrustStore::contextStep(void* easy, void* sslContext, void* store) {
    return useStore(static_cast<CURL*>(easy), sslContext, store);
}

TrustStore::Seen TrustStore::look(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true,
            static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

bool TrustStore::watchedChanged() {
    if (m_watches < 0) {
        return false;
    }
    // An event counts when events were lost, when it is of a watched file or directory itself,
    // or when it names an entry its directory is watched for.
    const auto counts = [this](const inotify_event& event) {
        if ((event.mask & IN_Q_OVERFLOW) || event.len == 0 || event.name[0] == '\0') {
            return true;
        }
        const auto watched = m_watched.find(event.wd);
        return watched == m_watched.end() || watched->second.everyName ||
               watched->second.names.count(event.name) > 0;
    };
    bool changed = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t read = ::read(m_watches, events, sizeof events);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return changed;  // EAGAIN: nothing more
        }
        for (ssize_t at = 0; at < read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            changed = changed || counts(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void TrustStore::watchAt(const std::string& path, const std::string& name, bool everyName) {
    int watch = -1;
    if (const auto found = m_watchOf.find(path); found != m_watchOf.end()) {
        watch = found->second;
    } else {
        watch = inotify_add_watch(m_watches, path.c_str(), kChanges);
        if (watch < 0) {
            // A path gone meanwhile is seen by the watch of the directory it was in, added before.
            m_watchesAll = m_watchesAll && (errno == ENOENT || errno == ENOTDIR);
            return;
        }
        m_watchOf.emplace(path, watch);
    }
    Watched& watched = m_watched[watch];
    watched.everyName = watched.everyName || everyName;
    if (!name.empty()) {
        watched.names.insert(name);
    }
}

std::optional<std::string> TrustStore::follow(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    // The directory reached so far, a path with no link on it ("" for the root), and the names
    // left to look up in it, those of each link's target put before the rest.
    std::string at;
    if (path.front() != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (!here) {
            m_watchesAll = false;
            return std::nullopt;
        }
        at = std::string(here) == "/" ? "" : here;
        std::free(here);
    }
    const std::vector<std::string> given = namesOf(path);
    std::deque<std::string> names(given.begin(), given.end());
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            at.resize(at.empty() ? 0 : at.rfind('/'));
            continue;
        }
        // Watched before it is looked up: the name made, removed or moved meanwhile is seen.
        watchAt(at.empty() ? "/" : at, name);
        const std::string next = at + "/" + name;
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) {
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) {
            at = next;
            continue;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
        if (++links > kMostLinks || length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.front() == '/') {
            at.clear();
        }
        const std::vector<std::string> targetNames = namesOf(target);
        names.insert(names.begin(), targetNames.begin(), targetNames.end());
    }
    const std::string end = at.empty() ? "/" : at;
    watchAt(end, {});
    return end;
}

void TrustStore::watch() {
    if (m_watches >= 0) {
        ::close(m_watches);
    }
    m_watched.clear();
    m_watchOf.clear();
    m_watches = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_watchesAll = m_watches >= 0;
    if (!m_watchesAll) {
        return;
    }
    follow(m_bundle);
    const std::optional<std::string> folder = follow(m_folder);
    if (!folder) {
        return;  // none, or not there: the watch of the directory it would be in sees it come
    }
    watchAt(*folder, {}, true);
    // Each entry, through its links: the system's folder holds links to the certificates, which
    // live elsewhere (/usr/share/ca-certificates), so a certificate written there, or a directory
    // on the way switched, changes no entry. A folder that cannot be listed is not watched whole.
    DIR* listing = ::opendir(folder->c_str());
    if (!listing) {
        m_watchesAll = m_watchesAll && (errno == ENOENT || errno == ENOTDIR);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            follow(*folder + "/" + name);
        }
    }
    ::closedir(listing);
}

void TrustStore::refresh(const Seen& bundle, const Seen& folder) {
    // What the watches told is taken whether or not every file is watched.
    const bool told = watchedChanged();
    const bool changed = !m_read || bundle != m_bundleSeen || folder != m_folderSeen || told;
    if (!changed && m_watchesAll) {
        return;
    }
    if (changed) {
        ++m_changes;
    }
    // Watched before they are read: a change while they are read is seen next time.
    watch();
    // Read as libcurl reads them: the bundle whole, the folder as a place to look certificates up
    // by name, intermediate certificates trusted as anchors too.
    ERR_clear_error();
    X509_STORE* store = X509_STORE_new();
    bool read = store != nullptr;
    if (read && !m_bundle.empty()) {
        read = X509_STORE_load_file(store, m_bundle.c_str()) == 1;
    }
    if (read && !m_folder.empty()) {
        read = X509_STORE_load_path(store, m_folder.c_str()) == 1;
    }
    // A read that failed is kept, failing every connection until the files change, when the
    // files made it fail; one that could not open them for a reason of the process's own is
    // read again by the next connection.
    bool keep = true;
    if (read) {
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    } else {
        keep = store != nullptr && !failedForItsOwnReason();
        ERR_clear_error();
        X509_STORE_free(store);
        store = nullptr;
    }
    // The connections under way keep the store they took.
    X509_STORE_free(m_store);
    m_store = store;
    m_read = keep;
    m_bundleSeen = bundle;
    m_folderSeen = folder;
    ++m_reads;
}

x509_store_st* TrustStore::current() {
    const Seen bundle = look(m_bundle);
    const Seen folder = look(m_folder);
    std::lock_guard lock(m_mutex);
    refresh(bundle, folder);
    if (m_store) {
        X509_STORE_up_ref(m_store);
    }
    return m_store;
}

std::uint64_t TrustStore::changesSeen() {
    const Seen bundle = look(m_bundle);
    const Seen folder = look(m_folder);
    std::lock_guard lock(m_mutex);
    refresh(bundle, folder);
    return m_changes;
}

std::uint64_t TrustStore::reads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

}  // namespace pf
