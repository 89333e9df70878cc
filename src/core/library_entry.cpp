// Ties the load and unload steps to the loader's notifications.
#include "core_state.h"

#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ge::core::LoadStep();
  if (reason == DLL_PROCESS_DETACH) ge::core::UnloadStep();
  return TRUE;  // thread notifications do nothing; the loader always hears success
}
#else
__attribute__((constructor)) static void OnLoad() { ge::core::LoadStep(); }
__attribute__((destructor)) static void OnUnload() { ge::core::UnloadStep(); }
#endif
