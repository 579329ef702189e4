// zelvane.scr's one setting, the show folder, kept per user in the registry
// (HKEY_CURRENT_USER\Software\Zelvane\Screensaver, value ShowFolder), and the dialog that sets it.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

// The folder as set; empty when it never was (or was emptied).
std::wstring ReadShowFolder();
bool WriteShowFolder(const std::wstring& folder);

// The folder the show runs in: the setting, else the folder zelvane.scr is in, which holds the
// sample show in the zip.
std::wstring ShowFolderToUse();

// The names of the show's files missing from `folder`, comma-separated; empty when all are there.
std::wstring MissingShowFiles(const std::wstring& folder);

// The settings dialog, owned by `owner` (null for none); returns once it is closed.
void RunSettingsDialog(HWND owner);
