#include "Support/FaultVfs.hpp"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace Testing {

namespace {

struct State {
    std::mutex mutex;
    std::optional<FaultVfs::Arming> arming;
    std::int64_t seen = 0;
    std::int64_t failures = 0;
};

State& state() {
    static State value;
    return value;
}

sqlite3_vfs* base = nullptr;

// A file of the fault VFS: the unix VFS's file follows it in the same allocation.
struct FaultFile {
    sqlite3_file header;
    const char* path;  // owned by SQLite, valid until the file is closed
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultFile* cast(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file); }

int faultClose(sqlite3_file* file) {
    auto* real = cast(file)->real();
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int faultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    auto* real = cast(file)->real();
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int faultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (int code = FaultVfs::shared().decide(FaultVfs::Operation::write, cast(file)->path)) {
        return code;
    }
    auto* real = cast(file)->real();
    return real->pMethods->xWrite(real, buffer, amount, offset);
}
int faultTruncate(sqlite3_file* file, sqlite3_int64 size) {
    auto* real = cast(file)->real();
    return real->pMethods->xTruncate(real, size);
}
int faultSync(sqlite3_file* file, int flags) {
    if (int code = FaultVfs::shared().decide(FaultVfs::Operation::sync, cast(file)->path)) {
        return code;
    }
    auto* real = cast(file)->real();
    return real->pMethods->xSync(real, flags);
}
int faultFileSize(sqlite3_file* file, sqlite3_int64* size) {
    auto* real = cast(file)->real();
    return real->pMethods->xFileSize(real, size);
}
int faultLock(sqlite3_file* file, int level) {
    if (int code = FaultVfs::shared().decide(FaultVfs::Operation::lock, cast(file)->path)) {
        return code;
    }
    auto* real = cast(file)->real();
    return real->pMethods->xLock(real, level);
}
int faultUnlock(sqlite3_file* file, int level) {
    auto* real = cast(file)->real();
    return real->pMethods->xUnlock(real, level);
}
int faultCheckReservedLock(sqlite3_file* file, int* out) {
    auto* real = cast(file)->real();
    return real->pMethods->xCheckReservedLock(real, out);
}
int faultFileControl(sqlite3_file* file, int operation, void* argument) {
    auto* real = cast(file)->real();
    return real->pMethods->xFileControl(real, operation, argument);
}
int faultSectorSize(sqlite3_file* file) {
    auto* real = cast(file)->real();
    return real->pMethods->xSectorSize(real);
}
int faultDeviceCharacteristics(sqlite3_file* file) {
    auto* real = cast(file)->real();
    return real->pMethods->xDeviceCharacteristics(real);
}
int faultShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    auto* real = cast(file)->real();
    return real->pMethods->xShmMap(real, region, size, extend, out);
}
int faultShmLock(sqlite3_file* file, int offset, int count, int flags) {
    // In WAL mode a connection keeps its lock on the database file, and its reads and writes take
    // the shared-memory locks instead: a lock fault fails those requests too (never a release).
    if ((flags & SQLITE_SHM_LOCK) != 0) {
        if (int code = FaultVfs::shared().decide(FaultVfs::Operation::lock, cast(file)->path)) {
            return code;
        }
    }
    auto* real = cast(file)->real();
    return real->pMethods->xShmLock(real, offset, count, flags);
}
void faultShmBarrier(sqlite3_file* file) {
    auto* real = cast(file)->real();
    real->pMethods->xShmBarrier(real);
}
int faultShmUnmap(sqlite3_file* file, int deleteFlag) {
    auto* real = cast(file)->real();
    return real->pMethods->xShmUnmap(real, deleteFlag);
}
int faultFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    auto* real = cast(file)->real();
    return real->pMethods->xFetch(real, offset, amount, out);
}
int faultUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    auto* real = cast(file)->real();
    return real->pMethods->xUnfetch(real, offset, pointer);
}

