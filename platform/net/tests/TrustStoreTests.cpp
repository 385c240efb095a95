// A TLS connection verifies its peer against the store of trusted certificates read once exactly
// as libcurl verifies it against the files it reads itself for each connection: the same
// certificates trusted (a bundle's, a folder's looked up by name, an intermediate one as an
// anchor), the same refused, the name checked; the files are read again when they change, and
// a connection fails as libcurl's does when they cannot be read. One transport, over many
// connections through its one multi handle, trusts at each new connection what the files hold
// then, whichever way they changed. Against a real https server on 127.0.0.1 with certificates of
// its own, and files of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace pf {
namespace {

// The name a folder of certificates gives a certificate: the hash of its subject, ".0".
std::string hashedFileName(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    char name[32];
    std::snprintf(name, sizeof name, "%08lx.0", certificate ? X509_subject_name_hash(certificate) : 0ul);
    X509_free(certificate);
    return name;
}

// `pem` followed by a line of padding, `size` bytes in all: certificates of one size.
std::string padded(const std::string& pem, std::size_t size) {
    return size > pem.size() + 1 ? pem + std::string(size - pem.size() - 1, '#') + "\n" : pem;
}

// Writes `text` over the file `path` in place (the same inode), and gives the file back the
// modification time it had: only its content and its change time tell it was written.
bool rewriteInPlace(const std::string& path, const std::string& text) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !test::writeTextFile(path, text)) {
        return false;
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 && ::stat(path.c_str(), &after) == 0 &&
           after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// Replaces the file `path` with a new one holding `text`, given the times of the one it replaces
// and moved over it: only its content and its inode tell it from the old one.
bool replaceByMove(const std::string& path, const std::string& text, const std::string& scratch) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !test::writeTextFile(scratch, text)) {
        return false;
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, scratch.c_str(), times, 0) == 0 &&
           ::rename(scratch.c_str(), path.c_str()) == 0;
}

// Points the directory link `link` at `target` as deploy tools switch one: a new link moved over
// it, so that it is never missing.
bool switchLink(const std::string& link, const std::string& target) {
    const std::string fresh = link + ".new";
    std::error_code error;
    std::filesystem::create_directory_symlink(target, fresh, error);
    return !error && ::rename(fresh.c_str(), link.c_str()) == 0;
}

// While it lives, the process has no file descriptor free: its limit is the lowest number free,
// every one below it taken, so that any file opened fails (EMFILE) until one is closed.
class NoDescriptorFree {
public:
    NoDescriptorFree() {
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0 || ::getrlimit(RLIMIT_NOFILE, &m_before) != 0) {
            return;
        }
        ::close(lowest);
        rlimit lowered = m_before;
        lowered.rlim_cur = static_cast<rlim_t>(lowest);
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        m_lowered = m_set && probe < 0 && errno == EMFILE;
        if (probe >= 0) {
            ::close(probe);
        }
    }
    ~NoDescriptorFree() {
        if (m_set) {
            ::setrlimit(RLIMIT_NOFILE, &m_before);
        }
    }
    NoDescriptorFree(const NoDescriptorFree&) = delete;
    NoDescriptorFree& operator=(const NoDescriptorFree&) = delete;

    bool lowered() const { return m_lowered; }

private:
    rlimit m_before{};
    bool m_set = false;
    bool m_lowered = false;
};

size_t ignoreBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

// How a connection to the server verifies it.
enum class Reading { libcurlReadsTheFiles, sharedStore };

class TrustStoreTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "merrow-trust-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    // One request on a new connection, its peer verified against `bundle` and `folder` (none
    // when empty) as `reading` says; `host` is connected at 127.0.0.1.
    CURLcode connect(Reading reading, const std::string& bundle, const std::string& certificates,
                     TrustStore* store = nullptr, const std::string& host = "127.0.0.1") {
        CURL* easy = curl_easy_init();
        const std::string url = server.url("/", host);
        const std::string resolve = host + ":" + std::to_string(server.port()) + ":127.0.0.1";
        curl_slist* resolves = curl_slist_append(nullptr, resolve.c_str());
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_RESOLVE, resolves);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ignoreBody);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle.empty() ? nullptr : bundle.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, certificates.empty() ? nullptr : certificates.c_str());
        std::optional<TrustStore> own;
        if (reading == Reading::sharedStore) {
            if (!store) {
                store = &own.emplace(bundle, certificates);
            }
            EXPECT_TRUE(store->useFor(easy));
        }
        const CURLcode code = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(resolves);
        return code;
    }

    // One request through `transport` on a new connection (the server closes each one): the
    // code of its failure, 0 when it was answered.
    std::int64_t sendThrough(CurlTransport& transport) {
        HttpRequest request{.url = server.url("/"), .timeout = 10};
        request.noProxy = true;
        std::optional<HttpOutcome> outcome;
        transport.send(request, [&](HttpOutcome o) {
            post([&outcome, o = std::move(o)]() mutable { outcome = std::move(o); });
        });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        if (!outcome || outcome->ok()) {
            return 0;
        }
        EXPECT_EQ(outcome->error().domain, kNetErrorDomain);
        return outcome->error().code;
    }

    test::LoopbackTlsServer server;
    std::string folder;
};

