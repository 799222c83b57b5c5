#pragma once
class TFrm_Main;

// The maintenance commands of the "工具" tab: backup, restore, compaction, and
// the key and initials refreshes.
void RegisterMaintenanceCommands(TFrm_Main& mainWindow);
