#!/usr/bin/env bash
# Reads the console objects with the cross binutils: the module record's bytes, the start-up tables and main.o's form.
#
# Usage: check-objects.sh READELF OBJCOPY NM psp-setup.o main.o
# The console's loader and start-up code read these bytes directly, so they are
# checked as bytes, not through the C declarations that produced them.
set -uo pipefail

readelf=$1 objcopy=$2 nm=$3 setup=$4 module=$5
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

expect_eq() { # what, expected, actual
    if [ "$2" != "$3" ]; then
        fail "$1: expected '$2', got '$3'"
    fi
}

zeros() { # n zero bytes as hex
    printf '00%.0s' $(seq 1 "$1")
}

# The bytes of one section as lower-case hex, no spaces.
section_hex() { # object, section
    local tmp
    tmp=$(mktemp)
    "$objcopy" -O binary --only-section="$2" "$1" "$tmp" 2>/dev/null
    od -An -v -tx1 "$tmp" | tr -d ' \n'
    rm -f "$tmp"
}

# One line per section: index name size alignment flags (sizes in decimal).
sections() { # object
    "$readelf" -S -W "$1" | sed -n 's/^ *\[ *\([0-9]*\)\] /\1 /p' |
        awk '$1 > 0 { print $1, $2, $6, $NF, (NF == 11 ? $8 : "-") }' |
        while read -r idx name size align flags; do
            echo "$idx $name $((16#$size)) $align $flags"
        done
}

# One line per relocation in the table that applies to a section: offset type symbol-index.
relocations() { # object, section
    "$readelf" -r -W "$1" | awk -v want="'.rel$2'" '
        /^Relocation section/ { on = ($3 == want); next }
        on && $3 ~ /^R_MIPS_/ { print $1, $3, $2 }' |
        while read -r off type info; do
            echo "$((16#$off)) $type $((16#$info >> 8))"
        done
}

# One line per symbol: index type bind section value name (demangled, no parameter list).
symbols() { # object
    "$readelf" -s -W -C "$1" | awk '$1 ~ /^[0-9]+:$/ && NF >= 8 {
        name = $8; for (k = 9; k <= NF; k++) name = name " " $k
        sub(/\(.*$/, "", name)
        print $1 + 0, $4, $5, $7, $2, name }' |
        while read -r idx type bind ndx value name; do
            echo "$idx $type $bind $ndx $((16#$value)) $name"
        done
}

