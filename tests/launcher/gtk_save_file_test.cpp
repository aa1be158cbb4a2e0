// Which downloads are the Linux page's own files, the name and folder a saved one is
// offered under, and the new file it is written into first.
#include "save_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallimore {
namespace {

const std::string page = "file:///home/zo%C3%AB/.local/share/Tallimore/app/index.html";

TEST(SaveFile, OnlyTheBlobsAndDataThePageMadeAreItsOwn) {
  const struct {
    const char *uri;
    bool own;
  } cases[] = {
      {"blob:null/83a55ba0-313f-4957-a667-075df9409145", true}, // as WebKitGTK writes it
      {"blob:file:///83a55ba0-313f-4957-a667-075df9409145", true},
      {"BLOB:NULL/83A55BA0-313F-4957-A667-075DF9409145", true},
      {"data:application/json;charset=utf-8,%7B%7D", true},
      {"DATA:text/csv;base64,YSxi", true},
      {"blob:https://example.com/83a55ba0-313f-4957-a667-075df9409145", false},
      {"blob:file://server/83a55ba0-313f-4957-a667-075df9409145", false}, // another host
      {"blob:null/", false},
      {"blob:null/../../../etc/passwd", false},
      {"blob:null/83a55ba0?x=1", false},
      {"blob:nullx/83a55ba0", false},
      {"blob:file:///etc/passwd", false},
      {"blob:", false},
      {"http://127.0.0.1:9/backup.json", false},
      {"https://example.com/backup.json", false},
      {"file:///etc/hostname", false},
      {"file:///home/zo%C3%AB/.local/share/Tallimore/app/index.html", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(isOwnDownload(c.uri, page), c.own) << c.uri;
}

TEST(SaveFile, NothingIsOwnBeforeThereIsAPage) {
  EXPECT_FALSE(isOwnDownload("data:text/plain,a", ""));
  EXPECT_FALSE(isOwnDownload("blob:null/83a55ba0", ""));
  // A page served over HTTP (never this program's) owns only blobs of its own origin.
  EXPECT_TRUE(isOwnDownload("blob:http://127.0.0.1:8000/ab-12", "http://127.0.0.1:8000/x.html"));
  EXPECT_FALSE(isOwnDownload("blob:null/ab-12", "http://127.0.0.1:8000/x.html"));
  EXPECT_FALSE(isOwnDownload("blob:http://127.0.0.1:9/ab-12", "http://127.0.0.1:8000/x.html"));
}

TEST(SaveFile, TheNameIsAPlainFileNameInTheChosenFolder) {
  const std::string cut(200 - 5, 'a');
  // "é" is two bytes: one across the cut is dropped whole.
  const std::string acrossTheCut = std::string(194, 'b') + "\xc3\xa9" + "tail.json";
  const struct {
    std::string name, safe;
  } cases[] = {
      {"Tallimore backup 2026-12-17.json", "Tallimore backup 2026-12-17.json"},
      {"Tallimore past bills 2026-12-17.csv", "Tallimore past bills 2026-12-17.csv"},
      {"Zoë’s backup.json", "Zoë’s backup.json"},
      {"../../.bashrc", "_.._.bashrc"},
      {"/etc/cron.d/job", "_etc_cron.d_job"},
      {"..\\..\\autostart.desktop", "_.._autostart.desktop"},
      {"line\nbreak\t.json", "line_break_.json"},
      {".hidden.json", "hidden.json"},
      {"  backup.json. . ", "backup.json"},
      {"con.json", "con.json"}, // only Windows keeps device names
      {"", "Tallimore file"},
      {" . .. ", "Tallimore file"},
      {"..", "Tallimore file"},
      {std::string(250, 'a') + ".json", cut + ".json"},
      {acrossTheCut, std::string(194, 'b') + ".json"},
  };
  for (const auto &c : cases) {
    const std::string safe = safeSaveName(c.name);
    EXPECT_EQ(safe, c.safe) << c.name.substr(0, 20);
    EXPECT_EQ(safeSaveName(safe), safe) << "made safe once is safe";
  }
}

TEST(SaveFile, DialogsOpenInTheDocumentsFolderElseHome) {
  EXPECT_EQ(documentsFolder("/home/zoë/Documents", "/home/zoë"), "/home/zoë/Documents");
  EXPECT_EQ(documentsFolder(nullptr, "/home/zoë"), "/home/zoë");
  EXPECT_EQ(documentsFolder("", "/home/zoë"), "/home/zoë");
}

TEST(SaveFile, TheNewFileIsHiddenBesideTheChosenOne) {
  EXPECT_EQ(partFilePattern("/home/zoë/Documents/Tallimore backup 2026-12-17.json"),
            "/home/zoë/Documents/.Tallimore backup 2026-12-17.json.XXXXXX");
  EXPECT_EQ(partFilePattern("/backup.json"), "/.backup.json.XXXXXX");
  // A chosen name near the file system's 255 bytes still leaves room for the new file's.
  const std::string longName = std::string(199, 'c') + "\xc3\xa9" + std::string(50, 'd');
  EXPECT_EQ(partFilePattern("/tmp/" + longName), "/tmp/." + std::string(199, 'c') + ".XXXXXX");
}

} // namespace
} // namespace tallimore
