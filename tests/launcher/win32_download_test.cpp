// Which downloads are the page's own files, and the name and path a saved one may take.
#include "win32/downloads.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallimore::win32 {
namespace {

// Tests the string rules for downloads without a browser engine: who made an address, which name
// the engine suggests, what that name becomes, and whether a chosen path is acceptable. The
// functions take wide strings and keep nothing between calls, so the tests are independent. Two of
// them fit together at the edge: fileNamePart gives an empty name for a path ending in a
// separator, and safeFileName replaces an empty name with "Tallimore file". This page address
// serves the first test only.
constexpr wchar_t page[] = L"file:///C:/Users/Zo%C3%AB/AppData/Local/Tallimore/app/index.html";

// A blob counts when its origin is "null" or a file address without a host, and when a plain
// identifier follows. "blob:null/" has none, and a further slash, dots or a query after the origin
// also rule it out. Scheme and origin are matched without regard to case. An ordinary file or web
// address is refused, even the page's own.
TEST(Downloads, OnlyTheBlobsAndDataThePageMadeAreItsOwn) {
  const struct {
    const wchar_t *uri;
    bool own;
  } cases[] = {
      {L"blob:null/cc2518c6-3dab-4ea7-b18a-e8b215ca62d1", true}, // how Chromium writes it
      {L"blob:file:///cc2518c6-3dab-4ea7-b18a-e8b215ca62d1", true},
      {L"BLOB:FILE:///CC2518C6-3DAB-4EA7-B18A-E8B215CA62D1", true},
      {L"data:application/json;charset=utf-8,%7B%7D", true},
      {L"DATA:text/csv;base64,YSxi", true},
      {L"blob:https://example.com/cc2518c6-3dab-4ea7-b18a-e8b215ca62d1", false},
      {L"blob:file://server/cc2518c6-3dab-4ea7-b18a-e8b215ca62d1", false}, // another host
      {L"blob:null/", false},
      {L"blob:null/../../Windows/notepad.exe", false},
      {L"blob:null/cc2518c6?x=1", false},
      {L"blob:nullx/cc2518c6", false},
      {L"blob:file:///C:/Users/Public/evil.exe", false},
      {L"blob:", false},
      {L"blob", false},
      {L"http://127.0.0.1:9/setup.exe", false},
      {L"https://example.com/backup.json", false},
      {L"file:///C:/Users/Zo%C3%AB/AppData/Local/Tallimore/app/index.html", false},
      {L"file:///C:/Windows/System32/calc.exe", false},
      {L"javascript:alert(1)", false},
      {L"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(isOwnDownload(c.uri, page), c.own) << std::string(c.uri, c.uri + wcslen(c.uri));
}

TEST(Downloads, NothingIsOwnBeforeThereIsAPage) {
  // A data address names no origin that could be compared, so the missing page alone must be
  // enough to refuse it.
  EXPECT_FALSE(isOwnDownload(L"data:text/plain,a", L""));
  EXPECT_FALSE(isOwnDownload(L"blob:null/cc2518c6", L""));
  // A page served over HTTP (never this program's) owns only blobs of its own origin.
  EXPECT_TRUE(isOwnDownload(L"blob:http://127.0.0.1:8000/ab-12", L"http://127.0.0.1:8000/x.html"));
  EXPECT_FALSE(isOwnDownload(L"blob:null/ab-12", L"http://127.0.0.1:8000/x.html"));
  // The port is part of the origin: the same host on port 9 is not the page on port 8000.
  EXPECT_FALSE(isOwnDownload(L"blob:http://127.0.0.1:9/ab-12", L"http://127.0.0.1:8000/x.html"));
}

TEST(Downloads, TheSuggestedNameIsTheLastPartOfTheEnginesPath) {
  EXPECT_EQ(fileNamePart(L"C:\\Users\\Zoe\\Downloads\\Tallimore backup 2026-12-17.json"),
            L"Tallimore backup 2026-12-17.json");
  EXPECT_EQ(fileNamePart(L"C:/Users/Zoe/Downloads/bills.csv"), L"bills.csv");
  EXPECT_EQ(fileNamePart(L"bills.csv"), L"bills.csv");
  EXPECT_EQ(fileNamePart(L"C:\\Users\\"), L"");
}

// Characters that Windows does not allow in a name become underscores, and blanks and dots at the
// ends are trimmed. A reserved device name gets an underscore in front, even with an extension or
// a blank after it, as in "Nul .csv". The whole stem must match, so "console.json" and
// "com10.json" stay as they are.
TEST(Downloads, TheNameIsMadeOneWindowsTakesAsItIs) {
  const std::wstring longStem(250, L'a');
  // A long name is cut to 200 units with its extension kept: ".json" takes 5, which leaves 195 of
  // the 250 letters.
  const std::wstring cut(200 - 5, L'a');
  // A character outside the first plane (two UTF-16 code units, as on Windows) across
  // the cut.
  const std::wstring pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDCA1)};
  // The stem may keep 195 units, and that limit falls between the two halves of the pair. Half a
  // pair is not a character, so both go, and the result is 194 letters plus ".json", 199 units in
  // all.
  const std::wstring pairAcross = std::wstring(194, L'b') + pair + L"tail.json";
  const struct {
    std::wstring name, safe;
  } cases[] = {
      {L"Tallimore backup 2026-12-17.json", L"Tallimore backup 2026-12-17.json"},
      {L"Tallimore bills 2026-12-17.csv", L"Tallimore bills 2026-12-17.csv"},
      {L"Zoë’s backup.json", L"Zoë’s backup.json"},
      {L"..\\..\\Windows\\win.ini", L".._.._Windows_win.ini"},
      {L"../startup/run.bat", L".._startup_run.bat"},
      {L"C:\\evil.exe", L"C__evil.exe"},
      {L"a<b>c:d\"e|f?g*h.csv", L"a_b_c_d_e_f_g_h.csv"},
      {L"line\nbreak\t.json", L"line_break_.json"},
      {L"backup.json:hidden", L"backup.json_hidden"}, // no alternate data stream
      {L"  backup.json. . ", L"backup.json"},
      {L"CON", L"_CON"},
      {L"con.json", L"_con.json"},
      {L"Nul .csv", L"_Nul .csv"},
      {L"lpt9.txt", L"_lpt9.txt"},
      {L"COM\u00b9.json", L"_COM\u00b9.json"},
      {L"CONOUT$", L"_CONOUT$"},
      {L"console.json", L"console.json"},
      {L"com10.json", L"com10.json"},
      {L"", L"Tallimore file"},
      {L" . .. ", L"Tallimore file"},
      {longStem + L".json", cut + L".json"},
      {pairAcross, std::wstring(194, L'b') + L".json"},
  };
  for (const auto &c : cases) {
    const std::wstring safe = safeFileName(c.name);
    EXPECT_EQ(safe, c.safe) << std::string(c.name.begin(), c.name.begin() + 20);
    // Passing a result through again must change nothing: "_CON" must not gain a second
    // underscore.
    EXPECT_EQ(safeFileName(safe), safe) << "made safe once is safe";
  }
}

// A dot counts only with a name before it and a plausible extension after it. ".profile" and
// "backup." each lack one side, and the text after the dot in "v1.2 of the bills" contains blanks.
TEST(Downloads, TheExtensionForANameTypedWithoutOne) {
  EXPECT_EQ(extensionOf(L"Tallimore backup 2026-12-17.json"), L"json");
  EXPECT_EQ(extensionOf(L"bills.csv"), L"csv");
  EXPECT_EQ(extensionOf(L"Tallimore file"), L"");
  EXPECT_EQ(extensionOf(L".profile"), L"");
  EXPECT_EQ(extensionOf(L"backup."), L"");
  EXPECT_EQ(extensionOf(L"v1.2 of the bills"), L"");
}

// Unlike safeFileName, this check repairs nothing: a path is accepted as it stands or refused. It
// needs a drive with a root, or a server and share, and then a file name. Forward slashes, empty
// or ".." parts, a second colon, a dot at the end and device names are refused.
TEST(Downloads, TheDestinationIsAPlainFileOnADriveOrAShare) {
  const struct {
    const wchar_t *path;
    bool plain;
  } cases[] = {
      {L"C:\\Users\\Zoe\\Documents\\Tallimore backup 2026-12-17.json", true},
      {L"z:\\tmp\\bills.csv", true},
      {L"D:\\backup.json", true},
      {L"\\\\nas\\home\\Zoe\\backup.json", true},
      {L"\\\\nas\\home", false},          // a share, not a file in it
      {L"\\\\?\\C:\\backup.json", false}, // device paths
      {L"\\\\.\\pipe\\backup", false},
      {L"\\\\.\\COM1", false},
      {L"C:\\Users\\Zoe\\Documents\\CON", false},
      {L"C:\\Users\\Zoe\\Documents\\nul.json", false},
      {L"C:\\Users\\Zoe\\Documents\\backup.json:stream", false},
      {L"C:\\Users\\Zoe\\Documents\\backup.json.", false},
      {L"C:\\Users\\Zoe\\..\\Public\\backup.json", false},
      {L"C:\\Users\\\\backup.json", false},
      {L"C:\\Users\\Zoe\\", false},
      {L"C:/Users/Zoe/backup.json", false},
      {L"C:backup.json", false}, // relative to the drive's current folder
      {L"\\backup.json", false},
      {L"backup.json", false},
      {L"", false},
  };
  // The label narrows each wide character to a char, which loses nothing here because the paths in
  // the table are plain ASCII.
  for (const auto &c : cases)
    EXPECT_EQ(isPlainFilePath(c.path), c.plain) << std::string(c.path, c.path + wcslen(c.path));
}

} // namespace
} // namespace tallimore::win32
