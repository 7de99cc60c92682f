/* The module's own export entry: its start function and its record, under the system NIDs. */
#include <pspmoduleinfo.h>

void _start(void);

/* The loader finds the entry point and the record through these, besides the
   ELF header and the section name. */
#define NID_MODULE_START 0xD632ACDBu
#define NID_MODULE_INFO 0xF01D73A7u

/* Function NIDs, then variable NIDs, then their addresses in the same order. */
static const void* const entry_table[] __attribute__((section(".rodata.sceResident"), used)) = {
    (const void*)NID_MODULE_START,
    (const void*)NID_MODULE_INFO,
    (const void*)_start,
    (const void*)&module_info,
};

struct library_entry {
    const char* name; /* null: the system library */
    unsigned short version;
    unsigned short attribute; /* 0x8000: a system library */
    unsigned char words;      /* this entry's length in words */
    unsigned char variables;
    unsigned short functions;
    const void* const* entries;
};

static const struct library_entry module_exports
    __attribute__((section(".lib.ent"), used, aligned(4))) = {
        .name = 0,
        .version = 0,
        .attribute = 0x8000,
        .words = sizeof(struct library_entry) / 4,
        .variables = 1,
        .functions = 1,
        .entries = entry_table,
};
