// Another process holding a store file open, to see what a second opener gets: the child opens
// the store with `config`, says whether it did, and keeps it open until release() or the end of
// this object, which then waits for the child. Header-only; POSIX (fork). Main thread.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/Store.hpp"

namespace pf::test {

class OtherProcessStore {
public:
    explicit OtherProcessStore(const StoreConfiguration& config) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            auto store = Store::open(config);
            const char byte = store ? 'o' : 'e';
            (void)!::write(ready[1], &byte, 1);
            char done = 0;
            (void)!::read(release[0], &done, 1);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char byte = 0;
        m_opened = m_pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'o';
        ::close(ready[0]);
    }
    OtherProcessStore(const OtherProcessStore&) = delete;
    OtherProcessStore& operator=(const OtherProcessStore&) = delete;
    ~OtherProcessStore() { release(); }

    // Whether the other process opened the store (and holds it until released).
    bool opened() const { return m_opened; }
    pid_t pid() const { return m_pid; }

    // The other process closes the store and ends; returns once it has.
    void release() {
        if (m_release >= 0) {
            const char done = 1;
            (void)!::write(m_release, &done, 1);
            ::close(m_release);
            m_release = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_opened = false;
};

}  // namespace pf::test
