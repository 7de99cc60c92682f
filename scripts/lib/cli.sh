# The scripts' one command-line convention: --help prints the script's opening comment, an unknown option is refused.
# Sourced by every bash script in scripts/; nothing here does any work.
#
# A script's opening comment (the lines after "#!" up to the first line that
# is not a comment) is its help: what it does, its options, what it installs.

# Prints the opening comment of the running script without its "# " and exits 0.
cli_help() {
  sed -n '2,/^[^#]/{/^#/!d;s/^# \{0,1\}//;p}' "$0"
  exit 0
}

# Refuses an option the script does not know, in one line, and exits 2.
cli_unknown() {
  echo "${0##*/}: unknown option '$1' (${0##*/} --help says what it takes)" >&2
  exit 2
}

# For a script that takes no options: answers --help and -h, refuses any other
# option and leaves its other arguments alone. Only the first argument is
# looked at, so a command handed on to another program keeps its own options.
cli_no_options() {
  case "${1:-}" in
    -h | --help) cli_help ;;
    -*) cli_unknown "$1" ;;
  esac
}
