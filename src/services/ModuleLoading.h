#pragma once

// Loads one of the program's modules (libraries it opens at their first use,
// found through its run path) and takes its Api from its entry point. Never
// unloaded: what a module made may live to the end. Null when the module is
// missing or from another version, which is logged with `missing`, the
// sentence's start ("Tovrin: FFmpeg support is missing").
#include <QtGlobal>
#include <dlfcn.h>

namespace ModuleLoading {

template <typename Api>
const Api* load(const char* fileName, const char* entryPoint, int version, const char* missing)
{
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning("%s: %s", missing, dlerror());
        return nullptr;
    }
    using Entry = const Api* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, entryPoint));
    const Api* api = entry ? entry() : nullptr;
    if (!api || api->version != version) {
        qWarning("%s: %s is from another version of Tovrin", missing, fileName);
        return nullptr;
    }
    return api;
}

}  // namespace ModuleLoading
