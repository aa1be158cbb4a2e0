// Placeholder host: no engine yet, messages go to standard error.
#include "host.hpp"

#include <iostream>

namespace tallimore {
namespace {
class NoEngineHost final : public Host {
public:
  std::unique_ptr<WebView> create(const WindowSettings &) override { return nullptr; }
  void msg(const std::string &text) override { std::cerr << text << '\n'; }
};
} // namespace

std::unique_ptr<Host> makePlatformHost() { return std::make_unique<NoEngineHost>(); }
} // namespace tallimore
