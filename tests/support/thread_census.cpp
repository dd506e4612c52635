/*
 * Each count is one fresh pass over the task directory; the waiting variant repeats it until few
 * enough remain or time runs out.
 */
#include "thread_census.h"

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

// The match is exact, and Linux keeps at most 15 bytes of a thread's name, so a longer `name`
// yields 0.
int threads_named(const char *name)
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        throw std::runtime_error("cannot list /proc/self/task");
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string thread_name;
        // A thread that ended since the listing has no comm to read.
        if (std::getline(comm, thread_name) && thread_name == name)
            ++count;
    }
    closedir(tasks);
    return count;
}

int threads_left_named(const char *name, int at_most)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(2);
    int count = threads_named(name);
    // With `at_most` 0 and counts of 2, 1, 0 this sleeps twice; a first count within the limit
    // skips the wait.
    while (count > at_most && clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = threads_named(name);
    }
    return count;
}
