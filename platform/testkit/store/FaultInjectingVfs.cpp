/*
 * Puts a file system of its own in front of SQLite's default one, so that tests can make a chosen
 * write or sync fail. Each file opened through it is a small wrapper that passes calls on to the
 * real file. The wrapper's write and sync methods first count the call and compare it with the
 * failure that is armed. All files share one State, which the test sets and reads through the
 * class's methods. Databases must be opened after the instance is made and closed before it is
 * destroyed, since their files point into that State.
 */
#include "platform/testkit/store/FaultInjectingVfs.hpp"

#include <sqlite3.h>

#include <cstring>
#include <optional>

#include "platform/runtime/Error.hpp"

namespace pf::test {

// Lives on the heap at a fixed address, because SQLite keeps a pointer to vfs while it is
// registered and every open file keeps one to the State.
struct FaultInjectingVfs::State {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    std::int64_t writes = 0;
    std::int64_t syncs = 0;
    std::int64_t failures = 0;
    // The write or sync (counted as above) that fails next, and with what.
    std::optional<std::int64_t> failingWrite;
    // Used only when the write named by failingWrite comes. SQLITE_FULL turns diskFull on then;
    // another code fails that one write.
    int writeError = SQLITE_OK;
    std::optional<std::int64_t> failingSync;
    // A full disk refuses every write until it is healed.
    bool diskFull = false;
};

namespace {

constexpr const char* kVfsName = "pf-test-faults";

// A file of the wrapping file system: our methods first, the real file right behind.
struct FaultFile {
    // Has to come first: SQLite knows the file only as an sqlite3_file pointer, which the methods
    // below cast back to FaultFile.
    sqlite3_file base;
    FaultInjectingVfs::State* state;
    // Points just behind this struct, into the same block of memory, which SQLite allocates and
    // frees.
    sqlite3_file* real;
};

sqlite3_file* realFile(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->real;
}

FaultInjectingVfs::State* stateOf(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->state;
}

int faultClose(sqlite3_file* file) {
    sqlite3_file* real = realFile(file);
    // Closes the real file but frees no memory, since the block belongs to SQLite. Null methods
    // mean that the real file system opened nothing.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int faultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int faultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    FaultInjectingVfs::State& state = *stateOf(file);
    // Counted before any check, so a write that is refused has a number too.
    const std::int64_t index = ++state.writes;
    if (state.failingWrite && index == *state.failingWrite) {
        // Cleared so that the failure happens once: with an I/O error, SQLite's next write goes
        // through again.
        state.failingWrite.reset();
        if (state.writeError == SQLITE_FULL) {
            // Does not return here: the check below refuses this same write and counts the failure
            // once.
            state.diskFull = true;
        } else {
            ++state.failures;
            return state.writeError;
        }
    }
    if (state.diskFull) {
        ++state.failures;
        return SQLITE_FULL;
    }
    sqlite3_file* real = realFile(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

// Neither counted nor refused, even while the disk is full; only writes are.
int faultTruncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xTruncate(real, size);
}

// A sync has a count of its own, apart from the writes, and fails with SQLITE_IOERR_FSYNC when its
// number is the armed one.
int faultSync(sqlite3_file* file, int flags) {
    FaultInjectingVfs::State& state = *stateOf(file);
    const std::int64_t index = ++state.syncs;
    if (state.failingSync && index == *state.failingSync) {
        state.failingSync.reset();
        ++state.failures;
        return SQLITE_IOERR_FSYNC;
    }
    // Tests lose no power: a sync is counted but not passed on to the disk, which would only
    // make them slow.
    (void)flags;
    return SQLITE_OK;
}

int faultFileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xFileSize(real, size);
}

int faultLock(sqlite3_file* file, int lock) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xLock(real, lock);
}

int faultUnlock(sqlite3_file* file, int lock) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xUnlock(real, lock);
}

int faultCheckReservedLock(sqlite3_file* file, int* reserved) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int faultFileControl(sqlite3_file* file, int op, void* argument) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xFileControl(real, op, argument);
}

int faultSectorSize(sqlite3_file* file) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xSectorSize(real);
}

int faultDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

// The shared memory of write-ahead logging. SQLite changes it directly through the mapped pointer,
// so those changes are not among the writes counted.
int faultShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xShmMap(real, region, size, extend, mapped);
}

int faultShmLock(sqlite3_file* file, int offset, int count, int flags) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xShmLock(real, offset, count, flags);
}

void faultShmBarrier(sqlite3_file* file) {
    sqlite3_file* real = realFile(file);
    real->pMethods->xShmBarrier(real);
}

