// Starts a tool as a child process with its standard input on /dev/null and
// its standard output and error in files, for the tests that run tarvik-host
// as a user would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace tarviktest {

// Answers the child's pid, or -1 when it cannot be started. With
// `terminalSignals` the child gets SIGINT, SIGTERM and SIGHUP as a terminal
// delivers them (neither ignored nor blocked), whatever the test runner set.
inline pid_t spawnTool(std::vector<std::string> args, const std::string& outPath, const std::string& errPath,
                       bool terminalSignals = false)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (terminalSignals) {
        sigset_t none;
        sigset_t these;
        sigemptyset(&none);
        sigemptyset(&these);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&these, s);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &these);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

} // namespace tarviktest
