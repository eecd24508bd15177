# Sourced by the signing scripts. run COMMAND...: runs it, or with
# dry_run=true prints it as a shell would read it.
run() {
  if $dry_run; then
    printf '%q' "$1"
    shift
    printf ' %q' "$@"
    printf '\n'
  else
    "$@"
  fi
}