const sqlite3_io_methods faultMethods = {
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

int faultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* fault = cast(file);
    fault->header.pMethods = nullptr;
    fault->path = name ? name : "";
    auto* real = fault->real();
    std::memset(real, 0, static_cast<std::size_t>(base->szOsFile));
    int result = base->xOpen(base, name, real, flags, outFlags);
    if (result == SQLITE_OK || real->pMethods) {
        // The unix VFS may set its methods even when the open fails; then close must reach them.
        fault->header.pMethods = &faultMethods;
    }
    return result;
}
int faultDelete(sqlite3_vfs*, const char* name, int syncDirectory) {
    return base->xDelete(base, name, syncDirectory);
}
int faultAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return base->xAccess(base, name, flags, out);
}
int faultFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return base->xFullPathname(base, name, size, out);
}
void* faultDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void faultDlError(sqlite3_vfs*, int size, char* out) { base->xDlError(base, size, out); }
void (*faultDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return base->xDlSym(base, handle, symbol);
}
void faultDlClose(sqlite3_vfs*, void* handle) { base->xDlClose(base, handle); }
int faultRandomness(sqlite3_vfs*, int size, char* out) { return base->xRandomness(base, size, out); }
int faultSleep(sqlite3_vfs*, int microseconds) { return base->xSleep(base, microseconds); }
int faultCurrentTime(sqlite3_vfs*, double* out) { return base->xCurrentTime(base, out); }
int faultGetLastError(sqlite3_vfs*, int size, char* out) { return base->xGetLastError(base, size, out); }
int faultCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }

sqlite3_vfs faultVfs{};

bool endsWith(const char* path, const std::string& suffix) {
    std::size_t length = std::strlen(path);
    return length >= suffix.size() && std::memcmp(path + length - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// Registers the VFS before main(), so every connection of the test program goes through it.
[[maybe_unused]] const bool registeredAtStart = (FaultVfs::shared(), true);

}  // namespace

FaultVfs::FaultVfs() {
    base = sqlite3_vfs_find("unix");
    if (base == nullptr) {
        throw std::runtime_error("FaultVfs: SQLite has no unix VFS");
    }
    faultVfs.iVersion = 2;
    faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + base->szOsFile;
    faultVfs.mxPathname = base->mxPathname;
    faultVfs.zName = name;
    faultVfs.xOpen = faultOpen;
    faultVfs.xDelete = faultDelete;
    faultVfs.xAccess = faultAccess;
    faultVfs.xFullPathname = faultFullPathname;
    faultVfs.xDlOpen = faultDlOpen;
    faultVfs.xDlError = faultDlError;
    faultVfs.xDlSym = faultDlSym;
    faultVfs.xDlClose = faultDlClose;
    faultVfs.xRandomness = faultRandomness;
    faultVfs.xSleep = faultSleep;
    faultVfs.xCurrentTime = faultCurrentTime;
    faultVfs.xGetLastError = faultGetLastError;
    faultVfs.xCurrentTimeInt64 = faultCurrentTimeInt64;
    if (sqlite3_vfs_register(&faultVfs, 1) != SQLITE_OK) {
        throw std::runtime_error("FaultVfs: registering the VFS failed");
    }
}

FaultVfs& FaultVfs::shared() {
    static FaultVfs instance;
    return instance;
}

void FaultVfs::arm(const Arming& arming) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.arming = arming;
    s.seen = 0;
    s.failures = 0;
}

void FaultVfs::disarm() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.arming.reset();
}

std::int64_t FaultVfs::failures() const {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.failures;
}

int FaultVfs::decide(Operation operation, const char* path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.arming || s.arming->operation != operation) {
        return SQLITE_OK;
    }
    if (!s.arming->fileSuffix.empty() && !endsWith(path, s.arming->fileSuffix)) {
        return SQLITE_OK;
    }
    if (s.seen++ < s.arming->after) {
        return SQLITE_OK;
    }
    if (s.arming->times >= 0 && s.failures >= s.arming->times) {
        return SQLITE_OK;
    }
    ++s.failures;
    return s.arming->code;
}

}  // namespace Testing
