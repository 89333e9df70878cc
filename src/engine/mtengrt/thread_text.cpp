#include "thread_text.h"

#include <pthread.h>

#include <new>

namespace mtengrt {

namespace {

void ReleaseText(void *text) { delete static_cast<std::string *>(text); }

// Created by the engine's static initialisation, while the loader runs it
// alone; trivially destructible, so that nothing deletes the key at unload.
struct TextKey {
  TextKey() : created(pthread_key_create(&key, ReleaseText) == 0) {}
  pthread_key_t key{};
  bool created;
};

TextKey g_textKey;

// Only where the key could not be created: the buffer is then kept for the
// thread's life and lost at its end.
thread_local std::string *t_keylessText = nullptr;

}  // namespace

std::string &ThreadText() {
  if (!g_textKey.created) {
    if (t_keylessText == nullptr) t_keylessText = new std::string();
    return *t_keylessText;
  }
  auto *text = static_cast<std::string *>(pthread_getspecific(g_textKey.key));
  if (text != nullptr) return *text;
  text = new std::string();
  if (pthread_setspecific(g_textKey.key, text) != 0) {
    delete text;
    throw std::bad_alloc();
  }
  return *text;
}

bool ThreadHasText() noexcept {
  if (!g_textKey.created) return t_keylessText != nullptr;
  return pthread_getspecific(g_textKey.key) != nullptr;
}

}  // namespace mtengrt
