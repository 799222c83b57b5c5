#pragma once
// Registers the receipt register "单据查询" with the main window.

class MainWindow;

void RegisterQueryWindows(MainWindow& main);
