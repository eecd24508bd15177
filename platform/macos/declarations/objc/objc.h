// Our own declarations of the Objective-C basics that the frameworks and the
// runtime functions build on; see Foundation/Foundation.h.
#pragma once

typedef bool BOOL;

#define YES __objc_yes
#define NO __objc_no
#define nil nullptr