int faultShmUnmap(sqlite3_file* file, int deleteFlag) {
    sqlite3_file* real = realFile(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int faultFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    // No memory-mapped reads: every page goes through xRead and every change through xWrite.
    (void)file;
    (void)offset;
    (void)amount;
    *pointer = nullptr;
    return SQLITE_OK;
}

// faultFetch() never gives out a page, so there is nothing to give back.
int faultUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

// Filled by position, so the order must be that of sqlite3_io_methods. Version 3 tells SQLite that
// the table goes on through the shared memory methods to xFetch and xUnfetch.
const sqlite3_io_methods kMethods = {
    3,
    faultClose,
    faultRead,
    faultWrite,
    faultTruncate,
    faultSync,
    faultFileSize,
    faultLock,
    faultUnlock,
    faultCheckReservedLock,
    faultFileControl,
    faultSectorSize,
    faultDeviceCharacteristics,
    faultShmMap,
    faultShmLock,
    faultShmBarrier,
    faultShmUnmap,
    faultFetch,
    faultUnfetch,
};

// The constructor stores the State in pAppData, which is how these plain functions find their
// instance.
FaultInjectingVfs::State* stateOf(sqlite3_vfs* vfs) {
    return static_cast<FaultInjectingVfs::State*>(vfs->pAppData);
}

// The forwarding calls below pass this as the first argument too, because the real file system
// expects its own sqlite3_vfs and not the wrapper's.
sqlite3_vfs* realVfs(sqlite3_vfs* vfs) {
    return stateOf(vfs)->real;
}

// Opens the real file inside the block SQLite allocated for the wrapper, and gives back the real
// result and flags unchanged.
int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapper = reinterpret_cast<FaultFile*>(file);
    wrapper->state = stateOf(vfs);
    // One whole FaultFile further on; the szOsFile set in the constructor makes room for the real
    // file there.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    // Zeroed so that pMethods reads as null if the real open fails without setting it.
    std::memset(wrapper->real, 0, static_cast<std::size_t>(realVfs(vfs)->szOsFile));
    const int rc = realVfs(vfs)->xOpen(realVfs(vfs), name, wrapper->real, flags, outFlags);
    // SQLite calls xClose after a failed open too when the methods are set, so the wrapper has
    // methods exactly when the real file has them.
    wrapper->base.pMethods = wrapper->real->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

// Deletions pass straight through and are not counted, so removing a journal file never uses up an
// armed failure.
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDirectory);
}

int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, result);
}

int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}

void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) {
    return realVfs(vfs)->xDlOpen(realVfs(vfs), name);
}

void vfsDlError(sqlite3_vfs* vfs, int size, char* message) {
    realVfs(vfs)->xDlError(realVfs(vfs), size, message);
}

void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}

void vfsDlClose(sqlite3_vfs* vfs, void* handle) {
    realVfs(vfs)->xDlClose(realVfs(vfs), handle);
}

int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}

int vfsSleep(sqlite3_vfs* vfs, int microseconds) {
    return realVfs(vfs)->xSleep(realVfs(vfs), microseconds);
}

int vfsCurrentTime(sqlite3_vfs* vfs, double* now) {
    return realVfs(vfs)->xCurrentTime(realVfs(vfs), now);
}

int vfsGetLastError(sqlite3_vfs* vfs, int size, char* message) {
    return realVfs(vfs)->xGetLastError(realVfs(vfs), size, message);
}

// A member that sqlite3_vfs has only from version 2 on, which is why the constructor asks for at
// least that.
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), now);
}

}  // namespace

FaultInjectingVfs::FaultInjectingVfs() : m_state(std::make_unique<State>()) {
    // The registered name serves as the mark of a living instance; the destructor removes it, so
    // instances may follow one another.
    if (sqlite3_vfs_find(kVfsName) != nullptr) {
        fatal("FaultInjectingVfs: only one instance at a time");
    }
    // A null name asks for the current default, which is to be wrapped. It must be fetched before
    // the wrapper is registered as the default itself.
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (real == nullptr || real->iVersion < 2) {
        fatal("FaultInjectingVfs: SQLite has no default file system to wrap");
    }
    m_state->real = real;
    sqlite3_vfs& vfs = m_state->vfs;
    vfs.iVersion = 2;
    // SQLite allocates this many bytes for each file: the wrapper, then the real file right behind
    // it.
    vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = m_state.get();
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The 1 makes it the default, so a database opened without naming a file system goes through
    // it.
    if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) {
        fatal("FaultInjectingVfs: SQLite refused the file system");
    }
}

FaultInjectingVfs::~FaultInjectingVfs() {
    sqlite3_vfs_unregister(&m_state->vfs);
    // Registering the real file system again only makes it the default once more. The State is
    // freed after this, when the members are destroyed.
    sqlite3_vfs_register(m_state->real, 1);
}

void FaultInjectingVfs::failWrite(std::int64_t nth, Fault fault) {
    precondition(nth >= 1, "FaultInjectingVfs::failWrite: the first write is 1");
    // Counted from now: with 5 writes done, nth 2 arms number 7, so the sixth passes and the
    // seventh fails. A second call replaces a failure that has not happened yet.
    m_state->failingWrite = m_state->writes + nth;
    m_state->writeError = fault == Fault::diskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

void FaultInjectingVfs::failSync(std::int64_t nth) {
    precondition(nth >= 1, "FaultInjectingVfs::failSync: the first sync is 1");
    // Kept apart from failWrite(), so a write and a sync can be armed together.
    m_state->failingSync = m_state->syncs + nth;
}

// Ends a full disk and disarms what has not happened yet. The counts go on, so later numbers still
// start from the totals reached.
void FaultInjectingVfs::heal() {
    m_state->failingWrite.reset();
    m_state->failingSync.reset();
    m_state->diskFull = false;
}

std::int64_t FaultInjectingVfs::writes() const {
    return m_state->writes;
}

std::int64_t FaultInjectingVfs::syncs() const {
    return m_state->syncs;
}

// Counts each refused call, not each fault: a full disk that turns three writes away adds 3.
std::int64_t FaultInjectingVfs::failures() const {
    return m_state->failures;
}

// False again once the armed call has failed, even though a full disk goes on refusing writes
// until heal().
bool FaultInjectingVfs::armed() const {
    return m_state->failingWrite.has_value() || m_state->failingSync.has_value();
}

}  // namespace pf::test
