// The dynamic loader's calls for frameworks opened by path at run time: dlopen answers a handle
// or null (the framework is not there), dlsym answers a function's address or null (the name is
// not there). What exists is the installed SkyLight backend's answer; the functions found are
// the stand-ins of SkyLight.h. The mode flags are the C library's own (RTLD_LAZY, RTLD_NOW);
// call these qualified, as platform::skylight::dlopen, so that the C library's are never meant.
#pragma once

#include <dlfcn.h>

namespace platform::skylight {

// A handle for the framework at `path`, the same one for every open of that path; null when
// it cannot be opened.
void* dlopen(const char* path, int mode);
// The address of `symbol` in the framework of `handle`; null for an unknown handle or name.
void* dlsym(void* handle, const char* symbol);
// Frameworks stay loaded; closing a valid handle answers 0, an unknown one -1.
int dlclose(void* handle);

}  // namespace platform::skylight
