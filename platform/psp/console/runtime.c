/* The small C runtime of console programs: output, dice, clock, exit and memory helpers. */
#include "runtime.h"

#include <pspiofilemgr.h>
#include <psploadexec.h>
#include <psputils.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* ---- standard output ----
   Every printf goes straight to the system's standard output (descriptor 1)
   in one write, so there is nothing left to flush and the text reaches the
   system's log even if the program is ended a moment later. */

static FILE console_stdout;
FILE* stdout = &console_stdout;

enum { STDOUT_FD = 1 };

struct sink {
    char* buffer;
    size_t capacity;
    size_t length; /* what the whole text needs, even past the capacity */
};

static void put(struct sink* s, char c)
{
    if (s->length + 1 < s->capacity)
        s->buffer[s->length] = c;
    s->length++;
}

static void put_padded(struct sink* s, const char* text, size_t length, int width, char pad,
                       int left)
{
    int fill = width > (int)length ? width - (int)length : 0;
    if (!left)
        while (fill-- > 0)
            put(s, pad);
    for (size_t k = 0; k < length; ++k)
        put(s, text[k]);
    if (left)
        while (fill-- > 0)
            put(s, ' ');
}

static void put_number(struct sink* s, unsigned long value, int negative, unsigned base, int upper,
                       int width, char pad, int left)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[24];
    size_t at = sizeof text;
    do {
        text[--at] = digits[value % base];
        value /= base;
    } while (value != 0);
    if (negative) {
        if (pad == '0' && width > 0) {
            /* The sign goes before the zeros. */
            put(s, '-');
            width--;
        } else {
            text[--at] = '-';
        }
    }
    put_padded(s, text + at, sizeof text - at, width, pad, left);
}

/* The conversions the programs use: %d %i %u %x %X %p %c %s %%, with a
   width, the flags '0' and '-', and the length 'l' (the same size here). */
static void format(struct sink* s, const char* f, va_list ap)
{
    for (; *f != '\0'; ++f) {
        if (*f != '%') {
            put(s, *f);
            continue;
        }
        ++f;
        char pad = ' ';
        int left = 0;
        for (; *f == '0' || *f == '-'; ++f) {
            if (*f == '0')
                pad = '0';
            else
                left = 1;
        }
        if (left)
            pad = ' ';
        int width = 0;
        for (; *f >= '0' && *f <= '9'; ++f)
            width = width * 10 + (*f - '0');
        while (*f == 'l')
            ++f;
        switch (*f) {
        case 'd':
        case 'i': {
            long v = va_arg(ap, long);
            unsigned long magnitude = v < 0 ? 0ul - (unsigned long)v : (unsigned long)v;
            put_number(s, magnitude, v < 0, 10, 0, width, pad, left);
            break;
        }
        case 'u':
            put_number(s, va_arg(ap, unsigned long), 0, 10, 0, width, pad, left);
            break;
        case 'x':
        case 'X':
            put_number(s, va_arg(ap, unsigned long), 0, 16, *f == 'X', width, pad, left);
            break;
        case 'p':
            put(s, '0');
            put(s, 'x');
            put_number(s, (unsigned long)va_arg(ap, void*), 0, 16, 0, width, pad, left);
            break;
        case 'c': {
            char c = (char)va_arg(ap, int);
            put_padded(s, &c, 1, width, ' ', left);
            break;
        }
        case 's': {
            const char* text = va_arg(ap, const char*);
            if (text == NULL)
                text = "(null)";
            put_padded(s, text, strlen(text), width, ' ', left);
            break;
        }
        case '%':
            put(s, '%');
            break;
        case '\0':
            return;
        default: /* unknown: shown as written */
            put(s, '%');
            put(s, *f);
            break;
        }
    }
}

int vsnprintf(char* buffer, size_t capacity, const char* f, va_list ap)
{
    struct sink s = {buffer, capacity, 0};
    format(&s, f, ap);
    if (capacity > 0)
        buffer[s.length < capacity ? s.length : capacity - 1] = '\0';
    return (int)s.length;
}

int snprintf(char* buffer, size_t capacity, const char* f, ...)
{
    va_list ap;
    va_start(ap, f);
    int n = vsnprintf(buffer, capacity, f, ap);
    va_end(ap);
    return n;
}

