#ifndef ARI2XLS_TESTS_E2E_ADDRESS_SANITIZER_H_
#define ARI2XLS_TESTS_E2E_ADDRESS_SANITIZER_H_

namespace e2e {

/// Whether the build runs under AddressSanitizer (the converter is built with the same flags as
/// the tests): its shadow memory and quarantine make the resident set no measure of the
/// converter's own, and no address-space limit leaves room for them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_ADDRESS_SANITIZER_H_
