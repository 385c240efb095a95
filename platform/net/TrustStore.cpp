#include "platform/net/TrustStore.hpp"

#include <curl/curl.h>
#include <dirent.h>
#include <errno.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What a watch of the files reports: a file written, its attributes or links changed, the file
// removed or moved; for the folder, an entry made, removed or moved in or out too.
constexpr std::uint32_t kFileChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderChanges = kFileChanges | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Adds a watch of `path` (the file a link leads to); false when it could not, unless there is no
// such file (the stat of the bundle and the folder sees one come; a link that leads nowhere
// holds no certificate).
bool addWatch(int watches, const std::string& path, std::uint32_t mask) {
    return inotify_add_watch(watches, path.c_str(), mask) >= 0 || errno == ENOENT || errno == ENOTDIR;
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
    if (!m_watchesAll) {
        return true;
    }
    bool changed = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t read = ::read(m_watches, events, sizeof events);
        if (read > 0) {
            changed = true;  // any event, a lost one (IN_Q_OVERFLOW) included
        } else if (read < 0 && errno == EINTR) {
            continue;
        } else {
            return changed;  // EAGAIN: nothing more
        }
    }
}

void TrustStore::watch() {
    if (m_watches >= 0) {
        ::close(m_watches);
    }
    m_watches = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_watchesAll = m_watches >= 0;
    if (m_watchesAll && !m_bundle.empty()) {
        m_watchesAll = addWatch(m_watches, m_bundle, kFileChanges);
    }
    if (!m_watchesAll || m_folder.empty()) {
        return;
    }
    m_watchesAll = addWatch(m_watches, m_folder, kFolderChanges | IN_ONLYDIR);
    // Each entry, through its links: the system's folder holds links to the certificates, which
    // live elsewhere (/usr/share/ca-certificates), so a certificate written there changes no entry.
    if (DIR* folder = ::opendir(m_folder.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (m_watchesAll && name != "." && name != "..") {
                m_watchesAll = addWatch(m_watches, m_folder + "/" + name, kFileChanges);
            }
        }
        ::closedir(folder);
    }
}

x509_store_st* TrustStore::current() {
    const Seen bundle = look(m_bundle);
    const Seen folder = look(m_folder);
    std::lock_guard lock(m_mutex);
    if (!m_read || bundle != m_bundleSeen || folder != m_folderSeen || watchedChanged()) {
        // Watched before they are read: a change while they are read is seen next time.
        watch();
        // Read as libcurl reads them: the bundle whole, the folder as a place to look certificates
        // up by name, intermediate certificates trusted as anchors too.
        X509_STORE* store = X509_STORE_new();
        bool read = store != nullptr;
        if (read && !m_bundle.empty()) {
            read = X509_STORE_load_file(store, m_bundle.c_str()) == 1;
        }
        if (read && !m_folder.empty()) {
            read = X509_STORE_load_path(store, m_folder.c_str()) == 1;
        }
        if (read) {
            X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        } else {
            ERR_clear_error();
            X509_STORE_free(store);
            store = nullptr;
        }
        // The connections under way keep the store they took.
        X509_STORE_free(m_store);
        m_store = store;
        m_read = true;
        m_bundleSeen = bundle;
        m_folderSeen = folder;
        ++m_reads;
    }
    if (m_store) {
        X509_STORE_up_ref(m_store);
    }
    return m_store;
}

std::uint64_t TrustStore::reads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

}  // namespace pf