int vprintf(const char* f, va_list ap)
{
    char text[512];
    int n = vsnprintf(text, sizeof text, f, ap);
    /* A longer line is cut rather than split over writes, which the log would
       show as separate lines. */
    size_t length = (size_t)n < sizeof text ? (size_t)n : sizeof text - 1;
    sceIoWrite(STDOUT_FD, text, length);
    return n;
}

int printf(const char* f, ...)
{
    va_list ap;
    va_start(ap, f);
    int n = vprintf(f, ap);
    va_end(ap);
    return n;
}

int puts(const char* text)
{
    return printf("%s\n", text);
}

int fflush(FILE* stream)
{
    (void)stream;
    return 0;
}

/* ---- the dice ----
   xorshift32: a full period over the nonzero states and good low bits, so
   rand() % n is even enough for the game's colours. */

static unsigned int dice = 2463534242u;

void srand(unsigned int seed)
{
    dice = seed != 0 ? seed : 2463534242u;
}

int rand(void)
{
    dice ^= dice << 13;
    dice ^= dice >> 17;
    dice ^= dice << 5;
    return (int)(dice & RAND_MAX);
}

/* ---- the clock ---- */

time_t time(time_t* t)
{
    return sceKernelLibcTime(t);
}

/* ---- exit ----
   A fixed table: the start-up code registers one handler, the C++ runtime
   one per static object with a destructor. */

enum { MAX_EXIT_HANDLERS = 32 };

static struct {
    void (*function)(void*);
    void* argument;
} exit_handlers[MAX_EXIT_HANDLERS];
static int exit_handler_count;

void* __dso_handle = &__dso_handle;

int __cxa_atexit(void (*function)(void*), void* argument, void* dso)
{
    (void)dso;
    if (exit_handler_count == MAX_EXIT_HANDLERS)
        return -1;
    exit_handlers[exit_handler_count].function = function;
    exit_handlers[exit_handler_count].argument = argument;
    exit_handler_count++;
    return 0;
}

static void call_plain(void* function)
{
    ((void (*)(void))function)();
}

int atexit(void (*function)(void))
{
    return __cxa_atexit(call_plain, (void*)function, NULL);
}

void exit(int status)
{
    (void)status;
    while (exit_handler_count > 0) {
        --exit_handler_count;
        exit_handlers[exit_handler_count].function(exit_handlers[exit_handler_count].argument);
    }
    /* Ends the whole game, whichever thread calls it. */
    sceKernelExitGame();
    for (;;) {
    }
}

void abort(void)
{
    sceKernelExitGame();
    for (;;) {
    }
}

/* ---- function-local statics ----
   Only the main thread runs the programs' code that has such statics, so the
   guard needs no lock: its first byte says whether the object is built. */

int __cxa_guard_acquire(unsigned long long* guard)
{
    return *(volatile unsigned char*)guard == 0;
}

void __cxa_guard_release(unsigned long long* guard)
{
    *(volatile unsigned char*)guard = 1;
}

void __cxa_guard_abort(unsigned long long* guard)
{
    (void)guard;
}

/* ---- memory ----
   The compiler emits calls to these for structure copies and clears. */

void* memset(void* destination, int value, size_t n)
{
    unsigned char* d = destination;
    while (n-- > 0)
        *d++ = (unsigned char)value;
    return destination;
}

void* memcpy(void* restrict destination, const void* restrict source, size_t n)
{
    unsigned char* d = destination;
    const unsigned char* s = source;
    while (n-- > 0)
        *d++ = *s++;
    return destination;
}

void* memmove(void* destination, const void* source, size_t n)
{
    unsigned char* d = destination;
    const unsigned char* s = source;
    if (d < s) {
        while (n-- > 0)
            *d++ = *s++;
    } else {
        while (n-- > 0)
            d[n] = s[n];
    }
    return destination;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* x = a;
    const unsigned char* y = b;
    for (; n > 0; --n, ++x, ++y)
        if (*x != *y)
            return *x - *y;
    return 0;
}

size_t strlen(const char* text)
{
    size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}
