#!/usr/bin/env python3
"""Writes the import stubs of a console program (assembly) from the table of library, function, NID and argument count."""
import sys
from collections import OrderedDict


def read_table(path):
    libraries = OrderedDict()
    seen = set()
    with open(path) as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != 4:
                sys.exit(f"{path}:{number}: expected library, function, NID and argument count")
            library, function, nid, args = fields
            if function in seen:
                sys.exit(f"{path}:{number}: {function} is listed twice")
            seen.add(function)
            nid_value, arg_count = int(nid, 16), int(args)
            if not 0 <= arg_count <= 8:
                sys.exit(f"{path}:{number}: the system takes at most eight arguments")
            libraries.setdefault(library, []).append((function, nid_value, arg_count))
    return libraries


def stub_name(function, args):
    # A call of more than four arguments enters through its wrapper, which
    # then jumps to the stub; the stub keeps a name of its own.
    return f"__sce_stub_{function}" if args > 4 else function


def write(libraries, out):
    w = out.write
    w("# Generated from the import table: do not edit.\n")
    w("\t.set noreorder\n\t.set noat\n")
    for library, functions in libraries.items():
        w(f"\n# {library}\n")
        w("\t.section .rodata.sceResident,\"a\",@progbits\n")
        w(f"__sce_libname_{library}:\n\t.asciz \"{library}\"\n")
        w("\t.section .rodata.sceNid,\"a\",@progbits\n\t.balign 4\n")
        w(f"__sce_nids_{library}:\n")
        for function, nid, _ in functions:
            w(f"\t.word 0x{nid:08X} # {function}\n")
        # One entry of five words: name, version and flags, entry size 5 with
        # the function count, the NID array, the first stub.
        w("\t.section .lib.stub,\"a\",@progbits\n\t.balign 4\n")
        w(f"\t.word __sce_libname_{library}\n\t.word 0x40010000\n")
        w(f"\t.word 0x{(len(functions) << 16) | 5:08X}\n")
        w(f"\t.word __sce_nids_{library}\n\t.word __sce_stubs_{library}\n")
        # Each slot is 8 bytes; the loader puts the system call in its delay slot.
        w("\t.section .sceStub.text,\"ax\",@progbits\n\t.balign 4\n")
        w(f"__sce_stubs_{library}:\n")
        for function, _, args in functions:
            name = stub_name(function, args)
            if args <= 4:
                w(f"\t.globl {name}\n")
            w(f"\t.type {name}, @function\n{name}:\n\tjr $ra\n\tnop\n\t.size {name}, 8\n")
    for library, functions in libraries.items():
        for function, _, args in functions:
            if args <= 4:
                continue
            # o32 callers leave arguments five on at 16($sp) upwards; the
            # stack and $ra are untouched, so the stub returns to the caller.
            w(f"\n\t.text\n\t.balign 4\n\t.globl {function}\n\t.type {function}, @function\n{function}:\n")
            for k in range(4, args):
                w(f"\tlw $t{k - 4}, {16 + 4 * (k - 4)}($sp)\n")
            w(f"\tj {stub_name(function, args)}\n\tnop\n\t.size {function}, .-{function}\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen-imports.py TABLE OUTPUT.S")
    libraries = read_table(sys.argv[1])
    with open(sys.argv[2], "w") as out:
        write(libraries, out)


if __name__ == "__main__":
    main()
