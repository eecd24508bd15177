#!/bin/sh
# Installs what building and testing need on Debian 12; with --desktop, also
# what the test script's stage in the real GNOME Files needs.
#
# tools/install-deps.sh [--desktop]
set -eu
packages="build-essential cmake ninja-build clang clang-format clang-tidy libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libsimdjson-dev libxml2-dev
  g++-aarch64-linux-gnu qemu-user unifdef pkg-config libglib2.0-dev libnautilus-extension-dev dbus
  man-db dpkg-dev lintian"
if [ "${1:-}" = --desktop ]; then
  packages="$packages nautilus xvfb xdotool imagemagick dbus-x11 bubblewrap"
fi
# sudo would drop DEBIAN_FRONTEND from the environment, so env sets it on
# the far side.
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages
