// The previewer program, started by the preview writer with the fixed
// command line "Vistrel.exe ?fp FILE ?rd dialog|menu ?rid ID ?s|?d
// ?dual|?notdual": it reads that dialog or menu from the preview file and
// writes the page FILE.html beside it, which it opens with the desktop's
// opener when there is a display. With --png it also saves a screenshot of
// the page through a headless browser when one is installed.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PreviewFiles.h"
#include "previewer/CPreviewImage.h"
#include "previewer/DialogPage.h"
#include "previewer/HtmlText.h"
#include "previewer/MenuPage.h"
#include "previewer/Page.h"

extern char** environ;

namespace {

using namespace previewer;

constexpr std::uint16_t kTypeMenu = 4;
constexpr std::uint16_t kTypeDialog = 5;
constexpr std::uint16_t kTypeDialogInit = 240;
// Browsers that can take a screenshot headless, in the order they are tried.
const char* const kBrowsers[] = {"chromium", "chromium-browser", "google-chrome"};

struct Arguments {
  std::string file;
  std::string kind;
  std::string id;
  std::string side;
  bool dual = false;
  bool png = false;
};

std::optional<Arguments> Parse(int argc, char** argv) {
  Arguments a;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "?fp") {
      if (!value(a.file)) return std::nullopt;
    } else if (arg == "?rd") {
      if (!value(a.kind)) return std::nullopt;
    } else if (arg == "?rid") {
      if (!value(a.id)) return std::nullopt;
    } else if (arg == "?s" || arg == "?d") {
      a.side = arg.substr(1);
    } else if (arg == "?dual" || arg == "?notdual") {
      a.dual = arg == "?dual";
    } else if (arg == "--png") {
      a.png = true;
    } else {
      return std::nullopt;
    }
  }
  if (a.file.empty()) return std::nullopt;
  return a;
}

std::string Body(const Arguments& a, std::string& title) {
  const CPreviewImage image(a.file);
  const char* sideWord = a.side == "s" ? "source" : "translation";
  if (a.kind == "dialog") {
    title = "Dialog " + a.id + " (" + sideWord + ")";
    const std::optional<ResourceData> dialog = image.Find(kTypeDialog, a.id);
    if (!dialog) throw std::runtime_error("The preview file holds no dialog " + a.id + ".");
    return DialogBody(*dialog, image.Find(kTypeDialogInit, a.id), a.id);
  }
  if (a.kind == "menu") {
    title = "Menu " + a.id + " (" + sideWord + ")";
    const std::optional<ResourceData> menu = image.Find(kTypeMenu, a.id);
    if (!menu) throw std::runtime_error("The preview file holds no menu " + a.id + ".");
    return MenuBody(*menu, a.id);
  }
  title = "Preview";
  throw std::runtime_error("Only dialogs and menus can be shown, not \"" + a.kind + "\".");
}

// Runs `argv` (searched on PATH, its output discarded) and waits for it;
// false when it could not be started or failed.
bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Screenshot(const std::string& page) {
  for (const char* browser : kBrowsers) {
    if (Run({browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--window-size=1024,768",
             "--screenshot=" + page + ".png", "file://" + page}))
      return;
  }
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = Parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr,
                 "Usage: Vistrel.exe ?fp FILE ?rd dialog|menu ?rid ID ?s|?d ?dual|?notdual [--png]\n"
                 "Writes FILE.html, the dialog or menu ID of the binary FILE as it will look.\n");
    return 2;
  }
  std::string title, body;
  int status = 0;
  try {
    body = Body(*arguments, title);
  } catch (const std::exception& e) {
    // The page says what went wrong: nobody reads this program's output.
    body = "<p class=\"message\">" + Escape(e.what()) + "</p>\n";
    status = 1;
  }
  const std::string page = platform::PreviewPagePath(arguments->file);
  const std::string html = PageHtml(title, body);
  if (!platform::WriteFileAtomically(page, std::vector<std::uint8_t>(html.begin(), html.end()))) {
    std::fprintf(stderr, "Vistrel.exe: cannot write %s\n", page.c_str());
    return 1;
  }
  if (arguments->png) Screenshot(page);
  if (HasDisplay()) Run({"xdg-open", page});
  return status;
}
