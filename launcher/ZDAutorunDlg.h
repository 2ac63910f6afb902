#pragma once
// The launcher's dialog: four picture buttons over a background picture.
// Play starts the installed game, Options starts it with its setup dialog
// first, Install runs the installer and waits for it, Quit closes the
// dialog. Whether the game is installed is read from the registry stand-in
// at every full repaint: while it is not, Play and Options are disabled
// (picture 149) and ignore clicks. The captions come from the local
// settings database in the launcher's folder, in the user's language.
//
// The dialog is driven by its window (ZDAutorunApp): pointer moves and
// clicks, Escape and close, and paints. A full paint draws the background,
// re-reads the install state and draws every button; a button whose picture
// changed is redrawn on its own. A program that cannot be started is logged
// and reported on a status line at the bottom of the dialog, which stays
// open.
#include <cstdint>
#include <memory>
#include <string>

#include "core/MemoryBlock.h"
#include "launcher/HoverBitmapButton.h"
#include "launcher/LauncherCaptions.h"
#include "launcher/LauncherSettings.h"
#include "launcher/PixelCanvas.h"

class NetManager;
class ProgramStarter;

class ZDAutorunDlg {
public:
  // Size of the dialog's memory block ("ZDAutorun block", managed).
  static constexpr int32_t kBlockSize = 0x100000;

  ZDAutorunDlg(const LauncherSettings& settings, ProgramStarter& starter);
  ~ZDAutorunDlg();
  ZDAutorunDlg(const ZDAutorunDlg&) = delete;
  ZDAutorunDlg& operator=(const ZDAutorunDlg&) = delete;

  // Binds the buttons, reads the install state and the captions. True.
  bool OnInitDialog();

  // The whole dialog: background, install state, every button, status line.
  void OnPaint(PixelCanvas& canvas);
  // Re-reads the install state: Play and Options enabled with the normal
  // picture when the game is installed, else disabled with 149; the Install
  // caption follows the state.
  void UpdateButtonStates();
  // Redraws what changed since the last paint; false when nothing did.
  bool DrawChanged(PixelCanvas& canvas);
  bool NeedsPaint() const { return needsPaint_; }
  void Invalidate() { needsPaint_ = true; }

  // Pointer and keys, in client pixels.
  void OnMouseMove(int32_t x, int32_t y);
  void OnLButtonDown(int32_t x, int32_t y);
  void OnLButtonUp(int32_t x, int32_t y);
  // A button's click.
  void OnCommand(int32_t controlId);
  void OnPlay();
  void OnOptions();
  void OnInstall();
  void OnQuit();
  // Escape, as in every dialog: close.
  void OnCancel();

  bool IsClosed() const { return closed_; }
  bool IsInstalled() const { return installed_; }
  // The button of a control (Play, Options, Install, Quit); null for others.
  HoverBitmapButton* Button(int32_t controlId);
  // The enabled button under the point; null over the background.
  HoverBitmapButton* ButtonAt(int32_t x, int32_t y);
  const std::string& StatusText() const { return status_; }
  // Where the status line is drawn.
  static PixelRect StatusRect();
  const std::string& InstallerPath() const { return installerPath_; }

private:
  void StartGame(bool withSetup);
  void Report(const std::string& text);

  LauncherSettings settings_;
  ProgramStarter& starter_;
  HoverBitmapButton play_;
  HoverBitmapButton install_;
  HoverBitmapButton options_;
  HoverBitmapButton quit_;
  std::unique_ptr<NetManager> net_;
  MemoryBlock block_;
  LauncherCaptions captions_;
  std::string startDir_;
  std::string installerPath_;
  bool installed_ = false;
  bool needsPaint_ = true;
  bool closed_ = false;
  int32_t pressed_ = 0;  // the button that took the press, 0 when none
  std::string status_;
};
