#pragma once

// Which sanitizer the build runs under, the same with either compiler: GCC defines
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang answers __has_feature instead.
#if defined(__SANITIZE_ADDRESS__)
#define BRINDLECOVE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLECOVE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define BRINDLECOVE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRINDLECOVE_THREAD_SANITIZER 1
#endif
#endif
