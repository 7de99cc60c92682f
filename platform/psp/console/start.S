# The module's entry point: the global pointer first, then the start-up code in C.
	.set noreorder
	.section .text.start,"ax",@progbits
	.globl _start
	.type _start, @function
	.ent _start
# The system enters here with the argument block's length in $a0 and its
# address in $a1; both pass through untouched.
_start:
	lui $gp, %hi(_gp)
	j colv_console_start
	addiu $gp, $gp, %lo(_gp)
	.end _start
	.size _start, .-_start
