#pragma once
// The ribbon command of the printing area.
class MainWindow;

// Registers "B_T_Dypz" (打印配置): the print-style window, modal.
void RegisterPrintingCommands(MainWindow& main);
