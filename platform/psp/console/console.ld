/* Linker script for console programs: one loadable segment at the start of user memory, the loader's tables by name. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_start)

PHDRS
{
  program PT_LOAD FLAGS(7);
}

SECTIONS
{
  /* The loader does not relocate an ET_EXEC file: it goes where it is linked. */
  . = DEFINED(__colv_link_base) ? __colv_link_base : 0x08804000;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.* .gnu.linkonce.t.*)
  } :program
  /* The loader finds the tables below through the module record, and the
     record itself by this section's name, so the names are kept as they are. */
  .sceStub.text : { KEEP(*(.sceStub.text)) } :program
  .lib.ent : {
    __lib_ent_top = .;
    KEEP(*(.lib.ent))
    __lib_ent_bottom = .;
  } :program
  .lib.stub : {
    __lib_stub_top = .;
    KEEP(*(.lib.stub))
    __lib_stub_bottom = .;
  } :program
  .rodata.sceModuleInfo : { KEEP(*(.rodata.sceModuleInfo)) } :program
  .rodata.sceResident : { KEEP(*(.rodata.sceResident)) } :program
  .rodata.sceNid : { KEEP(*(.rodata.sceNid)) } :program
  .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) } :program
  .data : {
    *(.data .data.* .gnu.linkonce.d.*)
    *(.sdata .sdata.* .lit4 .lit8)
    /* The start-up code runs the constructors from the last entry to the
       first and registers the destructors' runner with atexit. */
    . = ALIGN(4);
    __ctors_start = .;
    KEEP(*(.ctors)) KEEP(*(.init_array))
    __ctors_end = .;
    __dtors_start = .;
    KEEP(*(.dtors)) KEEP(*(.fini_array))
    __dtors_end = .;
    __prioritised_start = .;
    KEEP(*(.init_array.* .fini_array.* .ctors.* .dtors.*))
    __prioritised_end = .;
  } :program
  _gp = ALIGN(16) + 0x7ff0;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.sbss .sbss.* .scommon)
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
  } :program
  _end = .;

  /* A priority would need an order the tables above do not keep. */
  ASSERT(__prioritised_end == __prioritised_start,
         "console programs take constructors and destructors without priorities")
  /DISCARD/ : {
    *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes)
    *(.note*) *(.mdebug*) *(.eh_frame) *(.eh_frame_hdr) *(.gcc_except_table*)
  }
}
