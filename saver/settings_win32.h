// zelvane.scr's settings, kept per user in the registry under
// HKEY_CURRENT_USER\Software\Zelvane\Screensaver: the show folder (value ShowFolder) and how
// the show fills the screen; and the dialog that sets them.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <string>

// The folder as set; empty when it never was (or was emptied).
std::wstring ReadShowFolder();
bool WriteShowFolder(const std::wstring& folder);

// The two ways to fill the screen, as DWORD values beside the folder: Fill (sharply, not by
// whole enlargements only) and ShowAlone (the show's picture without the background copies).
// Unset is off.
bool ReadFlag(const wchar_t* name);
bool WriteFlag(const wchar_t* name, bool on);
constexpr const wchar_t* FillFlag = L"Fill";
constexpr const wchar_t* ShowAloneFlag = L"ShowAlone";

// The folder the show runs in: the setting, else the sample show: the folder zelvane.scr is in
// when it holds the show (as in the zip), else the installer's folder
// (HKEY_LOCAL_MACHINE\Software\Zelvane, InstallFolder; an installed zelvane.scr lies in the
// system folder).
std::wstring ShowFolderToUse();

// The names of the show's files missing from `folder`, comma-separated; empty when all are there.
std::wstring MissingShowFiles(const std::wstring& folder);

// The settings dialog, owned by `owner` (null, or a handle of no window: none); returns once it
// is closed, false when it could not be opened.
bool RunSettingsDialog(HWND owner);

// The longest line of a message box's text before a break is put into it (BreakLongRuns).
constexpr size_t BoxLineLength = 60;
