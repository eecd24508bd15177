#!/bin/sh
# A host that builds this tree as its subdirectory, with its own tests on,
# configures without GoogleTest: find_package(GTest) is made to fail.
# usage: vendored-test.sh SOURCE
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/host"
cat >"$work/host/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(vendoring-host LANGUAGES CXX)
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
include(CTest)
add_subdirectory("$1" skiffwise)
if(NOT TARGET skiffwise_host OR TARGET skiffwise_tests)
  message(FATAL_ERROR "the host library without the tests was wanted")
endif()
CMAKE
cmake -S "$work/host" -B "$work/build" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
echo "configured without GoogleTest"
