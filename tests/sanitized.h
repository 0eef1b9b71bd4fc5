// Whether this program is built with a sanitizer: such builds are
// unoptimised and several times slower, so long tests run smaller there.
#ifndef CORVANE_TESTS_SANITIZED_H
#define CORVANE_TESTS_SANITIZED_H

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif

#endif
