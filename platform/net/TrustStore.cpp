#include "platform/net/TrustStore.hpp"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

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

// libcurl's last step in setting up a TLS connection: its SSL_CTX takes the shared store in
// place of the empty one libcurl made (it was given no files to read). A store that could not be
// read fails the connection, as libcurl fails one whose files it cannot read.
CURLcode useStore(CURL*, void* context, void* self) {
    X509_STORE* store = static_cast<TrustStore*>(self)->current();
    if (!store) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(context), store);  // takes the reference
    return CURLE_OK;
}

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

TrustStore::TrustStore(std::string bundle, std::string folder)
    : m_bundle(std::move(bundle)), m_folder(std::move(folder)) {}

TrustStore::~TrustStore() {
    X509_STORE_free(m_store);
}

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

bool TrustStore::useFor(void* easy) {
    if ((m_bundle.empty() && m_folder.empty()) || !libcurlUsesThisOpenSsl() ||
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &useStore) != CURLE_OK) {
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    return true;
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

x509_store_st* TrustStore::current() {
    const Seen bundle = look(m_bundle);
    const Seen folder = look(m_folder);
    std::lock_guard lock(m_mutex);
    if (!m_read || bundle != m_bundleSeen || folder != m_folderSeen) {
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
