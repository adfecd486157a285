/* Makes the libcurl under a test refuse options, as an older or differently
 * built libcurl does: QV_CURL_REFUSE=strings refuses the string forms of the
 * protocol limit (libcurl before 7.85), QV_CURL_REFUSE=all the bit masks
 * too. Preloaded (LD_PRELOAD) in front of libcurl; every other option goes
 * on to libcurl as it is. */
#define _GNU_SOURCE
/* The bit masks are deprecated, and named here all the same. */
#define CURL_DISABLE_DEPRECATION
/* curl.h would make curl_easy_setopt a checking macro. */
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

typedef CURLcode (*Setopt)(CURL*, CURLoption, ...);

static int Refused(CURLoption option) {
  const char* refuse = getenv("QV_CURL_REFUSE");
  if (refuse == NULL) return 0;
  const int strings = option == CURLOPT_PROTOCOLS_STR || option == CURLOPT_REDIR_PROTOCOLS_STR;
  const int masks = option == CURLOPT_PROTOCOLS || option == CURLOPT_REDIR_PROTOCOLS;
  return strings || (masks && strcmp(refuse, "all") == 0);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  /* Every option's value is one long, pointer or curl_off_t: on x86-64 each
     travels the same way, so it is passed on as a pointer's bits. */
  va_list values;
  va_start(values, option);
  void* value = va_arg(values, void*);
  va_end(values);
  if (Refused(option)) return CURLE_UNKNOWN_OPTION;
  static Setopt next;
  if (next == NULL) next = (Setopt)dlsym(RTLD_NEXT, "curl_easy_setopt");
  return next(curl, option, value);
}
