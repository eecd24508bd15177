#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skiffwise::nautilus {

// The longest title a menu shows, in characters (an escape counting as
// one): longer ones are shortened, so that no page takes more than a share
// of the screen.
inline constexpr std::size_t kLongestShownTitle = 40;

// A title as the tools print it (printableText: controls escaped, never
// cut), shortened with "…" past kLongestShownTitle characters.
[[nodiscard]] std::string shownTitle(std::string printable);

// The title that a Nautilus menu shows as it is: GTK takes "_" for a
// mnemonic mark and drops it, so each one is doubled. Labels are never
// read as markup.
[[nodiscard]] std::string literalLabel(std::string_view title);

// GTK names each submenu's page after its label, so two branches of one
// title open one page, and a title such as "main" opens Nautilus's own:
// page, unique within one menu, is appended in characters that draw
// nothing, always as many, so that no two labels can end alike.
void markPage(std::string& label, std::size_t page);

// How many pages one menu can name apart.
inline constexpr std::size_t kPagesNamed = std::size_t{1} << 14;

}  // namespace skiffwise::nautilus
