#pragma once

class PageCommandTable;

// The commands of the settings page (checkupdate to browsemessagefolder).
void AddSettingsPageCommands(PageCommandTable& table);
