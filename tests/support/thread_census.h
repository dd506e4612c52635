#pragma once
// Counts this process's threads by name, as /proc lists them: how a test sees
// which workers run and that none is left behind.
int threads_named(const char *name);

// The count once it has fallen to `at_most`, or what it still is after two
// seconds. A joined thread can stay listed for a moment: the kernel wakes the
// joiner before it takes the thread out of /proc.
int threads_left_named(const char *name, int at_most = 0);
