#pragma once

#import <Foundation/Foundation.h>

#include <string>
#include <string_view>

namespace skiffwise {

// With its length, since "\u0000" is a valid character in a name. Bytes that
// are not UTF-8, which only a home directory outside UTF-8 can bring into a
// log line, become U+FFFD rather than losing the whole text.
NSString* toNSString(std::string_view text);

// The UTF-8 bytes of text; empty for nil or for text that has none.
std::string toUTF8(NSString* text);

}  // namespace skiffwise
