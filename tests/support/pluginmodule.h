// A plug-in module loaded as a host loads it, on Linux and on Windows:
// LoadedLibrary is the file (dlopen/dlsym/dlclose, or LoadLibraryW/
// GetProcAddress/FreeLibrary), Vst3Module adds the VST3 module entry
// (ModuleEntry/ModuleExit, or InitDll/ExitDll) and the factory export.
// Header-only, for tests, drivers and benchmarks of either build.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>
#include <utility>

namespace tarviktest {

class LoadedLibrary
{
public:
    LoadedLibrary () = default;
    /** Loads the file; on failure get () is null and error () says why. A
        path in UTF-8; under wine a path from / is one on the current drive,
        which is the root of the Linux file system's. */
    explicit LoadedLibrary (const char* path) { load (path); }
    ~LoadedLibrary () { unload (); }
    LoadedLibrary (const LoadedLibrary&) = delete;
    LoadedLibrary& operator= (const LoadedLibrary&) = delete;
    LoadedLibrary (LoadedLibrary&& other) noexcept
    : handle (std::exchange (other.handle, nullptr)), message (std::move (other.message))
    {
    }

    bool load (const char* path)
    {
        unload ();
#ifdef _WIN32
        const std::wstring wide = widen (path);
        handle = LoadLibraryW (wide.c_str ());
        if (!handle)
            message = "LoadLibraryW failed with error " + std::to_string (GetLastError ());
#else
        handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            const char* text = dlerror ();
            message = text ? text : "dlopen failed";
        }
#endif
        return handle != nullptr;
    }

    void unload ()
    {
        if (!handle)
            return;
#ifdef _WIN32
        FreeLibrary (static_cast<HMODULE> (handle));
#else
        dlclose (handle);
#endif
        handle = nullptr;
    }

    /** The platform's handle (HMODULE on Windows). */
    void* get () const { return handle; }
    const std::string& error () const { return message; }

    void* symbol (const char* name) const
    {
        if (!handle)
            return nullptr;
#ifdef _WIN32
        return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name));
#else
        return dlsym (handle, name);
#endif
    }

    template <typename Function>
    Function function (const char* name) const
    {
        return reinterpret_cast<Function> (symbol (name));
    }

#ifdef _WIN32
    static std::wstring widen (const char* text)
    {
        const int units = MultiByteToWideChar (CP_UTF8, 0, text, -1, nullptr, 0);
        if (units <= 0)
            return {};
        std::wstring wide (static_cast<size_t> (units), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, text, -1, wide.data (), units);
        wide.resize (static_cast<size_t> (units - 1));
        return wide;
    }
#endif

private:
    void* handle = nullptr;
    std::string message;
};

/** The VST3 module entry of the platform. */
struct Vst3Entry
{
#ifdef _WIN32
    static constexpr const char* kEnter = "InitDll";
    static constexpr const char* kLeave = "ExitDll";
#else
    static constexpr const char* kEnter = "ModuleEntry";
    static constexpr const char* kLeave = "ModuleExit";
#endif

    /** Enters the loaded module: ModuleEntry (its handle) or InitDll (). False
        when the export is missing or answers false. */
    static bool enter (const LoadedLibrary& library)
    {
#ifdef _WIN32
        auto entry = library.function<bool (*) ()> (kEnter);
        return entry && entry ();
#else
        auto entry = library.function<bool (*) (void*)> (kEnter);
        return entry && entry (library.get ());
#endif
    }

    /** Leaves it: ModuleExit () or ExitDll (). */
    static bool leave (const LoadedLibrary& library)
    {
        auto exit = library.function<bool (*) ()> (kLeave);
        return exit && exit ();
    }
};

} // namespace tarviktest