TEST_F(TrustStoreTest, aPeerIsVerifiedAgainstTheSharedStoreAsLibcurlVerifiesItAgainstItsFiles) {
    ASSERT_TRUE(test::writeTextFile(file("root.pem"), server.rootPem()));
    ASSERT_TRUE(test::writeTextFile(file("intermediate.pem"), server.intermediatePem()));
    ASSERT_TRUE(test::writeTextFile(file("stranger.pem"), server.strangerPem()));
    const std::string hashed = folder + "/hashed";
    ASSERT_TRUE(std::filesystem::create_directory(hashed));
    ASSERT_TRUE(test::writeTextFile(hashed + "/" + hashedFileName(server.rootPem()), server.rootPem()));
    struct Case {
        const char* name;
        std::string bundle;
        std::string certificates;
        std::string host;
        CURLcode expected;
    };
    const Case cases[] = {
        {"the root in the bundle", file("root.pem"), "", "127.0.0.1", CURLE_OK},
        {"the root in the bundle, by name", file("root.pem"), "", "localhost", CURLE_OK},
        {"the intermediate alone in the bundle", file("intermediate.pem"), "", "127.0.0.1", CURLE_OK},
        {"another authority in the bundle", file("stranger.pem"), "", "127.0.0.1",
         CURLE_PEER_FAILED_VERIFICATION},
        {"the root in the folder only", file("stranger.pem"), hashed, "127.0.0.1", CURLE_OK},
        {"the root in the folder, no bundle", "", hashed, "localhost", CURLE_OK},
        {"a name the certificate does not give", file("root.pem"), hashed, "other.test",
         CURLE_PEER_FAILED_VERIFICATION},
        {"a bundle that is not there", file("missing.pem"), "", "127.0.0.1", CURLE_SSL_CACERT_BADFILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(connect(Reading::libcurlReadsTheFiles, c.bundle, c.certificates, nullptr, c.host),
                  c.expected);
        EXPECT_EQ(connect(Reading::sharedStore, c.bundle, c.certificates, nullptr, c.host), c.expected);
    }
}

TEST_F(TrustStoreTest, theFilesAreReadOnceAndAgainWhenTheyChange) {
    const std::string bundle = file("bundle.pem");
    const std::string hashed = folder + "/hashed";
    ASSERT_TRUE(std::filesystem::create_directory(hashed));
    ASSERT_TRUE(test::writeTextFile(bundle, server.strangerPem()));
    TrustStore store(bundle, hashed);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(connect(Reading::sharedStore, bundle, hashed, &store), CURLE_PEER_FAILED_VERIFICATION);
    }
    EXPECT_EQ(store.reads(), 1u);

    // The bundle changes: the next connection reads it again, and the others use what it read.
    ASSERT_TRUE(test::writeTextFile(bundle, server.strangerPem() + server.rootPem()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(connect(Reading::sharedStore, bundle, hashed, &store), CURLE_OK);
    }
    EXPECT_EQ(store.reads(), 2u);

    // A certificate leaves the bundle and comes into the folder.
    ASSERT_TRUE(test::writeTextFile(bundle, server.strangerPem()));
    EXPECT_EQ(connect(Reading::sharedStore, bundle, hashed, &store), CURLE_PEER_FAILED_VERIFICATION);
    ASSERT_TRUE(test::writeTextFile(hashed + "/" + hashedFileName(server.rootPem()), server.rootPem()));
    EXPECT_EQ(connect(Reading::sharedStore, bundle, hashed, &store), CURLE_OK);
    EXPECT_EQ(store.reads(), 4u);

    // The bundle goes: no connection is made until it is back.
    ASSERT_TRUE(std::filesystem::remove(bundle));
    EXPECT_EQ(connect(Reading::sharedStore, bundle, hashed, &store), CURLE_SSL_CACERT_BADFILE);
    EXPECT_EQ(connect(Reading::sharedStore, bundle, hashed, &store), CURLE_SSL_CACERT_BADFILE);
    EXPECT_EQ(store.reads(), 5u);
    ASSERT_TRUE(test::writeTextFile(bundle, server.rootPem()));
    EXPECT_EQ(connect(Reading::sharedStore, bundle, hashed, &store), CURLE_OK);
    EXPECT_EQ(store.reads(), 6u);
}

TEST_F(TrustStoreTest, oneTransportTrustsAtEachNewConnectionWhatTheFilesHoldThen) {
    // A bundle and a folder laid out as the system's: a hashed entry that links to a certificate
    // kept elsewhere, and the bundle beside it. Every certificate file is of one size, so that one
    // written over another in place, its modification time kept, differs in its content alone.
    const std::string bundle = file("bundle.pem");
    const std::string hashed = folder + "/hashed";
    const std::string shared = folder + "/shared";
    ASSERT_TRUE(std::filesystem::create_directory(hashed));
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    const std::size_t size = std::max(server.rootPem().size(), server.strangerPem().size()) + 64;
    const std::string root = padded(server.rootPem(), size);
    const std::string stranger = padded(server.strangerPem(), size);
    const std::string rootEntry = hashed + "/" + hashedFileName(server.rootPem());
    const std::string linked = shared + "/company.crt";
    ASSERT_TRUE(test::writeTextFile(bundle, stranger));

    auto store = std::make_shared<TrustStore>(bundle, hashed);
    CurlTransport transport(store);
    struct Step {
        const char* name;
        std::function<bool()> change;
        std::int64_t expected;
    };
    const Step steps[] = {
        {"another authority in the bundle", [] { return true; }, CURLE_PEER_FAILED_VERIFICATION},
        {"the root added to the bundle", [&] { return test::writeTextFile(bundle, stranger + root); },
         CURLE_OK},
        {"the root taken from the bundle", [&] { return test::writeTextFile(bundle, stranger); },
         CURLE_PEER_FAILED_VERIFICATION},
        {"the bundle written over in place with the root, the same size and time",
         [&] { return rewriteInPlace(bundle, root); }, CURLE_OK},
        {"the bundle written back in place, the same size and time",
         [&] { return rewriteInPlace(bundle, stranger); }, CURLE_PEER_FAILED_VERIFICATION},
        {"the bundle removed", [&] { return std::filesystem::remove(bundle); }, CURLE_SSL_CACERT_BADFILE},
        {"the bundle back", [&] { return test::writeTextFile(bundle, stranger); },
         CURLE_PEER_FAILED_VERIFICATION},
        {"the root added to the folder", [&] { return test::writeTextFile(rootEntry, root); }, CURLE_OK},
        {"the folder's root written over in place, the same size and time",
         [&] { return rewriteInPlace(rootEntry, stranger); }, CURLE_PEER_FAILED_VERIFICATION},
        {"the folder's root written back in place", [&] { return rewriteInPlace(rootEntry, root); },
         CURLE_OK},
        {"another authority moved over the folder's root, the same size and time",
         [&] { return replaceByMove(rootEntry, stranger, file("scratch")); }, CURLE_PEER_FAILED_VERIFICATION},
        {"the root moved back over it", [&] { return replaceByMove(rootEntry, root, file("scratch")); },
         CURLE_OK},
        {"the folder's root removed", [&] { return std::filesystem::remove(rootEntry); },
         CURLE_PEER_FAILED_VERIFICATION},
        {"the root linked from the folder",
         [&] {
             std::error_code error;
             std::filesystem::create_symlink(linked, rootEntry, error);
             return !error && test::writeTextFile(linked, root);
         },
         CURLE_OK},
        {"the linked certificate written over in place, the same size and time",
         [&] { return rewriteInPlace(linked, stranger); }, CURLE_PEER_FAILED_VERIFICATION},
        {"the linked certificate written back in place", [&] { return rewriteInPlace(linked, root); },
         CURLE_OK},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.change());
        EXPECT_EQ(sendThrough(transport), step.expected);
        // Nothing changed: the next connections take the same store, read no file again.
        const std::uint64_t reads = store->reads();
        EXPECT_EQ(sendThrough(transport), step.expected);
        EXPECT_EQ(sendThrough(transport), step.expected);
        EXPECT_EQ(store->reads(), reads);
    }
}

TEST_F(TrustStoreTest, aChangeAnywhereOnThePathToATrustedFileIsSeenAtTheNextConnection) {
    // Two releases of a deploy, one holding the root, the other another authority, each file of one
    // size; the trusted files are reached through a directory on the way, which is then switched
    // to the other release. The system's folder is laid out so: a hashed entry links to a named
    // one beside it, which links to the certificate kept elsewhere.
    const std::size_t size = std::max(server.rootPem().size(), server.strangerPem().size()) + 64;
    const std::string root = padded(server.rootPem(), size);
    const std::string stranger = padded(server.strangerPem(), size);
    const std::string hashed = folder + "/hashed";
    const std::string current = folder + "/current";
    const auto release = [&](const std::string& directory, const std::string& certificate) {
        return std::filesystem::create_directory(directory) &&
               test::writeTextFile(directory + "/company.crt", certificate) &&
               test::writeTextFile(directory + "/bundle.pem", certificate);
    };
    const auto linkEntry = [&] {
        std::error_code error;
        std::filesystem::create_symlink("company.pem", hashed + "/" + hashedFileName(server.rootPem()),
                                        error);
        if (!error) {
            std::filesystem::create_symlink(current + "/company.crt", hashed + "/company.pem", error);
        }
        return !error;
    };
    const auto linkCurrent = [&] {
        std::error_code error;
        std::filesystem::create_directory_symlink("release-1", current, error);
        return !error;
    };
    struct Case {
        const char* name;
        bool throughFolder;
        // Lays the releases out, with `current` holding the root, then switches it.
        std::function<bool()> lay;
        std::function<bool()> switchOver;
    };
    const Case cases[] = {
        {"an entry of the folder, through a directory link switched", true,
         [&] { return linkCurrent() && linkEntry(); }, [&] { return switchLink(current, "release-2"); }},
        {"an entry of the folder, through a directory renamed away and another put in its place", true,
         [&] { return ::rename((folder + "/release-1").c_str(), current.c_str()) == 0 && linkEntry(); },
         [&] {
             return ::rename(current.c_str(), (folder + "/previous").c_str()) == 0 &&
                    ::rename((folder + "/release-2").c_str(), current.c_str()) == 0;
         }},
        {"the bundle, through a directory link switched", false, [&] { return linkCurrent(); },
         [&] { return switchLink(current, "release-2"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_TRUE(std::filesystem::create_directory(hashed));
        ASSERT_TRUE(release(folder + "/release-1", root));
        ASSERT_TRUE(release(folder + "/release-2", stranger));
        ASSERT_TRUE(c.lay());
        auto store = c.throughFolder ? std::make_shared<TrustStore>("", hashed)
                                     : std::make_shared<TrustStore>(current + "/bundle.pem", "");
        CurlTransport transport(store);
        EXPECT_EQ(sendThrough(transport), CURLE_OK);

        ASSERT_TRUE(c.switchOver());
        EXPECT_EQ(sendThrough(transport), CURLE_PEER_FAILED_VERIFICATION);
        // The path is followed anew: the file it ends at now is watched, and nothing else read.
        const std::uint64_t reads = store->reads();
        EXPECT_EQ(sendThrough(transport), CURLE_PEER_FAILED_VERIFICATION);
        EXPECT_EQ(store->reads(), reads);
        const std::string now = current + (c.throughFolder ? "/company.crt" : "/bundle.pem");
        ASSERT_TRUE(rewriteInPlace(now, root));
        EXPECT_EQ(sendThrough(transport), CURLE_OK);
        EXPECT_EQ(store->reads(), reads + 1);
    }
}

TEST_F(TrustStoreTest, aReadWithoutAFileDescriptorFreeIsReadAgainByTheNextConnection) {
    // The files change while the process has no file descriptor free, and are read then: the
    // bundle cannot be opened, the folder cannot be listed (its entries are looked up by name
    // later, as a connection needs them). Nothing else connects meanwhile, so that no descriptor
    // is freed by another thread.
    const std::size_t size = std::max(server.rootPem().size(), server.strangerPem().size()) + 64;
    const std::string root = padded(server.rootPem(), size);
    const std::string stranger = padded(server.strangerPem(), size);
    const std::string hashed = folder + "/hashed";
    const std::string linked = folder + "/company.crt";
    ASSERT_TRUE(std::filesystem::create_directory(hashed));
    std::error_code error;
    std::filesystem::create_symlink(linked, hashed + "/" + hashedFileName(server.rootPem()), error);
    ASSERT_FALSE(error);
    struct Case {
        const char* name;
        std::string bundle;
        std::string certificates;
        // A change of the files, made before they are read without a descriptor free.
        std::function<bool()> change;
    };
    const Case cases[] = {
        {"the bundle", linked, "", [&] { return test::writeTextFile(linked, root); }},
        {"the folder", "", hashed,
         [&] { return test::writeTextFile(hashed + "/" + hashedFileName(server.strangerPem()), stranger); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::writeTextFile(linked, root));
        auto store = std::make_shared<TrustStore>(c.bundle, c.certificates);
        X509_STORE_free(store->current());
        ASSERT_TRUE(c.change());
        {
            NoDescriptorFree none;
            ASSERT_TRUE(none.lowered());
            X509_STORE_free(store->current());
        }
        // What could not be opened, or listed and so watched, is read again by the next
        // connection; the file the root is in, written over in place afterwards, is seen.
        CurlTransport transport(store);
        EXPECT_EQ(sendThrough(transport), CURLE_OK);
        ASSERT_TRUE(rewriteInPlace(linked, stranger));
        EXPECT_EQ(sendThrough(transport), CURLE_PEER_FAILED_VERIFICATION);
        // Everything is watched again: nothing more is read while nothing changes.
        const std::uint64_t reads = store->reads();
        EXPECT_EQ(sendThrough(transport), CURLE_PEER_FAILED_VERIFICATION);
        EXPECT_EQ(sendThrough(transport), CURLE_PEER_FAILED_VERIFICATION);
        EXPECT_EQ(store->reads(), reads);
    }
}

TEST_F(TrustStoreTest, theTransportVerifiesAgainstTheSystemsCertificatesReadOnce) {
    // The server's own authority is none of the system's: every connection is refused, each after
    // the server's certificate came, and the system's certificates are read once for them all.
    auto client = std::make_shared<HttpClient>();
    std::optional<std::uint64_t> readsAfterFirst;
    for (int i = 0; i < 3; ++i) {
        std::optional<HttpOutcome> outcome;
        client->send(HttpRequest{.url = server.url("/avatar.png")}, mainExecutor(),
                     [&](HttpOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().code, CURLE_PEER_FAILED_VERIFICATION)
            << outcome->error().localizedDescription;
        if (!readsAfterFirst) {
            readsAfterFirst = TrustStore::ofLibcurl().reads();
        }
    }
    EXPECT_GE(*readsAfterFirst, 1u);
    EXPECT_EQ(TrustStore::ofLibcurl().reads(), *readsAfterFirst);
    EXPECT_EQ(server.handshakes(), 0);
}

}  // namespace
}  // namespace pf
