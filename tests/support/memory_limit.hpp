#pragma once

// Runs a piece of a test in a child process whose memory is limited, so that running out of
// memory can be tested without harming the test program.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct limited_result {
    // The child's exit status, or -1 when a signal ended it.
    int status = -1;
    // What `body` returned.
    std::string text;
};

// The address space the calling process has now, in bytes (from /proc/self/status).
inline unsigned long long address_space_in_use()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            unsigned long long kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    throw std::runtime_error("no VmSize in /proc/self/status");
}

// Runs `body` in a child whose address space may grow by `room` bytes beyond what it holds at
// the start (so the limit works alike in a sanitizer build, which reserves much address space
// up front). The child returns body's text; an exception from body becomes its message. The
// child ends with _exit, running no destructor of the parent's objects.
inline limited_result run_with_memory_room(unsigned long long room,
                                           const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(channel[0]);
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // Read twice: the buffers of the first reading change the heap, after which the body's
        // own reading could find a few pages less in use than the limit assumes (the heap of a
        // test program with more tests registered did), and more room than it was given.
        address_space_in_use();
        limit.rlim_cur = address_space_in_use() + room;
        ::setrlimit(RLIMIT_AS, &limit);
        std::string text;
        try {
            text = body();
        }
        catch (const std::exception& e) {
            text = e.what();
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t step = ::write(channel[1], text.data() + done, text.size() - done);
            if (step <= 0)
                ::_exit(3);
            done += static_cast<std::size_t>(step);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    limited_result result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}
