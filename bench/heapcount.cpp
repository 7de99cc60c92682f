// Replaces the C allocator's entry points in colv-bench so every allocation can be counted.
//
// operator new and the C++ library's containers allocate through malloc, and
// the C library resolves its own malloc calls to the program's definition, so
// counting here sees every heap allocation in the process. The real work is
// left to the C library's allocator through its __libc_ entry points.
#include "bench/heapcount.h"

#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// Plain globals: the bench runs its measured work on one thread.
bool counting = false;
long allocations = 0;

inline void note()
{
    if (counting)
        allocations++;
}
} // namespace

namespace heapcount {

void start()
{
    allocations = 0;
    counting = true;
}

long stop()
{
    counting = false;
    return allocations;
}

} // namespace heapcount

extern "C" {

void* malloc(size_t size)
{
    note();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size)
{
    note();
    return __libc_calloc(n, size);
}

void* realloc(void* ptr, size_t size)
{
    note();
    return __libc_realloc(ptr, size);
}

void* memalign(size_t align, size_t size)
{
    note();
    return __libc_memalign(align, size);
}

void* aligned_alloc(size_t align, size_t size)
{
    note();
    return __libc_memalign(align, size);
}

int posix_memalign(void** out, size_t align, size_t size)
{
    note();
    void* ptr = __libc_memalign(align, size);
    if (!ptr)
        return ENOMEM;
    *out = ptr;
    return 0;
}

void free(void* ptr)
{
    __libc_free(ptr);
}

} // extern "C"
