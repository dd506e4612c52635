#pragma once
// Counts this process's threads by name, as /proc lists them: how a test sees
// which workers run and that none is left behind.
int threads_named(const char *name);
