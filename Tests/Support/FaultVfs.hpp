#pragma once

// A SQLite VFS for the tests that fails chosen file operations on purpose. It wraps the "unix" VFS
// and forwards everything to it; once armed, it counts the calls of one operation (writes, syncs or
// lock requests, on the file or, in WAL mode, on its shared memory) and, from the chosen call on,
// fails every such call (or only so many) with the chosen result code until it is disarmed.
// Linking it (the object library TolviFaultVfs) makes it SQLite's default VFS in the test program,
// so a store opened without naming a VFS goes through it; unarmed it changes nothing.
//
// It is shared by every connection of the program and may be armed and disarmed from any thread.

#include <cstdint>
#include <string>

namespace Testing {

class FaultVfs {
public:
    enum class Operation { write, sync, lock };

    struct Arming {
        Operation operation = Operation::write;
        int code = 10;             // the SQLite result code each failing call returns (SQLITE_IOERR)
        std::int64_t after = 0;    // how many calls of the operation still succeed first
        std::string fileSuffix{};  // when set, only files whose path ends with it (e.g. "-wal")
        std::int64_t times = -1;   // how many calls fail before the rest succeed again; -1: all
    };

    // The registered VFS, made SQLite's default on first use (a static initialiser makes that use).
    static FaultVfs& shared();
    static constexpr const char* name = "tolvi-fault";

    void arm(const Arming& arming);
    void disarm();
    // The calls failed since the last arm().
    std::int64_t failures() const;

    // Fails `arming` for the life of the scope.
    class Scope {
    public:
        explicit Scope(const Arming& arming) { FaultVfs::shared().arm(arming); }
        ~Scope() { FaultVfs::shared().disarm(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // The result code for a call of `operation` on the file at `path`: 0 (SQLITE_OK) to go on.
    int decide(Operation operation, const char* path);

private:
    FaultVfs();
};

}  // namespace Testing
