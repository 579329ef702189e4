/*
 * Keeps the screensaver's settings in the registry and lets the user change them in a dialog. The
 * registry is the only state: the dialog fills its controls from it when it opens, and only OK,
 * through Accept, writes them back. An empty folder setting stands for the sample show, which
 * ShowFolderToUse looks up afresh on each call. MissingShowFiles serves both that search and the
 * warning before an incomplete folder is kept.
 */
#include "saver/settings_win32.h"

#include <shlobj.h>

#include "platform/text_win32.h"
#include "saver/arguments.h"
#include "saver/settings_ids.h"
#include "show/show.h"

namespace {

constexpr const wchar_t* SettingsKey = L"Software\\Zelvane\\Screensaver";
constexpr const wchar_t* FolderValue = L"ShowFolder";

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the buffer's size returned, so only a smaller length
    // means the whole path; otherwise the buffer doubles, from 260 to 520 characters and on.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// The installer's folder (HKEY_LOCAL_MACHINE\Software\Zelvane, InstallFolder), where it put the
// sample show: an installed zelvane.scr lies in the system folder, without the show beside it.
std::wstring InstalledFolder() {
  wchar_t value[32768];
  // In bytes, not characters, as the registry call counts.
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Zelvane", L"InstallFolder", RRF_RT_REG_SZ,
                   nullptr, value, &size) != ERROR_SUCCESS)
    return L"";
  std::wstring folder = value;
  // Windows Installer writes a folder with its closing backslash.
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

// The sample show: the one beside zelvane.scr (as the zip has it), else the installer's.
std::wstring SampleFolder() {
  const std::wstring beside = ProgramFolder();
  if (MissingShowFiles(beside).empty()) return beside;
  const std::wstring installed = InstalledFolder();
  // The installer's folder is not checked for the show's files. Without one, the program's own
  // folder is returned although files are missing there.
  return installed.empty() ? beside : installed;
}

