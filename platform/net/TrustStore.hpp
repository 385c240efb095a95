// The certificates CurlTransport verifies a TLS peer against; the transport's own, not an
// interface for hosts.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct x509_store_st;

namespace pf {

// The trusted certificates of a bundle file and of a folder of hashed certificate files, as
// libcurl reads them for a TLS connection (with OpenSSL: the bundle's certificates, the folder's
// looked up by name as a chain needs them, intermediate ones trusted as anchors too), read once
// and shared by every connection while the files stay as they were.
//
// A change is read again by the next new connection, and the connections under way keep the
// certificates they began with. A change is: the bundle or the folder replaced, removed or made
// (their inodes, sizes, modification and change times), and, seen through inotify, anything on
// the paths from the bundle, the folder and each entry of the folder to the file each ends at:
// the bundle written in place, an entry of the folder added, removed, renamed or written in
// place, the file an entry links to written or replaced, whatever its size and times then are,
// and any link or directory on the way (a directory link such as `current -> release-1`
// retargeted, a directory renamed away and another put in its place). Each directory a name is
// looked up in is watched for that name alone, so that other files coming and going beside the
// path (in /tmp, say) read nothing again. Where a file cannot be watched (no inotify instance or
// watch left, a folder that could not be listed), every new connection reads the files again,
// as libcurl alone does, so that no change is missed. A read that could not open a file for a
// reason of the process's own (no file descriptor or memory free) is not kept either: the next
// connection reads again. So the check a connection makes when nothing changed is two stat()
// calls and one read of the inotify queue.
//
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

    // How many changes of the files were seen, the first reading counted as one, looking for one
    // first (and reading the files again when there is one). A connection verified when it was
    // lower was verified against certificates the files may no longer hold. Where the files
    // cannot all be watched, a change is what stat() tells of the bundle and the folder and what
    // the watches that could be added tell, while the files are read again for every new
    // connection all the same.
    std::uint64_t changesSeen();

    // How many times the files were read: once at the first connection, and once more for each
    // change seen, for each connection while they cannot all be watched, and for each connection
    // after a read that could not open them.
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

    // Reads the files when they changed since they were last read (`bundle` and `folder` are how
    // they are now), or when they must be read again (see above). Under m_mutex.
    void refresh(const Seen& bundle, const Seen& folder);
    // Whether a watched file changed since the files were last read. Takes what the watches
    // told. Under m_mutex.
    bool watchedChanged();
    // Watches the files anew, before they are read, so that a change while they are read is seen
    // by the next connection. Under m_mutex.
    void watch();
    // Follows `path` name by name, through every link, watching each directory a name is looked
    // up in for that name and the file or directory it ends at. Returns where it ends, the path
    // of a directory or file that is no link; none when it ends nowhere (a name not there, which
    // the watch of its directory sees come). Under m_mutex.
    std::optional<std::string> follow(const std::string& path);
    // Adds a watch of `path` (no link): for `name` of it when one is given, for every name of it
    // with `everyName`, and for itself. Counts a watch that could not be added. Under m_mutex.
    void watchAt(const std::string& path, const std::string& name, bool everyName = false);

    // What a watch stands for: a directory's names whose entries count (all with `everyName`);
    // an event of the watched file or directory itself always counts.
    struct Watched {
        bool everyName = false;
        std::unordered_set<std::string> names;
    };

    const std::string m_bundle;
    const std::string m_folder;
    mutable std::mutex m_mutex;
    x509_store_st* m_store = nullptr;
    // The files were read, and what was read is kept until they change.
    bool m_read = false;
    Seen m_bundleSeen;
    Seen m_folderSeen;
    // The inotify instance that watches the files (-1: none), what each of its watches stands for
    // (by watch descriptor), the watch of each path watched, and whether every file is watched.
    int m_watches = -1;
    std::unordered_map<int, Watched> m_watched;
    std::unordered_map<std::string, int> m_watchOf;
    bool m_watchesAll = false;
    std::uint64_t m_reads = 0;
    std::uint64_t m_changes = 0;
};

}  // namespace pf
