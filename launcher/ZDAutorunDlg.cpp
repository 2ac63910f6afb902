/*
 * Holds the launcher dialog's state between the calls its window makes. OnInitDialog binds the
 * four buttons, reads the install state and loads the captions. After that, the caller passes in
 * pointer events, commands and paints. A press and a release are paired through pressed_ and
 * become OnCommand, which runs Play, Options, Install or Quit only for an enabled button. OnPaint
 * re-reads the install state through UpdateButtonStates, and DrawChanged otherwise redraws only
 * the buttons that ask for it. A failed start goes to Report, which logs it, sets the status line
 * and requests a full repaint; a started game or Quit only sets closed_.
 */
#include "launcher/ZDAutorunDlg.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "launcher/LauncherFonts.h"
#include "launcher/LanguageColumn.h"
#include "launcher/LauncherArt.h"
#include "launcher/LauncherLayout.h"
#include "launcher/ProgramStarter.h"
#include "launcher/RegistryKey.h"
#include "net/NetManager.h"

namespace {

// Fixed query slots of the caption reader's database manager.
constexpr int32_t kQuerySlots = 32;

// Returns the process's working folder at the time of the call. It returns "." when getcwd fails,
// for example when the path does not fit the 4096-byte buffer.
std::string CurrentFolder() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

// Puts exactly one slash between the parts: ("/g", "x") and ("/g/", "x") both give "/g/x". An
// empty folder returns name unchanged, so the result stays relative.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The last part of a path.
std::string FileName(const std::string& path) {
  // Without a slash the whole path is the name; a path ending in a slash gives an empty name.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Only copies the settings and keeps a reference to the starter, which must outlive the dialog.
// Nothing is read until OnInitDialog.
ZDAutorunDlg::ZDAutorunDlg(const LauncherSettings& settings, ProgramStarter& starter)
    : settings_(settings), starter_(starter), block_(MEMBLOCK_MANAGED, kBlockSize, "ZDAutorun block") {}

ZDAutorunDlg::~ZDAutorunDlg() = default;

bool ZDAutorunDlg::OnInitDialog() {
  // startDir_ is taken once here. It is the base for the default installer path, for relative game
  // folders and for the installer's working folder, so a later change of the working folder does
  // not move them.
  startDir_ = CurrentFolder();
  LoadLauncherFonts(settings_.fontFolder);
  // An installer named in the settings is used as given; otherwise kInstallerProgram is looked for
  // in the start folder.
  installerPath_ = settings_.installer.empty() ? JoinPath(startDir_, kInstallerProgram) : settings_.installer;

  quit_.Bind(kControlQuit, ButtonRect(kControlQuit));
  options_.Bind(kControlOptions, ButtonRect(kControlOptions));
  install_.Bind(kControlInstall, ButtonRect(kControlInstall));
  play_.Bind(kControlPlay, ButtonRect(kControlPlay));

  std::string gameDir;
  // Only installed_ is needed here, to choose the Install caption below; the folder itself is
  // discarded.
  installed_ = ReadGameDir(settings_.registryRoot, &gameDir);
  play_.SetBitmap(kBitmapNormal);
  install_.SetBitmap(kBitmapNormal);
  options_.SetBitmap(kBitmapNormal);
  quit_.SetBitmap(kBitmapQuitNormal);

  // The captions, in the user's language, from the local settings beside
  // the launcher. The network manager lives as long as the dialog.
  net_ = std::make_unique<NetManager>();
  {
    // The manager and its database live only to the end of this block; only captions_ is kept.
    DatabaseManager databases(net_.get());
    databases.SetNumQuery(kQuerySlots);
    Database* local = databases.AsDatabase(databases.CreateDatabase("Local DB"));
    // A database that could not be created stays null, and ReadLauncherCaptions is called either
    // way.
    if (local != nullptr) local->Load(settings_.captionDatabase.c_str());
    ReadLauncherCaptions(local, CaptionColumnForLanguage(settings_.languageId), &captions_);
  }
  play_.SetCaption(captions_.play);
  install_.SetCaption(installed_ ? captions_.reinstall : captions_.install);
  options_.SetCaption(captions_.options);
  quit_.SetCaption(captions_.quit);
  // Makes the first DrawChanged do a full OnPaint.
  needsPaint_ = true;
  return true;
}

// Any id other than the four gives null, which OnCommand treats as nothing to do.
HoverBitmapButton* ZDAutorunDlg::Button(int32_t controlId) {
  switch (controlId) {
    case kControlPlay: return &play_;
    case kControlOptions: return &options_;
    case kControlInstall: return &install_;
    case kControlQuit: return &quit_;
    default: return nullptr;
  }
}

HoverBitmapButton* ZDAutorunDlg::ButtonAt(int32_t x, int32_t y) {
  // Disabled buttons are skipped, so a point over a disabled Play or Options counts as the
  // background. Where rectangles overlap, the first in this order wins.
  for (HoverBitmapButton* b : {&play_, &options_, &install_, &quit_}) {
    if (b->IsEnabled() && b->Rect().Contains(x, y)) return b;
  }
  return nullptr;
}

PixelRect ZDAutorunDlg::StatusRect() {
  const PixelRect client = DialogClientRect();
  // A band across the bottom of the client area, one status-font line plus 6 pixels high. With a
  // 14-pixel line height, the band starts 20 pixels above the bottom.
  return {client.left, client.bottom - GetLauncherFonts().status.LineHeight() - 6, client.right, client.bottom};
}

void ZDAutorunDlg::UpdateButtonStates() {
  std::string gameDir;
  // Read again on every call, so an install done outside the dialog shows at the next full paint.
  installed_ = ReadGameDir(settings_.registryRoot, &gameDir);
  for (HoverBitmapButton* b : {&play_, &options_}) {
    b->Enable(installed_);
    b->SetBitmap(installed_ ? kBitmapNormal : kBitmapDisabled);
    // Both buttons are invalidated on every call, whether or not the state changed.
    b->Invalidate();
  }
  const char* installCaption = installed_ ? captions_.reinstall : captions_.install;
  // Compares the caption texts, not the pointers, and replaces the caption only when the text
  // differs.
  if (std::strcmp(install_.Caption(), installCaption) != 0) install_.SetCaption(installCaption);
}

void ZDAutorunDlg::OnPaint(PixelCanvas& canvas) {
  PaintBackground(canvas, DialogClientRect());
  // The install state is refreshed before the buttons are drawn, so their pictures and the Install
  // caption match it.
  UpdateButtonStates();
  for (HoverBitmapButton* b : {&play_, &options_, &install_, &quit_}) b->DrawItem(canvas);
  // The status line is drawn only while it has text; a successful installer run clears it.
  if (!status_.empty()) {
    const PixelRect line = StatusRect();
    canvas.FillRect(line, 0xFF101010u);
    // The text starts 4 pixels in and 3 pixels down, clipped to the band.
    GetLauncherFonts().status.DrawText(canvas, line.left + 4, line.top + 3, status_.c_str(), 0xFFFFFFFFu, &line);
  }
  // Cleared after drawing; any Invalidate before the next DrawChanged brings back a full paint.
  needsPaint_ = false;
}

bool ZDAutorunDlg::DrawChanged(PixelCanvas& canvas) {
  // A pending full paint covers every button, so the per-button pass is skipped.
  if (needsPaint_) {
    OnPaint(canvas);
    return true;
  }
  bool drawn = false;
  // Each button that asks for it is drawn on its own. The result tells the caller whether anything
  // reached the canvas.
  for (HoverBitmapButton* b : {&play_, &options_, &install_, &quit_}) {
    if (!b->NeedsRedraw()) continue;
    b->DrawItem(canvas);
    drawn = true;
  }
  return drawn;
}

void ZDAutorunDlg::OnMouseMove(int32_t x, int32_t y) {
  // Only one button shows its hover picture: the one under the pointer.
  HoverBitmapButton* over = ButtonAt(x, y);
  // Every other button is told the pointer left, including disabled ones, and all four when the
  // pointer is over the background.
  for (HoverBitmapButton* b : {&play_, &options_, &install_, &quit_}) {
    if (b != over) b->OnMouseLeave();
  }
  if (over != nullptr) over->OnMouseMove();
}

void ZDAutorunDlg::OnLButtonDown(int32_t x, int32_t y) {
  HoverBitmapButton* b = ButtonAt(x, y);
  // Remembers the control id under the press; 0 means the press landed on the background or on a
  // disabled button.
  pressed_ = b != nullptr ? b->ControlId() : 0;
}

void ZDAutorunDlg::OnLButtonUp(int32_t x, int32_t y) {
  // A click is a press and a release on the same enabled button.
  const int32_t pressed = pressed_;
  // Reset before anything else, so each release is used at most once, even when the command closes
  // the dialog or starts a program.
  pressed_ = 0;
  if (pressed == 0) return;
  HoverBitmapButton* b = ButtonAt(x, y);
  // A press on one button released over another does nothing.
  if (b != nullptr && b->ControlId() == pressed) OnCommand(pressed);
}

void ZDAutorunDlg::OnCommand(int32_t controlId) {
  HoverBitmapButton* b = Button(controlId);
  // Checked again here because OnCommand can also be called directly, not only from a release.
  if (b == nullptr || !b->IsEnabled()) return;
  switch (controlId) {
    case kControlPlay: OnPlay(); break;
    case kControlOptions: OnOptions(); break;
    case kControlInstall: OnInstall(); break;
    case kControlQuit: OnQuit(); break;
    default: break;
  }
}

void ZDAutorunDlg::OnPlay() { StartGame(false); }

// Options is the same start as Play with the setup argument added.
void ZDAutorunDlg::OnOptions() { StartGame(true); }

void ZDAutorunDlg::StartGame(bool withSetup) {
  std::string gameDir;
  // The registry is read again rather than trusting installed_, so the game folder is current at
  // the moment of the start.
  if (!ReadGameDir(settings_.registryRoot, &gameDir)) {
    Report("The game is not installed");
    Invalidate();
    return;
  }
  // The game runs in its install folder; a relative folder counts from the
  // launcher's.
  if (gameDir.empty()) gameDir = startDir_;
  else if (gameDir[0] != '/') gameDir = JoinPath(startDir_, gameDir);
  ProgramRequest request;
  // The program is looked for in the game folder, and argv[0] is the bare program name.
  request.path = JoinPath(gameDir, kGameProgram);
  request.argv.push_back(kGameProgram);
  if (withSetup) request.argv.push_back(kSetupArgument);
  request.workingDir = gameDir;
  // Not waited for: on success the launcher closes while the game runs.
  request.wait = false;
  const ProgramOutcome outcome = starter_.Start(request);
  // Only the start error decides success; the game's exit status is never looked at.
  if (outcome.error == 0) {
    // The game takes over: the launcher ends.
    closed_ = true;
    return;
  }
  // The dialog stays open and shows the path with the system's text for the error number.
  Report("Cannot start " + request.path + ": " + std::strerror(outcome.error));
}

void ZDAutorunDlg::OnInstall() {
  ProgramRequest request;
  // The installer runs in the start folder, and the call returns only after the installer has
  // ended.
  request.path = installerPath_;
  request.argv.push_back(FileName(installerPath_));
  request.workingDir = startDir_;
  request.wait = true;
  const ProgramOutcome outcome = starter_.Start(request);
  // A missing default installer gets a hint naming the key file where the game folder can be
  // written by hand. A missing installer named in the settings falls through to the general
  // message.
  if (outcome.error == ENOENT && settings_.installer.empty()) {
    // This build ships no installer: the line says how the game is installed
    // by hand instead.
    Report("No installer here: write Gamedir=FOLDER in " +
           RegistryKey::KeyFile(settings_.registryRoot, kZandrelRegistryKey));
  } else if (outcome.error != 0) {
    Report("Cannot start " + request.path + ": " + std::strerror(outcome.error));
  } else {
    // A nonzero exit status is only logged; the status line is cleared just as for a clean run.
    if (outcome.exitStatus != 0) Log("ZDAutorun: the installer ended with status %d\n", outcome.exitStatus);
    status_.clear();
  }
  // The installer may have changed the install state: repaint.
  Invalidate();
}

// Quit and Escape only mark the dialog closed; the caller sees it through IsClosed.
void ZDAutorunDlg::OnQuit() { closed_ = true; }

void ZDAutorunDlg::OnCancel() { closed_ = true; }

// Each report goes to the log and replaces the status line; the repaint it requests shows the new
// text.
void ZDAutorunDlg::Report(const std::string& text) {
  Log("ZDAutorun: %s\n", text.c_str());
  status_ = text;
  Invalidate();
}