std::wstring TextOf(HWND control) {
  // One more than the length, for the closing null GetWindowTextW writes; the resize then cuts the
  // text to what was really copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  // Blanks around a pasted path are never meant.
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

void Browse(HWND dialog) {
  BROWSEINFOW info{};
  info.hwndOwner = dialog;
  info.lpszTitle = L"The folder with the show's files";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The new dialog style needs COM, which RunSettingsDialog starts before the dialog opens. Null
  // means the user cancelled; otherwise the item list is ours to free.
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return;
  wchar_t path[MAX_PATH] = L"";
  // Only the edit field changes here; nothing is stored until OK. An item without a file system
  // path leaves the field alone.
  if (SHGetPathFromIDListW(chosen, path)) SetDlgItemTextW(dialog, ZELVANE_FOLDER_EDIT, path);
  CoTaskMemFree(chosen);
}

// OK keeps the folder; one lacking show files only when the user says so.
bool Accept(HWND dialog) {
  // False keeps the dialog open, after a No or a failed write. An empty folder skips the check and
  // is stored as empty, which brings back the sample show.
  const std::wstring folder = TextOf(GetDlgItem(dialog, ZELVANE_FOLDER_EDIT));
  if (!folder.empty()) {
    const std::wstring missing = MissingShowFiles(folder);
    if (!missing.empty()) {
      const std::wstring question = L"The show needs these files in " + folder + L":\n" + missing +
                                    L"\n\nKeep this folder anyway?";
      // No is the default button, so a hasty Enter does not keep an incomplete folder.
      if (platform::TextBox(dialog, BreakLongRuns(platform::Utf8(question), BoxLineLength),
                            "Zelvane screensaver",
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    }
  }
  // Written in this order up to the first failure; values already written stay, and OK can be
  // pressed again.
  if (WriteShowFolder(folder) &&
      WriteFlag(FillFlag, IsDlgButtonChecked(dialog, ZELVANE_FILL) == BST_CHECKED) &&
      WriteFlag(ShowAloneFlag, IsDlgButtonChecked(dialog, ZELVANE_SHOW_ALONE) == BST_CHECKED))
    return true;
  MessageBoxW(dialog, L"The settings could not be saved in the registry.", L"Zelvane screensaver",
              MB_OK | MB_ICONERROR);
  return false;
}

INT_PTR CALLBACK SettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemTextW(dialog, ZELVANE_FOLDER_EDIT, ReadShowFolder().c_str());
      CheckDlgButton(dialog, ZELVANE_FILL, ReadFlag(FillFlag) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, ZELVANE_SHOW_ALONE,
                     ReadFlag(ShowAloneFlag) ? BST_CHECKED : BST_UNCHECKED);
      const std::wstring note =
          L"Left empty, the screensaver plays the sample show in " + SampleFolder() + L".";
      SetDlgItemTextW(dialog, ZELVANE_DEFAULT_NOTE, note.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ZELVANE_BROWSE:
          Browse(dialog);
          return TRUE;
        case IDOK:
          // Only an accepted OK closes the dialog; Cancel closes it without writing.
          if (Accept(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

// A value that is absent, no string or too long for the buffer reads as empty, the same as one
// never set.
std::wstring ReadShowFolder() {
  wchar_t value[32768];
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey, FolderValue, RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return L"";
  return value;
}

namespace {

// Creates the key when it is not there yet, so the first save needs no preparation. `size` is in
// bytes.
bool WriteValue(const wchar_t* name, DWORD type, const void* data, size_t size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG written =
      RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

}  // namespace

bool WriteShowFolder(const std::wstring& folder) {
  // The size of a string value includes its closing null: "C:\Show" has 7 characters and takes (7
  // + 1) * 2 = 16 bytes.
  return WriteValue(FolderValue, REG_SZ, folder.c_str(), (folder.size() + 1) * sizeof(wchar_t));
}

bool ReadFlag(const wchar_t* name) {
  DWORD value = 0, size = sizeof(value);
  return RegGetValueW(HKEY_CURRENT_USER, SettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                      &size) == ERROR_SUCCESS &&
         value != 0;
}

bool WriteFlag(const wchar_t* name, bool on) {
  const DWORD value = on ? 1 : 0;
  return WriteValue(name, REG_DWORD, &value, sizeof(value));
}

std::wstring ShowFolderToUse() {
  const std::wstring folder = ReadShowFolder();
  // A folder that is set is returned unchecked, so one the user chose to keep despite missing
  // files is really used.
  return folder.empty() ? SampleFolder() : folder;
}

std::wstring MissingShowFiles(const std::wstring& folder) {
  std::wstring missing;
  for (const char* name : ShowFiles) {
    // Widens the name character by character, which is right for ASCII names only.
    const std::wstring file = folder + L"\\" + std::wstring(name, name + strlen(name));
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // A folder that bears a show file's name counts as missing.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!missing.empty()) missing += L", ";
    // Skips the folder and the backslash added above, leaving the bare name.
    missing += file.substr(folder.size() + 1);
  }
  return missing;
}

bool RunSettingsDialog(HWND owner) {
  // A handle of a window that is gone (or never was) would leave the dialog unmade: it opens on
  // its own instead.
  if (owner && !IsWindow(owner)) owner = nullptr;
  // The folder browser is a shell object.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const INT_PTR result =
      DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ZELVANE_SETTINGS_DIALOG), owner,
                      SettingsProcedure, 0);
  // Saved before CoUninitialize can overwrite it, then set again: main puts GetLastError into its
  // message when this returns false.
  const DWORD error = GetLastError();
  // Only a successful start is balanced, which includes S_FALSE, for COM already started on this
  // thread.
  if (SUCCEEDED(com)) CoUninitialize();
  SetLastError(error);
  // OK and Cancel both count as success; -1 is DialogBoxParamW's sign that no dialog could be
  // made.
  return result != -1;
}
