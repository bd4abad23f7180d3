#pragma once
// A shared library loaded by its soname the first time one of its functions
// is wanted, not linked: a run that never needs it does not pay for loading
// and relocating it (and what it depends on) at start. The functions are
// looked up by name into a table of pointers whose types come from the
// library's own headers.

#include <dlfcn.h>

#include <bit>
#include <mutex>

#include "runtime/internal/host_calls.h"

namespace dos::detail {

// Looks name up in library into function; false when the library lacks it.
template <typename Function>
bool findFunction(void* library, const char* name, Function& function) {
    void* symbol = hostCalls().findSymbol(library, name);
    if (symbol == nullptr) return false;
    function = std::bit_cast<Function>(symbol);
    return true;
}

// Table: a struct of function pointers; findAll fills it from the library,
// false when one of them is missing.
template <typename Table>
class LoadedLibrary {
public:
    using FindAll = bool (*)(void* library, Table& table);
    LoadedLibrary(const char* soname, FindAll findAll) : soname_(soname), findAll_(findAll) {}

    // The table, the library loaded on the first call; nullptr when it cannot
    // be loaded or lacks a function, and then tried again by the next call.
    // Safe from any thread. Once loaded, the library stays for the rest of
    // the process: exit hooks may still call it.
    const Table* get() {
        const std::lock_guard lock(loading_);
        if (loaded_) return &table_;
        // Local: its symbols are ours to look up, not for other libraries to
        // bind to. Now: a library whose own dependencies are missing fails
        // here, not at the first call that needs one.
        void* library = hostCalls().loadLibrary(soname_, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        Table found{};
        if (!findAll_(library, found)) {
            hostCalls().unloadLibrary(library);  // an older library than the calls need
            return nullptr;
        }
        table_ = found;
        loaded_ = true;
        return &table_;
    }

    // For tests: the next get() looks the library up again, through the host
    // calls in place then. The library itself stays loaded.
    void lookUpAgain() {
        const std::lock_guard lock(loading_);
        loaded_ = false;
    }

    const char* soname() const { return soname_; }

private:
    const char* soname_;
    FindAll findAll_;
    std::mutex loading_;
    Table table_{};
    bool loaded_ = false;  // guarded by loading_; table_ is complete once set
};

}  // namespace dos::detail
