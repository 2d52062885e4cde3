#pragma once

// A program that ends with _Exit (no destructor may run over a half-made or hanging platform)
// still gets, under AddressSanitizer, the leak check the normal ending would have made.
#if defined(__SANITIZE_ADDRESS__)
#define KRELLUM_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRELLUM_LEAK_CHECK 1
#endif
#endif

#ifdef KRELLUM_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
inline void LeakCheckNow()
{
    __lsan_do_leak_check();
}
#else
inline void LeakCheckNow() {}
#endif
