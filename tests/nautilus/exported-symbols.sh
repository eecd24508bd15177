#!/bin/sh
# Fails unless the module's dynamic symbol table defines exactly the three
# entry points that Nautilus looks up.
set -eu
defined=$(nm -D --defined-only "$1" | awk '{print $3}' | sort)
expected=$(printf '%s\n' nautilus_module_initialize nautilus_module_list_types nautilus_module_shutdown)
if [ "$defined" != "$expected" ]; then
  echo "the module defines:"
  echo "$defined"
  exit 1
fi
echo "only the three entry points are exported"
