// Runs model calls against a freshly loaded libkvmod.so in a process of its
// own, so each run starts with the library's load-time state.
//
//   kvmod_child <library> <folder> <step>...
//
// Makes <folder> the current folder, loads <library>, then runs the steps in
// order: "delete-log" removes kvmod_log.csv; "strict-fp" unmasks the traps of
// invalid operations, division by zero and overflow and rounds upward, as an
// unusual caller might; "i:<fields>" calls DLLModell; any other step is a
// comma-separated list of up to 26 field values (the rest 0) for
// DLLModell_stdcall. Each call prints one line:
//   <result> <field 0> ... <field 25>
// Field 25 starts as 7777 unless given, so a test sees it left untouched.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fenv.h>
#include <string>
#include <unistd.h>

// glibc's newlocale keeps its copy of LOCPATH, which the decimal-comma
// runs set; not a leak of the library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}

namespace {

using Entry = int32_t (*)(int32_t*);

bool parseRecord(const char* text, int32_t (&record)[26])
{
    for (auto& f : record)
        f = 0;
    record[23] = record[24] = record[25] = 7777;
    int i = 0;
    const char* p = text;
    while (*p && i < 26) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p)
            return false;
        record[i++] = static_cast<int32_t>(v);
        p = end;
        if (*p == ',')
            ++p;
    }
    return *p == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kvmod_child <library> <folder> <step>...\n");
        return 2;
    }
    if (::chdir(argv[2]) != 0) {
        std::perror("chdir");
        return 2;
    }
    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
        return 3;
    }
    const auto stdcallEntry = reinterpret_cast<Entry>(::dlsym(lib, "DLLModell_stdcall"));
    const auto internalEntry = reinterpret_cast<Entry>(::dlsym(lib, "DLLModell"));
    if (!stdcallEntry || !internalEntry) {
        std::fprintf(stderr, "dlsym: %s\n", ::dlerror());
        return 3;
    }
    for (int a = 3; a < argc; ++a) {
        const char* step = argv[a];
        if (std::strcmp(step, "delete-log") == 0) {
            ::unlink("kvmod_log.csv");
            continue;
        }
        if (std::strcmp(step, "strict-fp") == 0) {
            ::feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
            std::fesetround(FE_UPWARD);
            continue;
        }
        Entry entry = stdcallEntry;
        if (std::strncmp(step, "i:", 2) == 0) {
            entry = internalEntry;
            step += 2;
        }
        int32_t record[26];
        if (!parseRecord(step, record)) {
            std::fprintf(stderr, "bad record: %s\n", step);
            return 2;
        }
        const int32_t result = entry(record);
        std::printf("%d", result);
        for (int32_t f : record)
            std::printf(" %d", f);
        std::printf("\n");
    }
    return 0;
}