# Resolves what each entry of a constructor or destructor table points at. The
# assembler points local functions through their section symbol plus an
# in-place addend (o32 uses REL relocations), so both forms are followed.
table_targets() { # object, section
    local obj=$1 sec=$2 hex syms off type idx addend stype sndx sname
    hex=$(section_hex "$obj" "$sec")
    syms=$(symbols "$obj")
    while read -r off type idx; do
        addend=$((16#${hex:$((off * 2 + 6)):2}${hex:$((off * 2 + 4)):2}${hex:$((off * 2 + 2)):2}${hex:$((off * 2)):2}))
        read -r _ stype _ sndx _ sname < <(awk -v n="$idx" '$1 == n' <<<"$syms")
        if [ "$stype" = SECTION ]; then
            awk -v s="$sndx" -v a="$addend" '$2 == "FUNC" && $4 == s && $5 == a { print $6 }' <<<"$syms"
        elif [ "$addend" -eq 0 ]; then
            echo "$sname"
        else
            echo "$sname+$addend"
        fi
    done < <(relocations "$obj" "$sec")
}

for obj in "$setup" "$module"; do
    if [ ! -s "$obj" ]; then
        echo "FAIL: $obj is missing; build the handheld-mipsel preset first"
        exit 1
    fi
done

# ---- psp-setup.o: the module record ----------------------------------------

record=$(sections "$setup" | awk '$2 == ".rodata.sceModuleInfo"')
read -r record_index _ size align flags <<<"$record"
expect_eq "section .rodata.sceModuleInfo present" yes "$([ -n "$record" ] && echo yes || echo no)"
expect_eq ".rodata.sceModuleInfo size" 64 "${size:-}"
expect_eq ".rodata.sceModuleInfo alignment" 16 "${align:-}"
# Read-only: a writable record would mean it was built position-independent.
expect_eq ".rodata.sceModuleInfo flags" A "${flags:-}"

hex=$(section_hex "$setup" .rodata.sceModuleInfo)
expect_eq "record length in bytes" 64 $((${#hex} / 2))
expect_eq "modattribute (user mode)" 0000 "${hex:0:4}"
expect_eq "modversion (minor 0, major 1)" 0001 "${hex:4:4}"
expect_eq "modname" "636f6c76$(zeros 23)" "${hex:8:54}"
expect_eq "terminal" 00 "${hex:62:2}"
# REL relocations keep their addend in place: each pointer is its symbol plus 0.
expect_eq "pointer fields before relocation" "$(zeros 20)" "${hex:64:40}"
expect_eq "padding after the 52-byte record" "$(zeros 12)" "${hex:104:24}"

setup_syms=$(symbols "$setup")
want_relocs=$(printf '%s\n' "32 R_MIPS_32 _gp" "36 R_MIPS_32 __lib_ent_top" "40 R_MIPS_32 __lib_ent_bottom" \
    "44 R_MIPS_32 __lib_stub_top" "48 R_MIPS_32 __lib_stub_bottom")
got_relocs=$(relocations "$setup" .rodata.sceModuleInfo | sort -n | while read -r off type idx; do
    echo "$off $type $(awk -v n="$idx" '$1 == n { print $6 }' <<<"$setup_syms")"
done)
expect_eq "record relocations (offset type symbol)" "$want_relocs" "$got_relocs"

# Only the record is visible outside the unit; the four functions are its own.
expect_eq "global symbols defined by psp-setup.o" "OBJECT module_info" \
    "$(awk '$3 == "GLOBAL" && $4 != "UND" { print $2, $6 }' <<<"$setup_syms")"
expect_eq "module_info: section, offset, size" "${record_index:-?} 0" \
    "$(awk '$6 == "module_info" { print $4, $5 }' <<<"$setup_syms")"

# ---- psp-setup.o: the start-up code's tables --------------------------------

setup_sections=$(sections "$setup" | awk '{ print $2 }')
ctor_table=$(grep -xF -m1 -e .init_array -e .ctors <<<"$setup_sections")
dtor_table=$(grep -xF -m1 -e .fini_array -e .dtors <<<"$setup_sections")
expect_eq "constructor table entries" setup_callbacks "$([ -n "$ctor_table" ] && table_targets "$setup" "$ctor_table")"
expect_eq "destructor table entries" back_to_kernel "$([ -n "$dtor_table" ] && table_targets "$setup" "$dtor_table")"

# ---- main.o: the object module ----------------------------------------------

header=$("$readelf" -h "$module")
expect_eq "main.o class" ELF32 "$(awk -F: '/Class:/ { gsub(/ /, "", $2); print $2 }' <<<"$header")"
expect_eq "main.o byte order" "2's complement, little endian" \
    "$(awk -F': *' '/Data:/ { print $2 }' <<<"$header")"
expect_eq "main.o type" "REL (Relocatable file)" "$(awk -F': *' '/Type:/ { print $2 }' <<<"$header")"
expect_eq "main.o machine" "MIPS R3000" "$(awk -F': *' '/Machine:/ { print $2 }' <<<"$header")"

e_flags=$(awk '/Flags:/ { print $2 }' <<<"$header" | tr -d ,)
e_flags=$((e_flags))
expect_eq "main.o e_flags: position-independent code (EF_MIPS_PIC)" 0 $((e_flags & 0x2))
expect_eq "main.o e_flags: PIC calls (EF_MIPS_CPIC)" 0 $((e_flags & 0x4))
expect_eq "main.o e_flags: architecture (MIPS32)" 0x50000000 "$(printf '0x%08x' $((e_flags & 0xf0000000)))"
expect_eq "main.o e_flags: ABI (o32)" 0x1000 "$(printf '0x%x' $((e_flags & 0xf000)))"
expect_eq "main.o floating point ABI" "Hard float (single precision)" \
    "$("$readelf" -A "$module" | awk -F': *' '/^FP ABI:/ { print $2 }')"

# Calls through a GOT or gp-relative data would need what the console's loader lacks.
expect_eq "main.o GOT and gp-relative relocations" "" \
    "$("$readelf" -r -W "$module" | awk '$3 ~ /^R_MIPS_(GOT|CALL|GPREL|LITERAL|JALR)/ { print $3 }' | sort -u | tr '\n' ' ')"
expect_eq "main.o small-data and GOT sections" "" \
    "$(sections "$module" | awk '$2 ~ /^\.(sdata|sbss|got|lit4|lit8)/ { print $2 }' | tr '\n' ' ')"

defined=$("$nm" -C --defined-only --extern-only "$module" | awk '{ $1 = ""; $2 = ""; sub(/^ +/, ""); print }')
for sym in main 'render()' 'resize(int, int)' 'initgl(int, int)' 'proc_ctrl()' \
    'keydown(unsigned char, int, int)' 'specialkey(int, int, int)' \
    'releaseblock()' 'clearboard()' 'moveleft()' 'moveright()' 'shiftup()' 'shiftdown()' \
    'movedown()' 'checkformovedown()' 'procblocks()' \
    pad tiles gblock score rquad r_quad wnd i z p; do
    grep -qxF -- "$sym" <<<"$defined" || fail "main.o does not define $sym"
done
# The handheld configuration: the pad poll is the live one, the set-up unit separate.
undefined=$("$nm" --undefined-only "$module" | awk '{ print $2 }')
for sym in sceCtrlReadBufferPositive sceCtrlSetSamplingCycle sceCtrlSetSamplingMode; do
    grep -qxF -- "$sym" <<<"$undefined" || fail "main.o does not call $sym"
done
grep -qxF module_info <<<"$defined" && fail "main.o defines module_info, which belongs to psp-setup.o"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "psp-setup.o and main.o: all checks passed"
