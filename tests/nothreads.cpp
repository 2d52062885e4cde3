// Preloaded into the program, makes every thread it asks for fail to start, as they do for a
// process at its limit of threads (RLIMIT_NPROC, a container's limit of tasks).
#include <errno.h>
#include <pthread.h>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                              void* argument)
{
    (void)thread;
    (void)attributes;
    (void)run;
    (void)argument;
    return EAGAIN;
}
