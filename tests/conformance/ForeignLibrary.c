/* A loadable library with an entry point of its own but neither of a module
 * library's: the host has to refuse it. */
#if defined(_WIN32)
#define FOREIGN_EXPORT __declspec(dllexport)
#else
#define FOREIGN_EXPORT __attribute__((visibility("default")))
#endif

FOREIGN_EXPORT int foreignEntry(int value) { return value + 1; }
