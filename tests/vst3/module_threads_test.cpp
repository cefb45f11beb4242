// One host asking the built bundle for its factory from several threads at once
// while references come and go, and creating instances on all of them, as
// parallel scanning and instantiation do. The module is entered once, on the main
// thread, as a host loads it; it is left at process exit. Also run in the
// sanitizer builds (the thread sanitizer stage too), where a factory used after
// it was freed, a factory made twice or an SDK object registered twice (reported
// when the module's objects are destroyed at exit) fails the run.
//
// Entering the module from several threads at once needs a process in which the
// module was never loaded: module_entry_driver is that process, started here
// many times.
#include "harness.h"

#include "threadgate.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

using namespace harness;

namespace {

TEST (ModuleThreads, EightThreadsShareOneFactoryAndCreateInstances)
{
    Module& module = Module::get ();
    auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (module.symbol ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    tarviktest::Gate gate (kThreads);
    std::vector<IPluginFactory*> firstFactories (kThreads, nullptr);

    auto run = [&] (int t) {
        // All threads make the first call together: one factory for all of them.
        gate.arriveAndWait ();
        firstFactories[static_cast<size_t> (t)] = getFactory ();
        gate.arriveAndWait ();
        if (firstFactories[static_cast<size_t> (t)])
            firstFactories[static_cast<size_t> (t)]->release ();
        gate.arriveAndWait ();

        // Then each thread gets the factory, makes and initialises an instance,
        // and drops both again, so that the factory's last reference goes now
        // on one thread while another asks for it.
        for (int round = 0; round < kRounds; ++round)
        {
            IPluginFactory* factory = getFactory ();
            ASSERT_NE (factory, nullptr) << "thread " << t << " round " << round;
            PClassInfo info;
            ASSERT_EQ (factory->getClassInfo (0, &info), kResultOk);
            void* obj = nullptr;
            const tresult created = factory->createInstance (info.cid, IComponent::iid, &obj);
            // Half the rounds drop the factory before the instance is done with.
            if (round % 2)
                factory->release ();
            ASSERT_EQ (created, kResultOk);
            auto* component = static_cast<IComponent*> (obj);
            EXPECT_EQ (component->initialize (nullptr), kResultOk);
            EXPECT_EQ (component->getBusCount (kAudio, kOutput), 1);
            EXPECT_EQ (component->terminate (), kResultOk);
            EXPECT_EQ (component->release (), 0u);
            if (round % 2 == 0)
                factory->release ();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (run, t);
    for (std::thread& thread : threads)
        thread.join ();

    ASSERT_NE (firstFactories[0], nullptr);
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ (firstFactories[static_cast<size_t> (t)], firstFactories[0]) << "thread " << t;
}

// The driver's result: "" when it exited with 0, else its exit status (or the
// signal that ended it) with the first line it wrote to its error stream.
#ifdef _WIN32
std::string runDriver (const std::string& errPath)
{
    SECURITY_ATTRIBUTES inherit {sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE err = CreateFileA (errPath.c_str (), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE)
        return "no error file";
    STARTUPINFOA startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = err;
    PROCESS_INFORMATION process {};
    std::string command = std::string ("\"") + TARVIK_MODULE_ENTRY_DRIVER + "\"";
    const BOOL started = CreateProcessA (nullptr, command.data (), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                         &startup, &process);
    CloseHandle (err);
    if (!started)
        return "not started";
    WaitForSingleObject (process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess (process.hProcess, &code);
    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    if (code == 0)
        return "";
    std::ifstream in (errPath);
    std::string line;
    std::getline (in, line);
    return "exit " + std::to_string (code) + ": " + line;
}
#else
std::string runDriver (const std::string& errPath)
{
    char* argv[] = {const_cast<char*> (TARVIK_MODULE_ENTRY_DRIVER), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&files, 2, errPath.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, argv[0], &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&files);
    if (spawned != 0)
        return "not started";
    int status = 0;
    if (waitpid (pid, &status, 0) != pid)
        return "lost";
    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        return "";
    std::ifstream err (errPath);
    std::string line;
    std::getline (err, line);
    std::ostringstream out;
    if (WIFSIGNALED (status))
        out << "signal " << WTERMSIG (status);
    else
        out << "exit " << WEXITSTATUS (status);
    return out.str () + ": " + line;
}
#endif

TEST (ModuleThreads, EightThreadsEnterTheModuleAtOnce)
{
    // The races this catches (a second entry returning before the first has
    // made the shared objects, increments lost) do not show in every process.
    const char* runsText = std::getenv ("TARVIK_MODULE_ENTRY_RUNS");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int defaultRuns = 40; // the sanitizers see the races in nearly every process
#elif defined(_WIN32)
    const int defaultRuns = 20; // a process under wine takes a while to start; the unit is shared with Linux
#else
    const int defaultRuns = 200; // over half of them failed with an unserialised entry
#endif
    const int runs = runsText ? std::atoi (runsText) : defaultRuns;
    const std::string errPath = ::testing::TempDir () + "module_entry_driver.err";
    int failed = 0;
    std::string first;
    for (int run = 0; run < runs; ++run)
    {
        std::string result = runDriver (errPath);
        if (result.empty ())
            continue;
        if (failed++ == 0)
            first = "run " + std::to_string (run) + ": " + result;
    }
    EXPECT_EQ (failed, 0) << failed << " of " << runs << " processes failed; first: " << first;
}

} // namespace
