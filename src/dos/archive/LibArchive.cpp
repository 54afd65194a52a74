/*
 * Binds libarchive's functions at run time, so that a missing library shows as a null pointer and
 * not as a program that cannot start. Load opens the shared object and fills a table of function
 * pointers, LoadedLibArchive keeps the outcome of that one attempt, and Lib hands out the table.
 */
#include "dos/archive/LibArchive.h"

#include <dlfcn.h>

#include <cstring>
#include <optional>

namespace reelpack::archive {

namespace {

std::optional<LibArchive> Load()
{
    // The name with the ABI number is tried first, the bare one as a fallback. RTLD_NOW resolves
    // the library's undefined functions here, so a broken dependency gives a null handle instead
    // of failing in a later call.
    void* handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) handle = dlopen("libarchive.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    LibArchive library;
    bool complete = true;
    // Each pointer keeps the type the header declares for it; one missing symbol turns `complete`
    // false for good.
    const auto bind = [&](auto& function, const char* name) {
        void* symbol = dlsym(handle, name);
        complete = complete && symbol != nullptr;
        // A symbol's address is copied, as POSIX makes dlsym's answer usable as a function.
        static_assert(sizeof function == sizeof symbol);
        std::memcpy(&function, &symbol, sizeof function);
    };
    bind(library.read_new, "archive_read_new");
    bind(library.read_free, "archive_read_free");
    bind(library.read_support_format_all, "archive_read_support_format_all");
    bind(library.read_support_filter_all, "archive_read_support_filter_all");
    bind(library.read_set_format_option, "archive_read_set_format_option");
    bind(library.read_set_read_callback, "archive_read_set_read_callback");
    bind(library.read_set_seek_callback, "archive_read_set_seek_callback");
    bind(library.read_set_skip_callback, "archive_read_set_skip_callback");
    bind(library.read_set_callback_data, "archive_read_set_callback_data");
    bind(library.read_open1, "archive_read_open1");
    bind(library.read_next_header, "archive_read_next_header");
    bind(library.read_data, "archive_read_data");
    bind(library.format, "archive_format");
    bind(library.set_error, "archive_set_error");
    bind(library.entry_pathname, "archive_entry_pathname");
    bind(library.entry_pathname_utf8, "archive_entry_pathname_utf8");
    bind(library.entry_size, "archive_entry_size");
    bind(library.entry_size_is_set, "archive_entry_size_is_set");
    bind(library.entry_mtime, "archive_entry_mtime");
    bind(library.entry_mtime_nsec, "archive_entry_mtime_nsec");
    bind(library.entry_mtime_is_set, "archive_entry_mtime_is_set");
    bind(library.entry_hardlink, "archive_entry_hardlink");
    bind(library.entry_filetype, "archive_entry_filetype");
    // A library that lacks even one function counts as absent, so callers need not test single
    // pointers.
    if (!complete) return std::nullopt;
    return library;
}

}  // namespace

// A failed load is remembered too and not tried again.
const LibArchive* LoadedLibArchive()
{
    // Loaded once for the process and never changed after: the library is the process's, not a
    // run's.
    static const std::optional<LibArchive> loaded = Load();
    return loaded ? &*loaded : nullptr;
}

// Valid only after LoadedLibArchive has returned non-null; ArchivePass::Start makes that check
// before its first use.
const LibArchive& Lib() { return *LoadedLibArchive(); }

}  // namespace reelpack::archive
