// A SQLite file system for tests that fails chosen writes, as a full disk or a failing device
// would.
//
// While an instance lives it is SQLite's default file system, wrapped around the one that
// was the default before, so every store file opened meanwhile goes through it (in-memory
// stores never write to a file and are not affected). It counts the writes to every file
// (the database, its write-ahead log and their helpers) and, once armed, answers the chosen
// write with the chosen error instead of writing: SQLITE_FULL for a full disk, which stays
// full (every later write fails too) until heal(), or SQLITE_IOERR_WRITE for a device error,
// which fails that one write only. A sync can be failed the same way (SQLITE_IOERR_FSYNC);
// otherwise syncs are counted and skipped, as tests lose no power. Nothing is written for a
// failed write, so the file holds what the earlier writes left.
//
// One instance at a time; the stores opened through it must be closed before it goes.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

namespace pf::test {

class FaultInjectingVfs {
public:
    enum class Fault { diskFull, ioError };

    FaultInjectingVfs();
    ~FaultInjectingVfs();
    FaultInjectingVfs(const FaultInjectingVfs&) = delete;
    FaultInjectingVfs& operator=(const FaultInjectingVfs&) = delete;

    // Fails the `nth` write from now (1: the next one) with `fault`.
    void failWrite(std::int64_t nth, Fault fault);
    // Fails the `nth` sync from now (1: the next one) with an I/O error, once.
    void failSync(std::int64_t nth);
    // The disk has room again and no fault is armed.
    void heal();

    // Writes and syncs asked of the file system since the instance was made.
    std::int64_t writes() const;
    std::int64_t syncs() const;
    // Writes and syncs refused since the instance was made.
    std::int64_t failures() const;
    // True while a fault is armed and has not yet fired.
    bool armed() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

}  // namespace pf::test
