/*
 * Counts threads by reading the comm file of each entry under /proc/self/task.
 */
#include "thread_census.h"

#include <dirent.h>

#include <fstream>
#include <stdexcept>
#include <string>

int threads_named(const char *name)
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        throw std::runtime_error("cannot list /proc/self/task");
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        // Linux keeps at most 15 characters of a thread name, so a longer name never matches.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string thread_name;
        // A thread that ended since the listing has no comm to read.
        if (std::getline(comm, thread_name) && thread_name == name)
            ++count;
    }
    closedir(tasks);
    return count;
}
