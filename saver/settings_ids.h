// The settings dialog's template (settings.rc) and its code share these numbers.
#pragma once

#define ZELVANE_SETTINGS_DIALOG 100
#define ZELVANE_FOLDER_EDIT 101
#define ZELVANE_BROWSE 102
#define ZELVANE_DEFAULT_NOTE 103
#define ZELVANE_FILL 104
#define ZELVANE_SHOW_ALONE 105
