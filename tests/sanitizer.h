// Whether this build runs under AddressSanitizer: g++ says so with __SANITIZE_ADDRESS__,
// clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif
