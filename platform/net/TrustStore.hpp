// The certificates CurlTransport verifies a TLS peer against; the transport's own, not an
// interface for hosts.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct x509_store_st;

namespace pf {

// The trusted certificates of a bundle file and of a folder of hashed certificate files, as
// libcurl reads them for a TLS connection (with OpenSSL: the bundle's certificates, the folder's
// looked up by name as a chain needs them, intermediate ones trusted as anchors too), read once
// and shared by every connection while the files stay as they were.
//
// A change is read again by the next new connection, and the connections under way keep the
// certificates they began with. A change is: the bundle or the folder replaced, removed or made
// (their inodes, sizes, modification and change times), and, seen through inotify, the bundle
// written in place, an entry of the folder added, removed, renamed or written in place, and the
// file an entry links to written or replaced, whatever its size and times then are. Where a file
// cannot be watched (no inotify instance or watch left), every new connection reads the files
// again, as libcurl alone does, so that no change is missed. So the check a connection makes
// when nothing changed is two stat() calls and one read of the inotify queue.
//
// A connection verifies its peer against this store alone: the store is its SSL_CTX's
// verification store, which libcurl does not touch, and libcurl's own cache of certificates
// (CURLOPT_CA_CACHE_TIMEOUT, which would keep the first connection's certificates for a day) is
// turned off for it. libcurl without this store reads and parses the whole bundle for each new
// connection, which costs many times the handshake. Safe to use from any thread.
class TrustStore {
public:
    // `bundle`, `folder`: the files (none when empty).
    TrustStore(std::string bundle, std::string folder);
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // libcurl's own bundle and folder (those it reads when a connection names none: the system's
    // trusted certificates), shared by every transport of the process.
    static TrustStore& ofLibcurl();

    // Makes the TLS connections of a libcurl easy handle (`easy`, a CURL*) verify their peer
    // against this store rather than read the files again, as strictly as before (the peer
    // verified, its name checked, by libcurl as for any connection). False, and the handle left
    // to read the files itself, when this libcurl cannot take a store of this process's OpenSSL
    // or the store has no files.
    bool useFor(void* easy);

    // The step useFor() has libcurl run as it sets up a TLS connection (its
    // CURLOPT_SSL_CTX_FUNCTION, whose data is the store), for a transport that runs a step of its
    // own there too and calls this one from it: it makes `sslContext` (an SSL_CTX*) verify its
    // peer against `store` (a TrustStore*). `easy` is the CURL* handle; returns a CURLcode.
    static int contextStep(void* easy, void* sslContext, void* store);

    // A new reference to the store (X509_STORE_free releases it), read first when the files
    // changed since it was last read; null when the bundle or the folder could not be read.
    x509_store_st* current();

    // How many times the files were read: once at the first connection, and once more for each
    // change seen.
    std::uint64_t reads() const;

private:
    // A file's state as last seen; a file that is not there has none.
    struct Seen {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        bool operator==(const Seen&) const = default;
    };
    static Seen look(const std::string& path);

    // Whether a watched file changed since the files were last read (always, when they are not
    // all watched). Takes what the watches told. Under m_mutex.
    bool watchedChanged();
    // Watches the files anew, before they are read, so that a change while they are read is seen
    // by the next connection. Under m_mutex.
    void watch();

    const std::string m_bundle;
    const std::string m_folder;
    mutable std::mutex m_mutex;
    x509_store_st* m_store = nullptr;
    bool m_read = false;
    Seen m_bundleSeen;
    Seen m_folderSeen;
    // The inotify instance that watches the files (-1: none), and whether every file is watched.
    int m_watches = -1;
    bool m_watchesAll = false;
    std::uint64_t m_reads = 0;
};

}  // namespace pf
