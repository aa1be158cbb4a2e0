// The rules for the page's own files that both programs share: which downloads the engine
// may start (only files the page made itself, its backup and its spreadsheet), the name a
// saved one is offered under, and what the user is told when it could not be written.
// Written once over the character type: the Linux program's UTF-8 bytes (char) and the
// Windows program's UTF-16 code units (wchar_t). What a system's file names refuse is
// each program's own (gtk/save_file.hpp, win32/downloads.hpp).
#pragma once

#include "app_info.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tallimore {

namespace save_name {

// Every text these rules write is ASCII, the same code units in either character type.
template <class C> std::basic_string<C> widen(std::string_view ascii) {
  return std::basic_string<C>(ascii.begin(), ascii.end());
}

template <class C> C lower(C c) { return c >= 'A' && c <= 'Z' ? static_cast<C>(c - 'A' + 'a') : c; }

// Whether `text` starts with `prefix`, ASCII letters in either case; `prefix` may be ASCII
// in the other character type.
template <class C, class P>
bool startsWithNoCase(std::basic_string_view<C> text, std::basic_string_view<P> prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(static_cast<C>(prefix[i])))
      return false;
  return true;
}

// A blob's id as the engine makes them: hex digits and dashes, nothing else.
template <class C> bool isBlobId(std::basic_string_view<C> id) {
  if (id.empty())
    return false;
  for (const C c : id) {
    const C l = lower(c);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || l == '-'))
      return false;
  }
  return true;
}

// The origin of `url` as the engine writes it in front of a blob's id: the scheme and
// host ("file://" for a file on this computer).
template <class C> std::basic_string_view<C> originOf(std::basic_string_view<C> url) {
  constexpr C separator[] = {':', '/', '/'};
  const std::size_t scheme = url.find(separator, 0, std::size(separator));
  if (scheme == std::basic_string_view<C>::npos)
    return {};
  const std::size_t path = url.find(C('/'), scheme + std::size(separator));
  return url.substr(0, path == std::basic_string_view<C>::npos ? url.size() : path);
}

template <class C>
bool isOwnDownload(std::basic_string_view<C> uri, std::basic_string_view<C> pageUrl) {
  using namespace std::string_view_literals;
  if (pageUrl.empty())
    return false;
  if (startsWithNoCase(uri, "data:"sv))
    return true;
  if (!startsWithNoCase(uri, "blob:"sv))
    return false;
  const std::basic_string_view<C> rest = uri.substr(5);
  const auto blobOf = [&](auto blobOrigin) {
    return !blobOrigin.empty() && startsWithNoCase(rest, blobOrigin) &&
           rest.size() > blobOrigin.size() && rest[blobOrigin.size()] == '/' &&
           isBlobId(rest.substr(blobOrigin.size() + 1));
  };
  return blobOf(originOf(pageUrl)) || (startsWithNoCase(pageUrl, "file:"sv) && blobOf("null"sv));
}

// The app name is widened unit by unit, which only ASCII survives.
static_assert(std::ranges::all_of(std::string_view(app_info::name),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }));

// The name a saved file gets where the page suggests none that can be a file name.
template <class C> std::basic_string<C> defaultName() {
  return widen<C>(app_info::name) + widen<C>(" file");
}

// The longest name offered, in code units (UTF-8 bytes on Linux, UTF-16 code units on
// Windows): well inside the 255 of either system's file names.
inline constexpr std::size_t longestName = 200;

// `name` as a file name that a system whose file names follow `Names` takes as it is:
//   Names::isRefused(c)       a code unit its names refuse: each becomes "_"
//   Names::trimmedInFront     the code units that go from the front
//   Names::isDeviceName(stem) a name before its first dot that means a device: "_" goes
//                             in front
//   Names::wholeCut(name, n)  the longest length up to n that cuts no character in half
// Blanks and dots go from the end, and a name longer than longestName is cut to it with
// its extension kept; nothing left: defaultName.
template <class Names, class C> std::basic_string<C> safeName(std::basic_string_view<C> name) {
  std::basic_string<C> safe;
  for (const C c : name)
    safe += Names::isRefused(c) ? C('_') : c;
  safe.erase(0, std::min(safe.find_first_not_of(Names::trimmedInFront), safe.size()));
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.'))
    safe.pop_back();
  if (safe.empty())
    return defaultName<C>();
  if (Names::isDeviceName(std::basic_string_view<C>(safe).substr(0, safe.find(C('.')))))
    safe.insert(0, 1, C('_'));
  if (safe.size() > longestName) {
    const std::size_t dot = safe.rfind(C('.'));
    const std::basic_string<C> extension =
        dot != std::basic_string<C>::npos && safe.size() - dot <= 16 ? safe.substr(dot)
                                                                     : std::basic_string<C>();
    safe = safe.substr(0, Names::wholeCut(safe, longestName - extension.size())) + extension;
  }
  return safe;
}

template <class C> std::basic_string<C> saveFailedText(std::basic_string_view<C> path) {
  return widen<C>("The file could not be saved:\n") + std::basic_string<C>(path) +
         widen<C>("\n\nThe folder may not allow writing, or the disk may be full. Save it "
                  "again, to another folder.");
}

} // namespace save_name

// Whether the engine's download of `uri` is one of the page's own files: a blob that the
// page at `pageUrl` made (both engines write a file page's origin as "null"; the file
// URL's own origin, "file://", is taken too), or a data: URI. Anything else would fetch a
// file from elsewhere.
inline bool isOwnDownload(std::string_view uri, std::string_view pageUrl) {
  return save_name::isOwnDownload(uri, pageUrl);
}
inline bool isOwnDownload(std::wstring_view uri, std::wstring_view pageUrl) {
  return save_name::isOwnDownload(uri, pageUrl);
}

// What the user is told when a saved file could not be written at `path`.
inline std::string saveFailedText(std::string_view path) { return save_name::saveFailedText(path); }
inline std::wstring saveFailedText(std::wstring_view path) {
  return save_name::saveFailedText(path);
}

} // namespace tallimore
