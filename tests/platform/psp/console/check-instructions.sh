#!/usr/bin/env bash
# Fails if console code holds an instruction outside what the console's processor runs: MIPS II with a single-precision FPU.
#
# Usage: check-instructions.sh OBJDUMP FILE...
# The files are disassembled as MIPS32 release 2, so that an instruction the
# console lacks (MIPS32's mul, madd and clz, conditional moves, 64-bit or
# double-precision operations) shows under its own name instead of as data.
set -uo pipefail

objdump=$1
shift

# MIPS II integer and trap instructions, the assembler's names for some of
# them (move, li, b, beqz, negu, not, nop), and the single-precision FPU.
allowed="
add addu addi addiu sub subu and andi or ori xor xori nor lui slt sltu slti sltiu
sll srl sra sllv srlv srav mult multu div divu mfhi mflo mthi mtlo
j jal jr jalr beq bne blez bgtz bltz bgez bltzal bgezal beql bnel blezl bgtzl bltzl bgezl
lb lbu lh lhu lw lwl lwr sb sh sw swl swr ll sc sync syscall break
teq tne tge tgeu tlt tltu teqi tnei tgei tgeiu tlti tltiu
move li nop b bal beqz bnez beqzl bnezl neg negu not
lwc1 swc1 mtc1 mfc1 ctc1 cfc1 bc1f bc1t bc1fl bc1tl
add.s sub.s mul.s div.s abs.s neg.s mov.s sqrt.s cvt.s.w cvt.w.s
trunc.w.s round.w.s ceil.w.s floor.w.s
c.f.s c.un.s c.eq.s c.ueq.s c.olt.s c.ult.s c.ole.s c.ule.s
c.sf.s c.ngle.s c.seq.s c.ngl.s c.lt.s c.nge.s c.le.s c.ngt.s
"
declare -A ok
for m in $allowed; do ok[$m]=1; done

failures=0
for file in "$@"; do
    # Code sections only; the stub slots are code too (jr $ra; nop).
    listing=$("$objdump" -d --no-show-raw-insn -M arch=mips32r2 "$file") || {
        echo "FAIL: cannot disassemble $file"
        failures=$((failures + 1))
        continue
    }
    bad=$(awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ { print $2 }' <<<"$listing" | sort -u |
        while read -r m; do [ -n "${ok[$m]:-}" ] || echo "$m"; done)
    if [ -n "$bad" ]; then
        echo "FAIL: $file has instructions the console does not run: $(echo $bad)"
        awk -F'\t' -v list=" $(echo $bad) " 'NF >= 2 && index(list, " " $2 " ") { print "  " $0 }' <<<"$listing" | head -20
        failures=$((failures + 1))
    fi
    count=$(awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/' <<<"$listing" | wc -l)
    if [ "$count" -eq 0 ]; then
        echo "FAIL: $file has no code to check"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "ok: $# files, every instruction in the console's set"
