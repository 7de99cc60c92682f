/* Handheld platform stand-in: the module record the loader reads, and its link-time symbols. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* 52 bytes on the console's 32-bit processor; the loader reads it from the
   section .rodata.sceModuleInfo, which is padded to 64 bytes. */
typedef struct _scemoduleinfo {
    unsigned short modattribute;
    unsigned char modversion[2]; /* minor, major */
    char modname[27];
    char terminal;
    const void* gp_value;
    const void* ent_top;
    const void* ent_end;
    const void* stub_top;
    const void* stub_end;
} __attribute__((aligned(16))) _scemoduleinfo;

/* The module's record, defined by its set-up unit; the export table points to it. */
extern const _scemoduleinfo module_info;

/* Defined by the platform's toolchain at link time. */
extern char _gp[];
extern char __lib_ent_top[];
extern char __lib_ent_bottom[];
extern char __lib_stub_top[];
extern char __lib_stub_bottom[];

#ifdef __cplusplus
}
#endif
