// Which addresses are the page's own: the only place the view may go.
#pragma once

#include <string_view>

namespace tallimore {

// The page's own URL `pageUrl`, also with a fragment (a jump within the page); nothing
// before the page has been given.
constexpr bool isOwnPage(std::string_view uri, std::string_view pageUrl) {
  return !pageUrl.empty() && uri.substr(0, uri.find('#')) == pageUrl;
}

} // namespace tallimore
