/* An engine library that lacks most engine functions: what a bridge finds
 * beside itself when an older or foreign file stands there under the
 * engine's name. The functions it has would start and stop happily, so a
 * bridge that used them would seem to work. */
#if defined(_WIN32)
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

FIXTURE_EXPORT int GAUSS_Initialize(void) { return 0; }
FIXTURE_EXPORT void GAUSS_Shutdown(void) {}
FIXTURE_EXPORT int GAUSS_GetError(void) { return 0; }
